// TEA with 16 rounds over big-endian words, and the chained mode with random padding that enciphers
// report payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace dr {

// Fills `out` with `size` random bytes. Padding only needs to vary, not to be secret.
using RandomFill = std::function<void(uint8_t* out, size_t size)>;

class TeaCipher {
 public:
  static constexpr size_t kKeySize = 16;
  static constexpr size_t kBlockSize = 8;

  explicit TeaCipher(std::span<const uint8_t, kKeySize> key);
  // The key as 16 characters of text (the build's fixed key). Longer text is cut, shorter padded with 0.
  static TeaCipher FromText(std::string_view key);

  void EncipherBlock(uint8_t block[kBlockSize]) const;
  void DecipherBlock(uint8_t block[kBlockSize]) const;

 private:
  uint32_t k_[4];
};

// Size of the enciphered form of a payload of `plainSize` bytes: a multiple of 8, at least 16.
size_t EncipheredSize(size_t plainSize);

// Chained mode: a padding header (its first byte carries the pad count), the payload, seven zero bytes.
std::vector<uint8_t> EncipherPayload(const TeaCipher& cipher, std::span<const uint8_t> plain,
                                     const RandomFill& random);

// The payload back, or nothing when the size is not a whole number of blocks, the padding does not fit
// or the seven closing bytes are not zero.
std::optional<std::vector<uint8_t>> DecipherPayload(const TeaCipher& cipher, std::span<const uint8_t> enciphered);

}  // namespace dr
