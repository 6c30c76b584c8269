/*
 * Tests the UTF-8, wide and ANSI converters. It covers round trips of multibyte texts, explicit
 * lengths that cut a text short or keep an embedded NUL, null pointers giving empty results, and
 * plain ASCII paths passing through the ANSI code page unchanged.
 */
#include "util/text_convert.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConvertTest, Utf8RoundTrip) {
  const char* const texts[] = {"plain", "Sollum\xe5\x8a\xa9\xe6\x89\x8b", "caf\xc3\xa9", "\xf0\x9f\x98\x80 face", ""};
  for (const char* text : texts) {
    const std::wstring wide = Utf8ToWide(text);
    EXPECT_EQ(WideToUtf8(wide), text);
    EXPECT_EQ(Utf8ToWide(std::string(text)), wide);  // explicit length gives the same text
  }
  EXPECT_EQ(Utf8ToWide("Sollum\xe5\x8a\xa9\xe6\x89\x8b"), L"Sollum\u52a9\u624b");
}

TEST(TextConvertTest, LengthBoundsTheText) {
  // The count limits the input to its first characters, here 3 of 6.
  EXPECT_EQ(Utf8ToWide("abcdef", 3), L"abc");
  EXPECT_EQ(WideToUtf8(L"abcdef", 2), "ab");
  EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));  // a NUL inside a counted text stays
  EXPECT_EQ(Utf8ToWide("", 0), L"");
  EXPECT_EQ(Utf8ToWide(nullptr), L"");
  EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(TextConvertTest, AnsiKeepsPlainText) {
  EXPECT_EQ(AnsiToWide("C:\\Games\\x 1"), L"C:\\Games\\x 1");
  EXPECT_EQ(WideToAnsi(L"C:\\Games\\x 1"), "C:\\Games\\x 1");
  // A plain ASCII path holds no double-byte characters.
  EXPECT_FALSE(HasDoubleByteChars(L"C:\\Program Files\\Game"));
}

}  // namespace
