#include "pipeline/install_orchestrator.h"

#include <stdexcept>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "report/report_events.h"

namespace {

void Stop(const char* reason) { throw std::logic_error(reason); }

void CheckStop(const InstallRunState& state) {
  if (state.StopRequested()) throw InstallStopRequested();
}

// Keeps the installing animation running exactly while the installation step runs, whatever it ends with.
class StatusTimerScope {
 public:
  explicit StatusTimerScope(PipelineHost& host) : host_(host) { host_.StartInstallStatusTimer(); }
  ~StatusTimerScope() { host_.StopInstallStatusTimer(); }
  StatusTimerScope(const StatusTimerScope&) = delete;
  StatusTimerScope& operator=(const StatusTimerScope&) = delete;

 private:
  PipelineHost& host_;
};

void RunSteps(InstallSteps& steps, InstallRunState& state, PipelineHost& host) {
  state.SetInstallState(install_state::kRunning);
  host.Report(report_event::kCatalogueStart, 0, 0, 0, 0);

  const std::wstring path = steps.DownloadComponentXml();
  CheckStop(state);
  if (path.empty()) {
    host.Report(report_event::kCatalogueFailed, static_cast<uint64_t>(state.errorCode()), 0, 0, 0);
    Stop(stop_reason::kCatalogueDownload);
  }
  host.Report(report_event::kCatalogueDownloaded, 0, 0, 0, 0);

  if (!steps.ParseComponentXml(path)) {
    host.Report(report_event::kCatalogueFailed, static_cast<uint64_t>(state.errorCode()), 0, 0, 0);
    Stop(stop_reason::kCatalogueParse);
  }
  steps.GetNeedInstallComponentItems();
  host.Report(report_event::kDownloadPhaseStart, 0, 0, 0, 0);

  CheckStop(state);
  if (!steps.DownloadComponent()) Stop(stop_reason::kDownload);  // the step reported its 202
  host.Report(report_event::kDownloadPhaseDone, 0, 0, 0, 0);

  CheckStop(state);
  bool installed = false;
  {
    StatusTimerScope timer(host);
    state.SetInstallState(install_state::kInstalling);
    host.Report(report_event::kInstallPhaseStart, 0, 0, 0, 0);
    installed = steps.InstallComponent();
  }
  if (!installed) Stop(stop_reason::kInstall);  // the step reported its 302

  host.Report(report_event::kInstallPhaseDone, 0, 0, 0, 0);
  state.SetInstallState(install_state::kFinished);
  // A window that is closing does not start the market any more.
  if (!state.StopRequested()) host.ShowComplete();
}

}  // namespace

void RunInstall(InstallSteps& steps, InstallRunState& state, PipelineHost& host) {
  try {
    RunSteps(steps, state, host);
    return;
  } catch (const InstallStopRequested& stopped) {
    // The window asked the run to end because it is closing: no error page, no failure events. The
    // state keeps the phase the user left in (1 downloading, 2 installing), which the window's last
    // event reports; "stopped" is for runs that failed.
    state.SetStopReason(stopped.what());
    RUN_LOG(LogLevel::Warn, log_module::kComponent) << stopped.what();
    return;
  } catch (const std::logic_error& stop) {
    state.SetInstallState(install_state::kStopped);
    state.SetStopReason(stop.what());
    RUN_LOG(LogLevel::Error, log_module::kComponent) << stop.what();
    // A run that stops must never show the success text: a step that failed without naming its error
    // counts as an unknown error.
    if (state.errorCode() == install_error::kNone) state.SetErrorCode(install_error::kCommon);
  } catch (...) {
    state.SetErrorCode(install_error::kCommon);
    RUN_LOG(LogLevel::Error, log_module::kComponent) << "unknown exception occurred at installing progress.";
  }
  host.ShowError();
}
