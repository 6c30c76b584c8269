#include <gtest/gtest.h>

#include "unit/util_test_support_win.h"
#include "util/run_program.h"

namespace {

using util_test::ScratchFolder;
using util_test::TestProgram;

TEST(RunProgramTest, HiddenRunReturnsTheFullExitCode) {
  ScratchFolder scratch(L"run_program");
  const std::wstring record = scratch / L"record.txt";
  uint32_t exitCode = 0;
  ASSERT_TRUE(RunProgram(TestProgram(L"exit_code_probe.exe"), L"1000 \"" + record + L"\"", true, &exitCode));
  EXPECT_EQ(exitCode, 1000u);
  EXPECT_EQ(util_test::ReadWholeFile(record), "flags=1 show=0");  // STARTF_USESHOWWINDOW, SW_HIDE

  ASSERT_TRUE(RunProgram(TestProgram(L"exit_code_probe.exe"), L"3 \"" + record + L"\"", false, &exitCode));
  EXPECT_EQ(exitCode, 3u);
  EXPECT_EQ(util_test::ReadWholeFile(record), "flags=1 show=5");  // SW_SHOW
}

TEST(RunProgramTest, WithoutExitCodeReturnsOnceStarted) {
  ScratchFolder scratch(L"run_program_nowait");
  const std::wstring record = scratch / L"record.txt";
  const ULONGLONG start = ::GetTickCount64();
  ASSERT_TRUE(RunProgram(TestProgram(L"exit_code_probe.exe"), L"0 \"" + record + L"\" 3000", true));
  EXPECT_LT(::GetTickCount64() - start, 2500u);
}

TEST(RunProgramTest, MissingProgramIsNotStarted) {
  uint32_t exitCode = 77;
  EXPECT_FALSE(RunProgram(L"C:\\no\\such\\program.exe", L"", true, &exitCode));
  EXPECT_EQ(exitCode, 77u);
}

}  // namespace
