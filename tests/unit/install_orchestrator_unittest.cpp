/*
 * Drives RunInstall with scripted steps and a host that records its calls. Each case checks the
 * order of event codes, the window calls, and the final state, error code and stop reason, for
 * success, for each failing phase, for exceptions and for stop requests. ScriptedSteps writes into
 * the same InstallRunState that RunInstall reads. A step therefore fails as real ones do: it sets
 * the error code, then returns an empty or false result. Each test builds a fresh Outcome, so
 * state and recordings never carry over between cases.
 */
#include "pipeline/install_orchestrator.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records what the run asks of its window, in order.
class RecordingHost : public PipelineHost {
 public:
  // Running the task at once keeps the test single-threaded, so the recorded order is the order in
  // which RunInstall posted its calls.
  void PostToUi(std::function<void()> task) override { task(); }
  void OnDownloadProgress(double, uint32_t) override {}
  void SetInstallProgress(int) override {}
  void StartInstallStatusTimer() override { calls.push_back("timer+"); }
  void StopInstallStatusTimer() override { calls.push_back("timer-"); }
  void ShowComplete() override { calls.push_back("complete"); }
  void ShowError() override { calls.push_back("error"); }
  // Only the event code and a non-zero first value are kept; eventErrors lets a test see which
  // event carried an error code.
  void Report(int32_t code, uint64_t value1, uint64_t, uint64_t, uint64_t) override {
    events.push_back(code);
    if (value1 != 0) eventErrors.push_back(static_cast<int>(value1));
  }

  std::vector<std::string> calls;
  std::vector<int32_t> events;
  std::vector<int> eventErrors;
};

// Steps that succeed unless told otherwise; a failing step sets its error code first, as real ones do.
class ScriptedSteps : public InstallSteps {
 public:
  explicit ScriptedSteps(InstallRunState& state) : state_(state) {}

  std::wstring DownloadComponentXml() override { return Run("xml", L"C:\\catalogue.tmp", L""); }
  bool ParseComponentXml(const std::wstring&) override { return !Run("parse", L"x", L"").empty(); }
  void GetNeedInstallComponentItems() override { Run("select", L"x", L""); }
  bool DownloadComponent() override { return !Run("download", L"x", L"").empty(); }
  bool InstallComponent() override {
    // Captured before the step runs, to prove that RunInstall marks the state as installing before
    // it calls InstallComponent.
    stateDuringInstall = state_.installState();
    return !Run("install", L"x", L"").empty();
  }

  std::string failAt;
  int failCode = 0;
  std::function<void()> throwAt;  // raised from the failAt step instead of failing
  int32_t stateDuringInstall = -1;

 private:
  // Returns ok for every step except failAt. For failAt, throwAt runs first and may throw, which
  // skips setting the error code. If throwAt returns, failCode is stored and the empty result
  // signals failure.
  std::wstring Run(const std::string& step, const std::wstring& ok, const std::wstring& failed) {
    if (step != failAt) return ok;
    if (throwAt) throwAt();
    state_.SetErrorCode(failCode);
    return failed;
  }
  InstallRunState& state_;
};

struct Outcome {
  InstallRunState state;
  RecordingHost host;
};

// An empty failAt means no step fails. The installing state is only checked then, because a run
// that fails earlier never calls InstallComponent and stateDuringInstall stays -1.
void RunScripted(Outcome& outcome, const std::string& failAt = "", int failCode = 0, std::function<void()> raise = nullptr) {
  ScriptedSteps steps(outcome.state);
  steps.failAt = failAt;
  steps.failCode = failCode;
  steps.throwAt = std::move(raise);
  RunInstall(steps, outcome.state, outcome.host);
  if (failAt.empty()) {
    EXPECT_EQ(steps.stateDuringInstall, install_state::kInstalling);
  }
}

TEST(InstallOrchestratorTest, SuccessRunsEveryPhaseAndCompletes) {
  Outcome outcome;
  RunScripted(outcome);
  // Events come in start/success pairs: 100 then 102 around the catalogue download, 200 then 204
  // around component download, and 300 then 304 around installation.
  EXPECT_EQ(outcome.host.events, (std::vector<int32_t>{100, 102, 200, 204, 300, 304}));
  // The status timer is started and stopped only around the install phase.
  EXPECT_EQ(outcome.host.calls, (std::vector<std::string>{"timer+", "timer-", "complete"}));
  EXPECT_EQ(outcome.state.installState(), install_state::kFinished);
  EXPECT_EQ(outcome.state.errorCode(), 0);
  EXPECT_EQ(outcome.state.stopReason(), "");
}

