// MD5 (RFC 1321). The block transform is fully unrolled: the installer digests packages of several
// hundred megabytes, and a rolled loop with table look-ups costs about a third of the throughput.
#include "util/md5.h"

#include <cstring>

namespace {

// Callers pass only the shift amounts 4 to 23 used by the steps below, so neither shift here
// reaches 32.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Reads four bytes as one word, lowest byte first, whatever the machine's own byte order: bytes 01
// 02 03 04 give 0x04030201.
inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLittleEndian(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The four round functions, written so that each needs as few operations as possible.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// The same selection form as F with the roles changed: where z has a bit set, that bit comes from
// x, otherwise from y.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements with no enclosing braces, so each use must stand as a whole statement;
// it adds the round function, message word and constant into a, rotates it, then adds b.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);   \
  (a) = RotateLeft((a), (s)) + (b)

}  // namespace

// Starts from the four fixed words the standard prescribes, with no bits counted and an empty
// buffer; each digest needs a new object.
Md5::Md5() : state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}, bitCount_(0), buffer_{} {}

void Md5::Update(const void* data, size_t length) {
  // Returns before touching data, so a null pointer with zero length is accepted.
  if (length == 0) return;
  const uint8_t* input = static_cast<const uint8_t*>(data);
  // The bytes already waiting in buffer_ are the byte count modulo 64: after 100 bytes bitCount_
  // is 800, and 100 & 63 gives 36.
  size_t buffered = static_cast<size_t>((bitCount_ >> 3) & 63);
  bitCount_ += static_cast<uint64_t>(length) << 3;

  if (buffered != 0) {
    const size_t room = 64 - buffered;
    // When there is too little to fill the block, the bytes are only appended; a length equal to
    // room fills it exactly and is transformed.
    if (length < room) {
      std::memcpy(buffer_ + buffered, input, length);
      return;
    }
    std::memcpy(buffer_ + buffered, input, room);
    Transform(buffer_);
    input += room;
    length -= room;
  }
  // Whole blocks are digested where they lie, without a copy.
  for (; length >= 64; input += 64, length -= 64) Transform(input);
  // The tail is always under 64 bytes and starts a new partial block at the buffer's front, since
  // any earlier partial block was flushed above.
  if (length != 0) std::memcpy(buffer_, input, length);
}

void Md5::Final(uint8_t digest[16]) {
  uint8_t lengthBytes[8];
  // Taken before the padding below, because those Update calls advance bitCount_ too.
  const uint64_t bits = bitCount_;
  for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<uint8_t>(bits >> (8 * i));

  static const uint8_t kPadding[64] = {0x80};
  const size_t buffered = static_cast<size_t>((bits >> 3) & 63);
  // Pads so the byte count lands on 56 modulo 64, leaving eight bytes for the length: 10 buffered
  // bytes get 46 of padding, 60 get 60 (reaching 120, which is 56 past the next block), and 56 get
  // a full 64.
  const size_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
  Update(kPadding, padLength);
  Update(lengthBytes, 8);

  for (int i = 0; i < 4; ++i) StoreLittleEndian(state_[i], digest + 4 * i);
}

void Md5::Transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  // Each step updates the register named first and the next step rotates the roles; round one
  // reads the words in order 0 to 15.
  MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478u, 7);
  MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756u, 12);
  MD5_STEP(F, c, d, a, b, x[2], 0x242070dbu, 17);
  MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceeeu, 22);
  MD5_STEP(F, a, b, c, d, x[4], 0xf57c0fafu, 7);
  MD5_STEP(F, d, a, b, c, x[5], 0x4787c62au, 12);
  MD5_STEP(F, c, d, a, b, x[6], 0xa8304613u, 17);
  MD5_STEP(F, b, c, d, a, x[7], 0xfd469501u, 22);
  MD5_STEP(F, a, b, c, d, x[8], 0x698098d8u, 7);
  MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7afu, 12);
  MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1u, 17);
  MD5_STEP(F, b, c, d, a, x[11], 0x895cd7beu, 22);
  MD5_STEP(F, a, b, c, d, x[12], 0x6b901122u, 7);
  MD5_STEP(F, d, a, b, c, x[13], 0xfd987193u, 12);
  MD5_STEP(F, c, d, a, b, x[14], 0xa679438eu, 17);
  MD5_STEP(F, b, c, d, a, x[15], 0x49b40821u, 22);

  // Round two takes words 1, 6, 11, 0, ...: index (1 + 5i) mod 16 for step i.
  MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562u, 5);
  MD5_STEP(G, d, a, b, c, x[6], 0xc040b340u, 9);
  MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51u, 14);
  MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aau, 20);
  MD5_STEP(G, a, b, c, d, x[5], 0xd62f105du, 5);
  MD5_STEP(G, d, a, b, c, x[10], 0x02441453u, 9);
  MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681u, 14);
  MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6u, 5);
  MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6u, 9);
  MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87u, 14);
  MD5_STEP(G, b, c, d, a, x[8], 0x455a14edu, 20);
  MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905u, 5);
  MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8u, 9);
  MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9u, 14);
  MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8au, 20);

  // Round three takes index (5 + 3i) mod 16, giving 5, 8, 11, 14, 1, ...
  MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942u, 4);
  MD5_STEP(H, d, a, b, c, x[8], 0x8771f681u, 11);
  MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122u, 16);
  MD5_STEP(H, b, c, d, a, x[14], 0xfde5380cu, 23);
  MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44u, 4);
  MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9u, 11);
  MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60u, 16);
  MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70u, 23);
  MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6u, 4);
  MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fau, 11);
  MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085u, 16);
  MD5_STEP(H, b, c, d, a, x[6], 0x04881d05u, 23);
  MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039u, 4);
  MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5u, 11);
  MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8u, 16);
  MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665u, 23);

  // Round four takes index 7i mod 16, giving 0, 7, 14, 5, 12, ...
  MD5_STEP(I, a, b, c, d, x[0], 0xf4292244u, 6);
  MD5_STEP(I, d, a, b, c, x[7], 0x432aff97u, 10);
  MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7u, 15);
  MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039u, 21);
  MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3u, 6);
  MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92u, 10);
  MD5_STEP(I, c, d, a, b, x[10], 0xffeff47du, 15);
  MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1u, 21);
  MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4fu, 6);
  MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  MD5_STEP(I, c, d, a, b, x[6], 0xa3014314u, 15);
  MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1u, 21);
  MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82u, 6);
  MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235u, 10);
  MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391u, 21);

  // The block's result is added to the previous state, each word wrapping modulo 2^32.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

#undef MD5_STEP

std::wstring HexDigest(const uint8_t digest[16]) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text(32, L'0');
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  return text;
}

// A one-shot digest of a memory block; zero length still yields the digest of the empty message,
// since Final pads anyway.
std::wstring GetDataHexMd5(const void* bytes, size_t length) {
  Md5 md5;
  md5.Update(bytes, length);
  uint8_t digest[16];
  md5.Final(digest);
  return HexDigest(digest);
}
