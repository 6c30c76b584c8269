/*
 * Table-driven checks of three name helpers: IsPlainName decides whether a string can stand as a
 * single file name, IsRelativeSubPath whether a path stays below its base, and ShortcutFileName
 * turns a display name into a plain name. Every ShortcutFileName result must itself pass
 * IsPlainName, with the package name used when nothing usable is left.
 */
#include "util/safe_names.h"

#include <gtest/gtest.h>

TEST(SafeNamesTest, PlainNames) {
  for (const wchar_t* good : {L"pkg.exe", L"com.example.game", L"王者荣耀", L"My Game", L"a..b", L"CONSOLE",
                              L"com10", L"LPT0.txt", L"null.apk"}) {
    EXPECT_TRUE(IsPlainName(good)) << good;
  }
  // Rejected are the empty name, dots only, separators, a drive colon, wildcards, quotes, pipes
  // and tabs, a trailing dot or space, and device names even with an extension or a space before
  // it. Names that only start like one, such as CONSOLE, com10 and LPT0, pass.
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"a*b", L"a?b", L"a\"b", L"a<b", L"a|b",
                             L"a\tb", L"name.", L"name ", L"...", L"CON", L"nul.apk",
                             L"Aux .txt", L"com1", L"LPT9.log", L"prn.a.b"}) {
    EXPECT_FALSE(IsPlainName(bad)) << bad;
  }
}

TEST(SafeNamesTest, RelativeSubPaths) {
  // Empty and a trailing separator are accepted; rooted, drive, UNC, doubled-separator and
  // ".."-escaping paths are not.
  for (const wchar_t* good : {L"", L"Mercato", L"VDI\\v71", L"VDI\\v71\\", L"a/b"}) {
    EXPECT_TRUE(IsRelativeSubPath(good)) << good;
  }
  for (const wchar_t* bad : {L"\\", L"\\Windows", L"C:\\Windows", L"C:", L"..", L"a\\..\\..\\b", L"a\\\\b",
                             L"\\\\server\\share"}) {
    EXPECT_FALSE(IsRelativeSubPath(bad)) << bad;
  }
}

TEST(SafeNamesTest, ShortcutFileNames) {
  const std::wstring longName(300, L'g');
  // A UTF-16 surrogate pair straddling the cut (spelt out: wchar_t is 32 bits on the native build).
  const std::wstring longWithPairAtCut =
      std::wstring(127, L'g') + static_cast<wchar_t>(0xD83D) + static_cast<wchar_t>(0xDE00);
  // Forbidden characters become "_", trailing dots and spaces are trimmed, device names get a
  // leading "_", and long names are cut to 128 units; a surrogate pair that would be split loses
  // both halves, leaving 127.
  const struct {
    const wchar_t* name;
    std::wstring expected;
  } cases[] = {
      {L"Riverlet", L"Riverlet"},
      {L"王者荣耀", L"王者荣耀"},
      {L"Tale: Realm/Two", L"Tale_ Realm_Two"},
      {L"..\\..\\Outside", L".._.._Outside"},
      {L"C:\\Windows\\x", L"C__Windows_x"},
      {L"a<b>c\"d|e?f*g\th", L"a_b_c_d_e_f_g_h"},
      {L"Game. . ", L"Game"},
      {L"CON", L"_CON"},
      {L"nul.apk", L"_nul.apk"},
      {L"com1 ", L"_com1"},
      {L"LPT9.", L"_LPT9"},
      {L"CONSOLE", L"CONSOLE"},
      {longName.c_str(), std::wstring(128, L'g')},
      {longWithPairAtCut.c_str(), std::wstring(127, L'g')},
      // Nothing left: the package name stands in.
      {L"", L"com.pkg"},
      {L"...", L"com.pkg"},
      {L" . ", L"com.pkg"},
  };
  for (const auto& c : cases) {
    const std::wstring made = ShortcutFileName(c.name, L"com.pkg");
    EXPECT_EQ(made, c.expected) << c.name;
    EXPECT_TRUE(IsPlainName(made)) << c.name;
  }
  // The fallback is cleaned the same way, so "a/b." becomes "a_b", and two empty inputs give an
  // empty name.
  EXPECT_EQ(ShortcutFileName(L"..", L"a/b."), L"a_b");
  EXPECT_EQ(ShortcutFileName(L"", L""), L"");
}
