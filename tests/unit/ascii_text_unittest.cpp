/*
 * Checks the ASCII-only text helpers on narrow and wide strings: lowering and upper-casing that
 * change A-Z and a-z alone, equality that ignores ASCII case only, and trimming limited to a
 * chosen set of blanks.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/ascii_text.h"

namespace {

TEST(AsciiTextTest, CaseFoldingTouchesAsciiLettersOnly) {
  // '@', '[', '`' and '{' sit just outside the two letter ranges, so they show the folding stops
  // exactly at the letters.
  EXPECT_EQ(AsciiLowered(std::string_view("AbZ@[`az{09")), "abz@[`az{09");
  // Beyond ASCII nothing changes: no locale decides what a letter is.
  EXPECT_EQ(AsciiLowered(std::wstring_view(L"\u00C4\u0130I")), L"\u00C4\u0130i");
  EXPECT_EQ(AsciiUpper('a'), 'A');
  EXPECT_EQ(AsciiUpper('{'), '{');
  EXPECT_EQ(AsciiUpper(L'\u00E4'), L'\u00E4');
}

TEST(AsciiTextTest, CaseInsensitiveEquality) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"Content-Type", L"content-type", true}, {L"", L"", true},           {L"abc", L"abcd", false},
      {L"@", L"`", false},                      {L"[", L"{", false},         {L"\u00C4", L"\u00E4", false},
      {L"ZH_cn", L"zh_CN", true},               {L"abc", L"ab\u0000", false},
  };
  // Each pair is compared in both orders, so the result must not depend on argument order; "@"/"`"
  // and "["/"{" differ by the same 0x20 bit as a case pair yet must compare unequal.
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(std::wstring_view(c.a), std::wstring_view(c.b)), c.equal) << c.a;
    EXPECT_EQ(EqualsIgnoringAsciiCase(std::wstring_view(c.b), std::wstring_view(c.a)), c.equal) << c.b;
  }
  EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string_view("MD5"), std::string_view("md5")));
}

TEST(AsciiTextTest, TrimDropsTheGivenBlanksAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string blanks;
    std::string trimmed;
  } cases[] = {
      {" \t a b \r\n", " \t\r\n", "a b"}, {"", " ", ""},     {"   ", " ", ""},       {"x", " ", "x"},
      {"\r x \r", " \t", "\r x \r"},      {"\v x\f", " \v\f", "x"}, {"\n x \n", " \t", "\n x \n"},
  };
  // Only the listed blanks are removed: with " \t" the "\r" and "\n" at the ends stay, so no
  // built-in whitespace set is used.
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.trimmed) << "[" << c.text << "]";
  EXPECT_EQ(TrimBlanks(std::wstring_view(L" \t w \n")), L"w");
  EXPECT_EQ(TrimBlanks(std::string_view(" \t s \n")), "s");
}

}  // namespace
