#include "util/safe_names.h"

#include <gtest/gtest.h>

TEST(SafeNamesTest, PlainNames) {
  for (const wchar_t* good : {L"pkg.exe", L"com.example.game", L"王者荣耀", L"My Game", L"a..b"}) {
    EXPECT_TRUE(IsPlainName(good)) << good;
  }
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"C:x", L"a*b", L"a?b", L"a\"b", L"a<b", L"a|b",
                             L"a\tb", L"name.", L"name ", L"..."}) {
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