TEST(InstallOrchestratorTest, EachFailingPhaseStopsWithItsReasonAndShowsTheError) {
  struct Case {
    const char* step;
    int code;
    const char* reason;
    std::vector<int32_t> events;
    std::vector<std::string> calls;
  } cases[] = {
      {"xml", 2, stop_reason::kCatalogueDownload, {100, 101}, {"error"}},
      {"parse", 3, stop_reason::kCatalogueParse, {100, 102, 101}, {"error"}},
      {"download", 21, stop_reason::kDownload, {100, 102, 200}, {"error"}},
      {"install", 16, stop_reason::kInstall, {100, 102, 200, 204, 300}, {"timer+", "timer-", "error"}},
  };
  // A catalogue failure, whether in the download or the parse, adds event 101. Download and
  // install failures report only their phase start. The timer calls appear only when the install
  // phase was reached.
  for (const Case& c : cases) {
    Outcome outcome;
    RunScripted(outcome, c.step, c.code);
    EXPECT_EQ(outcome.host.events, c.events) << c.step;
    EXPECT_EQ(outcome.host.calls, c.calls) << c.step;
    EXPECT_EQ(outcome.state.installState(), install_state::kStopped) << c.step;
    EXPECT_EQ(outcome.state.errorCode(), c.code) << c.step;
    EXPECT_EQ(outcome.state.stopReason(), c.reason) << c.step;
  }
  Outcome catalogue;
  RunScripted(catalogue, "xml", 2);
  EXPECT_EQ(catalogue.host.eventErrors, std::vector<int>{2});  // 101 carries the error code
}

TEST(InstallOrchestratorTest, ConversionErrorsStopWithTheirTextAndNeverShowSuccess) {
  // The catalogue step names its error before it rethrows a conversion failure.
  Outcome named;
  RunScripted(named, "parse", 0, [&] {
    named.state.SetErrorCode(3);
    throw std::invalid_argument("invalid stoull argument");
  });
  // The exception's message becomes the stop reason in place of the phase's fixed reason.
  EXPECT_EQ(named.state.stopReason(), "invalid stoull argument");
  EXPECT_EQ(named.state.errorCode(), 3);
  EXPECT_EQ(named.state.installState(), install_state::kStopped);
  EXPECT_EQ(named.host.calls, std::vector<std::string>{"error"});

  // Any other logic error from a step that set no code counts as an unknown error, not as success.
  Outcome unnamed;
  RunScripted(unnamed, "download", 0, [] { throw std::out_of_range("stoull argument out of range"); });
  EXPECT_EQ(unnamed.state.stopReason(), "stoull argument out of range");
  EXPECT_EQ(unnamed.state.errorCode(), 1);
}

TEST(InstallOrchestratorTest, UnexpectedExceptionKeepsThePhaseAndStopsTheTimer) {
  Outcome outcome;
  // A non-standard exception still sets code 1 and shows the error. It leaves installState at the
  // phase it was in, not kStopped.
  RunScripted(outcome, "install", 0, [] { throw 42; });
  EXPECT_EQ(outcome.state.errorCode(), 1);
  EXPECT_EQ(outcome.state.installState(), install_state::kInstalling);
  EXPECT_EQ(outcome.host.calls, (std::vector<std::string>{"timer+", "timer-", "error"}));
}

TEST(InstallOrchestratorTest, StopRequestEndsTheRunQuietly) {
  // Requested while the catalogue was fetched: nothing more runs, no error page, no failure event.
  Outcome early;
  // The step requests the stop and sets a code before it throws InstallStopRequested. The run
  // still ends with no error page and with kExitRequest as the stop reason.
  RunScripted(early, "xml", 2, [&] { early.state.RequestStop(); early.state.SetErrorCode(2); throw InstallStopRequested(); });
  EXPECT_EQ(early.host.events, std::vector<int32_t>{100});
  EXPECT_TRUE(early.host.calls.empty());
  EXPECT_EQ(early.state.installState(), install_state::kRunning) << "the phase the user left in";
  EXPECT_EQ(early.state.stopReason(), stop_reason::kExitRequest);

  // A step that only returned (a cancelled download that was not recognised as one) is caught between steps.
  Outcome between;
  RunScripted(between, "select", 0, [&] { between.state.RequestStop(); });
  // Event 200 is reported before selection runs, and no later event follows once the stop is seen.
  EXPECT_EQ(between.host.events, (std::vector<int32_t>{100, 102, 200}));
  EXPECT_TRUE(between.host.calls.empty());
  EXPECT_EQ(between.state.installState(), install_state::kRunning);

  // Left while installing: the timer still stops and the state says where the run was.
  Outcome installing;
  RunScripted(installing, "install", 0, [&] { installing.state.RequestStop(); throw InstallStopRequested(); });
  EXPECT_EQ(installing.host.calls, (std::vector<std::string>{"timer+", "timer-"}));
  EXPECT_EQ(installing.state.installState(), install_state::kInstalling);
  // A stop is not an error: the code stays kNone even though the install step was interrupted.
  EXPECT_EQ(installing.state.errorCode(), install_error::kNone);
}

TEST(InstallOrchestratorTest, ErrorTextTableCoversEveryCode) {
  // The table holds 22 entries. Codes 7 and 21 share one text, and codes outside the table, such
  // as 99 or -1, fall back to error_common.
  ASSERT_EQ(ErrorTextTable().size(), 22u);
  EXPECT_STREQ(ErrorTextId(0), L"success");
  EXPECT_STREQ(ErrorTextId(3), L"error_xml_parse");
  EXPECT_STREQ(ErrorTextId(7), L"error_http_download");
  EXPECT_STREQ(ErrorTextId(15), L"error_invalid_package");
  EXPECT_STREQ(ErrorTextId(17), L"error_reg_access");
  EXPECT_STREQ(ErrorTextId(19), L"error_file_readwrite");
  EXPECT_STREQ(ErrorTextId(21), L"error_http_download");
  EXPECT_STREQ(ErrorTextId(99), L"error_common");
  EXPECT_STREQ(ErrorTextId(-1), L"error_common");
}

}  // namespace
