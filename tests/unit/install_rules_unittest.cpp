/*
 * Checks the install rules that take no system state. These are the switch passed to the
 * installer, which exit codes count as success, how MD5 texts compare, and how folders are joined,
 * tested for absolute form and held within MAX_PATH.
 */
#include "pipeline/install_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallRulesTest, NoDesktopIconSwitchOnlyForAPlainWindowedMarketInstall) {
  struct Case {
    ComponentId id;
    const char* pkgName;
    int32_t silentMode;
    bool createMarketIcon;
    const wchar_t* expected;
  } cases[] = {
      {7, "", 0, false, L"-nodesktopIcon"},
      {7, "com.example.game", 0, false, L""},
      {7, "", 1, false, L""},
      {7, "", 0, true, L""},
      {1, "", 0, false, L""},
      {2, "", 0, false, L""},
  };
  // Only component 7 with no package name, silent mode 0 and no market icon request gets
  // -nodesktopIcon. Any one of these differing yields an empty switch.
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerSwitchText(c.id, c.pkgName, c.silentMode, c.createMarketIcon), c.expected)
        << c.id << " " << c.pkgName << " " << c.silentMode << " " << c.createMarketIcon;
  }
}

TEST(InstallRulesTest, ExitCodes) {
  // A package counts 1000 as success as well as 0, while the installer accepts only 0.
  EXPECT_TRUE(PackageSucceeded(0));
  EXPECT_TRUE(PackageSucceeded(1000));
  EXPECT_FALSE(PackageSucceeded(5));
  EXPECT_FALSE(PackageSucceeded(0xFFFFFFFFu));
  EXPECT_TRUE(InstallerSucceeded(0));
  EXPECT_FALSE(InstallerSucceeded(1000));
}

TEST(InstallRulesTest, Md5ComparisonIgnoresCaseButNeverAcceptsAnUnreadFile) {
  // Digests compare without regard to letter case but must match in full length. An empty digest
  // on either side never matches.
  EXPECT_TRUE(Md5Matches(L"9e107d9d372bb6826bd81d3542a419d6", L"9E107D9D372BB6826BD81D3542A419D6"));
  EXPECT_FALSE(Md5Matches(L"9e107d9d372bb6826bd81d3542a419d6", L"9e107d9d372bb6826bd81d3542a419d7"));
  EXPECT_FALSE(Md5Matches(L"9e107d9d372bb6826bd81d3542a419d6", L"9e107d9d"));
  EXPECT_FALSE(Md5Matches(L"", L""));
  EXPECT_FALSE(Md5Matches(L"9e107d9d372bb6826bd81d3542a419d6", L""));
}

TEST(InstallRulesTest, FoldersAreJoinedAsConfigured) {
  ComponentItem item;
  item.localaddpath = L"VDI\\v71";
  EXPECT_EQ(PackageDownloadFolder(L"C:\\Temp\\Component\\", item), L"C:\\Temp\\Component\\VDI\\v71\\");
  EXPECT_EQ(ComponentInstallFolder(L"C:\\Program Files\\SollumAssistant\\", item),
            L"C:\\Program Files\\SollumAssistant\\VDI\\v71");
  EXPECT_EQ(InstallerPath(L"C:\\T\\VDI\\"), L"C:\\T\\VDI\\Setup\\Stager.exe");
  EXPECT_EQ(SetupFolder(L"C:\\T\\VDI\\"), L"C:\\T\\VDI\\Setup\\");
}

TEST(InstallRulesTest, ChosenFolderBecomesTheProductFolder) {
  const struct {
    const wchar_t* chosen;
    const wchar_t* result;
  } cases[] = {
      {L"D:\\Games", L"D:\\Games\\SollumAssistant\\"},
      {L"D:\\", L"D:\\SollumAssistant\\"},
      {L"D:\\Games\\", L"D:\\Games\\SollumAssistant\\"},
      {L"E:\\SOLLUMASSISTANT", L"E:\\SOLLUMASSISTANT"},
      {L"E:\\x\\MySollumAssistantCopy\\deeper", L"E:\\x\\MySollumAssistantCopy\\deeper"},
      {L"E:\\Sollum Assistant", L"E:\\Sollum Assistant\\SollumAssistant\\"},
      {L"F:\\\u6e38\u620f", L"F:\\\u6e38\u620f\\SollumAssistant\\"},
  };
  // The product folder name is appended with a trailing backslash unless the chosen path already
  // contains it in any letter case, even inside a longer folder name. Such paths come back
  // unchanged, with no backslash added.
  for (const auto& c : cases) EXPECT_EQ(WithProductFolder(c.chosen), c.result) << c.chosen;

  EXPECT_EQ(WithTrailingBackslash(L"E:\\SOLLUMASSISTANT"), L"E:\\SOLLUMASSISTANT\\");
  EXPECT_EQ(WithTrailingBackslash(L"D:\\Games\\SollumAssistant\\"), L"D:\\Games\\SollumAssistant\\");

  for (const wchar_t* path : {L"D:\\Games", L"d:/games", L"C:\\", L"\\\\server\\share\\x"}) {
    EXPECT_TRUE(IsAbsoluteInstallPath(path)) << path;
  }
  // Absolute means a drive letter followed by a slash or backslash, or a UNC path with a server
  // part. Drive-relative, rooted-without-drive, bare-drive, blank and digit-drive forms are
  // refused.
  for (const wchar_t* path : {L"games", L"D:games", L"\\games", L"  ", L"C:", L"\\\\\\x", L"1:\\x"}) {
    EXPECT_FALSE(IsAbsoluteInstallPath(path)) << path;
  }

  // 259 characters is the most FitsMaxPath accepts, which leaves room for the terminating null
  // within MAX_PATH of 260.
  const std::wstring longest(259, L'a');
  EXPECT_TRUE(FitsMaxPath(longest));
  EXPECT_FALSE(FitsMaxPath(longest + L"a"));
  // Appending the product folder can push a path that fitted past the limit, so the check has to
  // be made on the final path.
  EXPECT_FALSE(FitsMaxPath(WithProductFolder(L"C:\\" + std::wstring(240, L'a'))));
}

}  // namespace
