/*
 * Implements the report cipher: a 16-round TEA block function over two big-endian 32-bit words,
 * and a chained mode built on it. EncipherPayload builds a buffer of whole 8-byte blocks: a count
 * byte, random padding, two salt bytes, the payload and seven zero bytes. It then chains every
 * block through TEA. DecipherPayload undoes the chain, uses the count byte to strip the header and
 * checks the zero trailer.
 */
#include "report/component/tea_cipher.h"

#include <algorithm>
#include <array>

#include "util/byte_reader.h"

namespace dr {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 16;
constexpr size_t kTrailerSize = 7;
constexpr size_t kSaltSize = 2;

// `p` holds at least four bytes: a key or a block of the cipher's fixed size.
uint32_t LoadBig32(const uint8_t* p) { return *ByteReader(p, 4).Be32(0); }

void StoreBig32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

size_t PadCount(size_t plainSize) {
  // Pads so that the header, payload and trailer fill whole blocks. A 5-byte payload gives
  // (5+1+2+7)%8 = 7, so one pad byte and 16 bytes in all; an empty payload gives 10%8 = 2, so six
  // pad bytes, again 16 in all.
  size_t pad = (plainSize + 1 + kSaltSize + kTrailerSize) % TeaCipher::kBlockSize;
  return pad == 0 ? 0 : TeaCipher::kBlockSize - pad;
}

using Block = std::array<uint8_t, TeaCipher::kBlockSize>;

void XorInto(Block& target, const uint8_t* other) {
  for (size_t i = 0; i < target.size(); ++i) target[i] ^= other[i];
}

}  // namespace

TeaCipher::TeaCipher(std::span<const uint8_t, kKeySize> key) {
  // k_[0] comes from key bytes 0 to 3, most significant byte first, and the other three words
  // follow in the same way.
  for (int i = 0; i < 4; ++i) k_[i] = LoadBig32(key.data() + 4 * i);
}

TeaCipher TeaCipher::FromText(std::string_view key) {
  std::array<uint8_t, kKeySize> bytes{};
  std::copy_n(key.begin(), std::min(key.size(), kKeySize), bytes.begin());
  return TeaCipher(bytes);
}

void TeaCipher::EncipherBlock(uint8_t block[kBlockSize]) const {
  uint32_t y = LoadBig32(block);
  uint32_t z = LoadBig32(block + 4);
  uint32_t sum = 0;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + k_[0]) ^ (z + sum) ^ ((z >> 5) + k_[1]);
    z += ((y << 4) + k_[2]) ^ (y + sum) ^ ((y >> 5) + k_[3]);
  }
  StoreBig32(block, y);
  StoreBig32(block + 4, z);
}

void TeaCipher::DecipherBlock(uint8_t block[kBlockSize]) const {
  uint32_t y = LoadBig32(block);
  uint32_t z = LoadBig32(block + 4);
  // This is the sum reached after the sixteen enciphering rounds, wrapping modulo 2^32; the rounds
  // then run backwards, undoing z before y.
  uint32_t sum = kDelta * kRounds;
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + k_[2]) ^ (y + sum) ^ ((y >> 5) + k_[3]);
    y -= ((z << 4) + k_[0]) ^ (z + sum) ^ ((z >> 5) + k_[1]);
    sum -= kDelta;
  }
  StoreBig32(block, y);
  StoreBig32(block + 4, z);
}

size_t EncipheredSize(size_t plainSize) {
  return plainSize + PadCount(plainSize) + 1 + kSaltSize + kTrailerSize;
}

std::vector<uint8_t> EncipherPayload(const TeaCipher& cipher, std::span<const uint8_t> plain,
                                     const RandomFill& random) {
  const size_t pad = PadCount(plain.size());
  std::vector<uint8_t> stream(EncipheredSize(plain.size()), 0);
  random(stream.data(), 1 + pad + kSaltSize);
  // The low three bits of the first byte carry the pad count (0 to 7), and the other five stay
  // random; DecipherPayload reads these bits back to find where the payload starts.
  stream[0] = static_cast<uint8_t>((stream[0] & 0xF8) | pad);
  std::copy(plain.begin(), plain.end(), stream.begin() + 1 + pad + kSaltSize);

  // x(i) = p(i) ^ c(i-1); c(i) = TEA(x(i)) ^ x(i-1), both chains starting from zero.
  Block prevPlainInput{};
  Block prevOut{};
  for (size_t off = 0; off < stream.size(); off += TeaCipher::kBlockSize) {
    Block x;
    std::copy_n(stream.begin() + off, x.size(), x.begin());
    XorInto(x, prevOut.data());
    Block c = x;
    cipher.EncipherBlock(c.data());
    XorInto(c, prevPlainInput.data());
    std::copy(c.begin(), c.end(), stream.begin() + off);
    prevPlainInput = x;
    prevOut = c;
  }
  return stream;
}

std::optional<std::vector<uint8_t>> DecipherPayload(const TeaCipher& cipher, std::span<const uint8_t> enciphered) {
  const size_t size = enciphered.size();
  if (size < 2 * TeaCipher::kBlockSize || size % TeaCipher::kBlockSize != 0) return std::nullopt;

  std::vector<uint8_t> plain(size);
  Block prevX{};
  Block prevC{};
  for (size_t off = 0; off < size; off += TeaCipher::kBlockSize) {
    Block c;
    std::copy_n(enciphered.begin() + off, c.size(), c.begin());
    Block x = c;
    // Inverts the chain: XOR with the previous x, undo TEA to recover x, then XOR with the
    // previous enciphered block to get the plain block.
    XorInto(x, prevX.data());
    cipher.DecipherBlock(x.data());
    Block p = x;
    XorInto(p, prevC.data());
    std::copy(p.begin(), p.end(), plain.begin() + off);
    prevX = x;
    prevC = c;
  }

  const size_t lead = 1 + (plain[0] & 0x07) + kSaltSize;
  // A damaged count byte can claim up to seven pad bytes; this check keeps the header and trailer
  // inside the buffer before the payload is sliced out.
  if (lead + kTrailerSize > size) return std::nullopt;
  if (!std::all_of(plain.end() - kTrailerSize, plain.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
  return std::vector<uint8_t>(plain.begin() + lead, plain.end() - kTrailerSize);
}

}  // namespace dr
