// The leak reports run at process exit, so each case runs in a fresh child process (a death test in
// the re-executing style) whose standard output goes to a file. Native only: under Wine the test
// program runs from a Unix path, from which a child process cannot be started again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "minilib/worker_pool.h"

namespace minilib {
namespace {

class ExitReportTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    outputPath_ = testing::TempDir() + "orvo_exit_report_" + info->name() + ".txt";
    std::remove(outputPath_.c_str());
  }
  void TearDown() override { std::remove(outputPath_.c_str()); }

  void RedirectStdout() const {
    if (std::freopen(outputPath_.c_str(), "w", stdout) == nullptr) std::abort();
  }
  std::string Output() const {
    std::ifstream in(outputPath_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string outputPath_;
};

TEST_F(ExitReportTest, SurvivingCallbackPrintsBothLeakLines) {
  EXPECT_EXIT(
      {
        RedirectStdout();
        static Callback* survivor = new Callback([] {});
        (void)survivor;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string output = Output();
  EXPECT_NE(output.find("*** Leaked objects detected: 1 instance(s) of class CBChecker\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("*** Leaked objects detected: 1 instance(s) of class BinderBase\n"), std::string::npos)
      << output;
}

TEST_F(ExitReportTest, CallbacksQueuedAfterStopGoWithThePoolSilently) {
  EXPECT_EXIT(
      {
        RedirectStdout();
        {
          Callback task([] { std::abort(); });
          WorkerPool::Instance().Stop();
          WorkerPool::Instance().Post(task);
          WorkerPool::Instance().Post(task);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Output(), "");
}

TEST_F(ExitReportTest, ShutdownWithoutAnyEventPrintsNothing) {
  EXPECT_EXIT(
      {
        RedirectStdout();
        WorkerPool::Instance().Stop();
        WorkerPool::Instance().Stop();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Output(), "");
}

}  // namespace
}  // namespace minilib
