// The pipeline object: its stop request, the run itself and the probe and selection of components.
#include "pipeline/install_pipeline_win.h"

#include <stdexcept>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "net/http_client.h"
#include "util/paths.h"
#include "util/reg_key.h"

// Manual-reset and created unset, so once RequestStop sets it, every later wait on it returns at
// once; a failed creation leaves it null, which RequestStop checks.
InstallPipeline::InstallPipeline(PipelineHost& host, PipelineSettingsSource settings)
    : host_(host),
      settings_(std::move(settings)),
      stopEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      cancellation_(std::make_shared<HttpCancellation>()) {}

InstallPipeline::~InstallPipeline() = default;

void InstallPipeline::RequestStop() {
  // The flag is set before the event and the cancellation, so a step woken by either already sees
  // StopRequested at its next check.
  state_.RequestStop();
  if (stopEvent_) ::SetEvent(stopEvent_.Get());
  cancellation_->Cancel();
}

void InstallPipeline::ThrowIfStopRequested() const {
  if (state_.StopRequested()) throw InstallStopRequested();
}

void InstallPipeline::DoInstallComponent() {
  RunInstall(*this, state_, host_);
  // RunInstall catches everything, so the record is removed after every run, whether it succeeded,
  // failed or was stopped.
  DeleteCatalogueRecord();
  // A package that was verified but never ran is not held past the run.
  heldPackages_.clear();
}

void InstallPipeline::GetNeedInstallComponentLocalInfo() {
  // Read once, so every component kind is probed against the same settings.
  const PipelineSettings settings = Settings();
  for (const ComponentKind& kind : ComponentKinds()) {
    if (!(settings.channel.*kind.wanted)) continue;
    ComponentLocalInfo& info = localInfoTable_[kind.id];

    RegKey key;
    wchar_t path[MAX_PATH] = {};
    wchar_t version[MAX_PATH] = {};
    DWORD pathLength = MAX_PATH;
    DWORD versionLength = MAX_PATH;
    // Write access is asked for too, so a key that opens only for reading counts as not installed.
    bool installed = key.Open(HKEY_LOCAL_MACHINE, kind.registryKey, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
                     key.QueryString(L"InstallPath", path, &pathLength) == ERROR_SUCCESS;
    if (installed) {
      // Every listed file must exist; one missing file marks the component as not installed.
      for (const std::wstring& file : ComponentFilePaths(path, kind)) {
        if (!PathExists(file)) installed = false;
      }
    }
    installed = installed && key.QueryString(L"Version", version, &versionLength) == ERROR_SUCCESS;
    key.Close();
    // The entry changes only when every check passes; a failed probe leaves its earlier values in
    // place.
    if (installed) {
      info.version = version;
      info.path = path;
      info.installed = true;
    }

    RUN_LOG(LogLevel::Info, log_module::kComponent) << L"get component id: " << kind.id << L" info. installed: "
                                       << (info.installed ? L"true" : L"false");
    if (info.installed) {
      RUN_LOG(LogLevel::Info, log_module::kComponent) << L"version :" << info.version << L" path: " << info.path;
    }
  }
}

void InstallPipeline::GetNeedInstallComponentItems() {
  try {
    installList_ = SelectInstallItems(Settings().channel, channelItems_, &catalogueItems_);
  } catch (const std::logic_error&) {
    // A selected item whose name would leave its folder: the catalogue is not usable for this run.
    state_.SetErrorCode(install_error::kCatalogueParse);
    // The rethrown logic_error reaches RunInstall, which marks the run stopped and keeps this code
    // instead of the common one.
    throw;
  }
}
