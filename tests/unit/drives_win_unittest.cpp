#include <gtest/gtest.h>

#include "unit/util_test_support_win.h"
#include "util/drives.h"

namespace {

// The test prefix has C: only (its Z: mapping of the host's root is removed). One test, as the write
// probe's file in C:\ is shared by every check here.
TEST(DrivesTest, ChoosesTheSystemDriveAndSparesAnExistingProbeFile) {
  EXPECT_EQ(ChooseInstallDrive(), L"C:\\");
  EXPECT_FALSE(IsUsbDrive(L'C'));
  ASSERT_TRUE(IsDriveWritable(L'C'));
  EXPECT_FALSE(util_test::Exists(L"C:\\test.tmp"));

  // A file of the probe's name that someone else keeps there is neither overwritten nor deleted.
  ASSERT_TRUE(util_test::WriteWholeFile(L"C:\\test.tmp", "keep me"));
  EXPECT_TRUE(IsDriveWritable(L'C'));
  EXPECT_EQ(util_test::ReadWholeFile(L"C:\\test.tmp"), "keep me");
  WIN32_FIND_DATAW left{};
  HANDLE found = ::FindFirstFileW(L"C:\\tst*.tmp", &left);  // the stand-in probe file is gone as well
  EXPECT_EQ(found, INVALID_HANDLE_VALUE);
  if (found != INVALID_HANDLE_VALUE) ::FindClose(found);
  EXPECT_EQ(ChooseInstallDrive(), L"C:\\");
  ::DeleteFileW(L"C:\\test.tmp");
}

TEST(DrivesTest, MissingDriveIsNeitherWritableNorUsb) {
  EXPECT_FALSE(IsDriveWritable(L'Q'));
  EXPECT_FALSE(IsUsbDrive(L'Q'));
}

}  // namespace
