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
  for (const Case& c : cases) {
    EXPECT_EQ(InstallerSwitchText(c.id, c.pkgName, c.silentMode, c.createMarketIcon), c.expected)
        << c.id << " " << c.pkgName << " " << c.silentMode << " " << c.createMarketIcon;
  }
}

TEST(InstallRulesTest, ExitCodes) {
  EXPECT_TRUE(PackageSucceeded(0));
  EXPECT_TRUE(PackageSucceeded(1000));
  EXPECT_FALSE(PackageSucceeded(5));
  EXPECT_FALSE(PackageSucceeded(0xFFFFFFFFu));
  EXPECT_TRUE(InstallerSucceeded(0));
  EXPECT_FALSE(InstallerSucceeded(1000));
}

TEST(InstallRulesTest, Md5ComparisonIgnoresCaseButNeverAcceptsAnUnreadFile) {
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

}  // namespace
