/*
 * Tests TeaCipher and the chained payload functions against fixed reference outputs. It also runs
 * round trips over a range of sizes and checks that malformed input is refused. Padding comes from
 * a RandomFill callback. FixedFill makes the output deterministic so it can be compared with
 * reference hex, while SeededFill gives padding that varies but can be reproduced.
 */
#include "report/component/tea_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace dr {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  // Reads two hex digits at a time; a trailing odd digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    // High nibble first in lowercase, so 0xA5 becomes "a5".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

RandomFill FixedFill(uint8_t value) {
  return [value](uint8_t* out, size_t size) { std::fill(out, out + size, value); };
}

RandomFill SeededFill(uint32_t seed) {
  // The engine sits behind a shared_ptr, so all copies of the returned function draw from one
  // sequence. That sequence advances across calls instead of restarting at the seed.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](uint8_t* out, size_t size) {
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((*engine)());
  };
}

// Expected values come from an independent implementation (the test report server's).
TEST(TeaCipherTest, BlockMatchesReferenceWithBigEndianWordsAndSixteenRounds) {
  struct Case {
    const char* key;
    std::string plain;
    std::string enciphered;
  } cases[] = {
      {"Kelvara#Rpt2026!", "0001020304050607", "903ba42f8b0a4db5"},
      {"0123456789abcdef", "0000000000000000", "d0b0275dff7e3f6b"},
  };
  for (const auto& c : cases) {
    const TeaCipher cipher = TeaCipher::FromText(c.key);
    auto block = FromHex(c.plain);
    // Enciphering and then deciphering the same 8-byte block in place must restore the plain
    // bytes.
    cipher.EncipherBlock(block.data());
    EXPECT_EQ(ToHex(block), c.enciphered) << c.key;
    cipher.DecipherBlock(block.data());
    EXPECT_EQ(ToHex(block), c.plain) << c.key;
  }
}

TEST(TeaCipherTest, ChainedModeMatchesReferenceForFixedPadding) {
  const TeaCipher cipher = TeaCipher::FromText("Kelvara#Rpt2026!");
  const std::string text = "report";
  const auto out = EncipherPayload(cipher, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                   FixedFill(0xA5));
  // Six input bytes come back as 16 bytes, which is 32 hex digits.
  EXPECT_EQ(ToHex(out), "b21fad75a85926b923a2453b24da0358");

  std::vector<uint8_t> seven{0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ToHex(EncipherPayload(cipher, seven, FixedFill(0xA5))),
            "1b6b08594ae0f8a3a31bc93f9375c3de70619e9af4affb0d");
}

TEST(TeaCipherTest, SizesAndRoundTrip) {
  const TeaCipher cipher = TeaCipher::FromText("Kelvara#Rpt2026!");
  const struct {
    size_t plain;
    size_t enciphered;
  } cases[] = {{0, 16}, {1, 16}, {6, 16}, {7, 24}, {14, 24}, {15, 32}, {17, 32}, {1000, 1016}, {61422, 61432}};
  uint32_t seed = 1;
  for (const auto& c : cases) {
    std::vector<uint8_t> plain(c.plain);
    // A varying byte pattern, so a misplaced byte shows up in the comparison.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(EncipheredSize(c.plain), c.enciphered) << c.plain;
    const auto enciphered = EncipherPayload(cipher, plain, SeededFill(seed++));
    ASSERT_EQ(enciphered.size(), c.enciphered) << c.plain;
    const auto back = DecipherPayload(cipher, enciphered);
    ASSERT_TRUE(back.has_value()) << c.plain;
    EXPECT_EQ(*back, plain) << c.plain;
  }
}

TEST(TeaCipherTest, RandomPaddingChangesTheOutputButNotThePayload) {
  const TeaCipher cipher = TeaCipher::FromText("Kelvara#Rpt2026!");
  const std::vector<uint8_t> plain{1, 2, 3};
  const auto a = EncipherPayload(cipher, plain, SeededFill(7));
  const auto b = EncipherPayload(cipher, plain, SeededFill(8));
  EXPECT_NE(a, b);
  // Both decipher to the same plain bytes, so the padding never reaches the payload.
  EXPECT_EQ(DecipherPayload(cipher, a), DecipherPayload(cipher, b));
}

TEST(TeaCipherTest, DecipherRefusesMalformedInput) {
  const TeaCipher cipher = TeaCipher::FromText("Kelvara#Rpt2026!");
  const auto good = EncipherPayload(cipher, std::vector<uint8_t>{9, 9, 9}, SeededFill(3));

  EXPECT_FALSE(DecipherPayload(cipher, {}).has_value());
  // The smallest enciphered payload is 16 bytes, which is two blocks.
  EXPECT_FALSE(DecipherPayload(cipher, std::span(good).first(8)).has_value()) << "one block is too short";
  EXPECT_FALSE(DecipherPayload(cipher, std::span(good).first(15)).has_value()) << "not whole blocks";

  auto damaged = good;
  damaged.back() ^= 0x40;  // the last block deciphers into non-zero closing bytes
  EXPECT_FALSE(DecipherPayload(cipher, damaged).has_value());

  // A wrong key must be refused outright rather than turned into other bytes.
  EXPECT_FALSE(DecipherPayload(TeaCipher::FromText("another key 1234"), good).has_value());
}

}  // namespace
}  // namespace dr
