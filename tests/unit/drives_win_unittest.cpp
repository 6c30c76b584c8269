#include <gtest/gtest.h>

#include "unit/util_test_support_win.h"
#include "util/drives.h"

namespace {

// The test prefix has C: only (its Z: mapping of the host's root is removed).
TEST(DrivesTest, ChoosesTheSystemDriveInTheTestPrefix) {
  EXPECT_EQ(ChooseInstallDrive(), L"C:\\");
  EXPECT_FALSE(IsUsbDrive(L'C'));
}

TEST(DrivesTest, WriteTestLeavesNoTraceAndSparesAnExistingFile) {
  ASSERT_TRUE(IsDriveWritable(L'C'));
  EXPECT_FALSE(util_test::Exists(L"C:\\test.tmp"));

  // A file of the probe's name that someone else keeps there is neither overwritten nor deleted.
  ASSERT_TRUE(util_test::WriteWholeFile(L"C:\\test.tmp", "keep me"));
  EXPECT_TRUE(IsDriveWritable(L'C'));
  EXPECT_EQ(util_test::ReadWholeFile(L"C:\\test.tmp"), "keep me");
  ::DeleteFileW(L"C:\\test.tmp");
}

TEST(DrivesTest, MissingDriveIsNeitherWritableNorUsb) {
  EXPECT_FALSE(IsDriveWritable(L'Q'));
  EXPECT_FALSE(IsUsbDrive(L'Q'));
}

}  // namespace
