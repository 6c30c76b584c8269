/*
 * Checks ParseVersionText. It accepts exactly four numbers, each fitting 16 bits, and packs them
 * into one 64-bit value; the output is compared only when parsing succeeds.
 */
#include "util/file_version.h"

#include <gtest/gtest.h>

namespace {

// Mirrors that packing; for example, Version(1, 2, 3, 4) is 0x0001000200030004.
constexpr uint64_t Version(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  return a << 48 | b << 32 | c << 16 | d;
}

TEST(ParseVersionTextTest, FourPartsOnly) {
  struct Case {
    const wchar_t* text;
    bool ok;
    uint64_t value;
  } const cases[] = {
      {L"6.4.1782.202", true, Version(6, 4, 1782, 202)},
      {L"1.2.3.4", true, Version(1, 2, 3, 4)},
      {L"65535.65535.65535.65535", true, ~uint64_t{0}},
      {L"0.0.0.0", true, 0},
      {L"v1.2.3.4", true, Version(1, 2, 3, 4)},  // other characters are skipped
      {L"1.2.3", false, 0},
      {L"", false, 0},
      {L"1.2.3.4.5", false, 0},
      {L"1.2.65536.4", false, 0},  // would spill into the part above
      {L"1.2.3.99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t value = 0xdeadbeef;
    EXPECT_EQ(ParseVersionText(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
