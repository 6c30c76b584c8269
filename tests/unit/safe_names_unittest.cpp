#include "util/safe_names.h"

#include <gtest/gtest.h>

TEST(SafeNamesTest, PlainNames) {
  for (const wchar_t* good : {L"pkg.exe", L"com.example.game", L"王者荣耀", L"My Game", L"a..b", L"CONSOLE",
                              L"com10", L"LPT0.txt", L"null.apk"}) {
    EXPECT_TRUE(IsPlainName(good)) << good;
  }
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"a*b", L"a?b", L"a\"b", L"a<b", L"a|b",
                             L"a\tb", L"name.", L"name ", L"...", L"CON", L"nul.apk",
                             L"Aux .txt", L"com1", L"LPT9.log", L"prn.a.b"}) {
    EXPECT_FALSE(IsPlainName(bad)) << bad;
  }
}

TEST(SafeNamesTest, RelativeSubPaths) {
  for (const wchar_t* good : {L"", L"Mercato", L"VDI\\v71", L"VDI\\v71\\", L"a/b"}) {
    EXPECT_TRUE(IsRelativeSubPath(good)) << good;
  }
  for (const wchar_t* bad : {L"\\", L"\\Windows", L"C:\\Windows", L"C:", L"..", L"a\\..\\..\\b", L"a\\\\b",
                             L"\\\\server\\share"}) {
    EXPECT_FALSE(IsRelativeSubPath(bad)) << bad;
  }
}
