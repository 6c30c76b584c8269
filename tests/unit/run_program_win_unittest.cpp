/*
 * Starts a helper program that exits with the code given as its first argument and writes its
 * start-up window settings into the record file named as the second, then checks RunProgram and
 * RunProgramUntilStopped against it. The tests cover the full exit code, the show mode chosen by
 * the hidden flag, returning without waiting when no exit code is asked for, a missing program,
 * and a stop event that ends the wait early. A third number is passed when the helper must still
 * be running at the moment a check is made.
 */
#include <gtest/gtest.h>

#include <thread>

#include "unit/util_test_support_win.h"
#include "util/run_program.h"
#include "util/scoped_handle_win.h"

namespace {

using util_test::ScratchFolder;
using util_test::TestProgram;

TEST(RunProgramTest, HiddenRunReturnsTheFullExitCode) {
  ScratchFolder scratch(L"run_program");
  const std::wstring record = scratch / L"record.txt";
  uint32_t exitCode = 0;
  // 1000 does not fit in a byte, so a truncated exit code would show here.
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
  // Without an exit code pointer the call returns once the program has started, well under the
  // 3000 the helper was given.
  EXPECT_LT(::GetTickCount64() - start, 2500u);
}

TEST(RunProgramTest, MissingProgramIsNotStarted) {
  uint32_t exitCode = 77;
  EXPECT_FALSE(RunProgram(L"C:\\no\\such\\program.exe", L"", true, &exitCode));
  // A failed start leaves exitCode as it was.
  EXPECT_EQ(exitCode, 77u);
}

TEST(RunProgramTest, WaitEndsAtTheProgramsEndOrAtTheStopEventWhicheverComesFirst) {
  ScratchFolder scratch(L"run_program_stop");
  const std::wstring record = scratch / L"record.txt";
  const std::wstring program = TestProgram(L"exit_code_probe.exe");
  ScopedHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(stop);

  uint32_t exitCode = 0;
  EXPECT_EQ(RunProgramUntilStopped(program, L"1000 \"" + record + L"\"", true, stop.Get(), &exitCode),
            ProgramWait::kEnded);
  EXPECT_EQ(exitCode, 1000u);

  // A program that takes long is left running once the stop is requested.
  std::thread requester([&] {
    ::Sleep(200);
    ::SetEvent(stop.Get());
  });
  exitCode = 77;
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_EQ(RunProgramUntilStopped(program, L"4 \"" + record + L"\" 2500", true, stop.Get(), &exitCode),
            ProgramWait::kStopped);
  // The wait ends soon after the event is set at 200 ms, well before the helper's 2500.
  EXPECT_LT(::GetTickCount64() - start, 1500u);
  // When stopped, no exit code is written.
  EXPECT_EQ(exitCode, 77u);
  requester.join();

  // The manual-reset event is still set here, yet a program that cannot start reports kNotStarted
  // rather than kStopped.
  EXPECT_EQ(RunProgramUntilStopped(L"C:\\no\\such\\program.exe", L"", true, stop.Get(), &exitCode),
            ProgramWait::kNotStarted);
}

}  // namespace
