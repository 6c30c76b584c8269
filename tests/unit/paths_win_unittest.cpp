/*
 * Tests the path helpers against the running test program: its own file name and folder, the local
 * application data folder, and the creation of nested folders inside a scratch folder.
 */
#include <gtest/gtest.h>

#include "unit/util_test_support_win.h"
#include "util/paths.h"

namespace {

TEST(PathsTest, ProgramFileAndFolder) {
  EXPECT_EQ(GetProgramFileName(), L"orvo_unittests.exe");
  const std::wstring folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.substr(folder.size() - 4), L"\\bin");  // the build's output folder, no trailing backslash

  const std::wstring appData = GetLocalAppDataFolder();
  ASSERT_FALSE(appData.empty());
  EXPECT_NE(appData.back(), L'\\');
  EXPECT_TRUE(util_test::Exists(appData));
}

TEST(PathsTest, CreateFolderIfMissingMakesEveryParent) {
  util_test::ScratchFolder scratch(L"paths");
  const std::wstring deep = scratch / L"a\\b\\c";
  EXPECT_TRUE(CreateFolderIfMissing(deep));
  EXPECT_TRUE(util_test::Exists(deep));
  // Calling it again on a folder that already exists still reports success.
  EXPECT_TRUE(CreateFolderIfMissing(deep));  // already there
}

}  // namespace
