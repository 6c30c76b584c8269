// Installing the verified packages: the component's "InstallPath", the package run, then its installer.
#include <windows.h>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "pipeline/install_pipeline_win.h"
#include "pipeline/install_rules.h"
#include "pipeline/package_run_win.h"
#include "report/report_events.h"
#include "util/file_ops.h"
#include "util/paths.h"
#include "util/reg_key.h"
#include "util/run_program.h"
#include "util/secure_files_win.h"

namespace {

uint64_t Value(int32_t number) { return static_cast<uint64_t>(static_cast<int64_t>(number)); }

// The package and its installer run with their run folder as their current directory. The folder is
// given back on every path, so that a failed install does not keep the process inside it.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::wstring& folder) {
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, previous_);
    saved_ = length > 0 && length < MAX_PATH;
    ::SetCurrentDirectoryW(folder.c_str());
  }
  ~CurrentDirectoryScope() {
    if (saved_) ::SetCurrentDirectoryW(previous_);
  }
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  wchar_t previous_[MAX_PATH] = {};
  bool saved_ = false;
};

// Opens or creates the component's key. A key below a volatile parent cannot be created: the product
// key is repaired and the key created once more, so that the component is still recorded.
LONG CreateComponentKey(const std::wstring& path, RegKey* key) {
  // An empty path would name HKEY_LOCAL_MACHINE itself.
  if (path.empty()) return ERROR_BAD_PATHNAME;
  LONG result = key->Create(HKEY_LOCAL_MACHINE, path.c_str());
  if (result == ERROR_CHILD_MUST_BE_VOLATILE) {
    RepairVolatileProductKey();
    result = key->Create(HKEY_LOCAL_MACHINE, path.c_str());
  }
  return result;
}

// The folder that receives the run folders: the one holding the download cache, on the same volume, so
// the packages move in and out without being copied.
std::wstring RunFolderParent(const std::wstring& tempPath) {
  std::wstring cache = tempPath;
  while (cache.size() > 3 && (cache.back() == L'\\' || cache.back() == L'/')) cache.pop_back();
  const size_t slash = cache.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash < 2 || cache.size() <= 3) return tempPath;
  return cache.substr(0, slash + 1);
}

}  // namespace

bool InstallPipeline::InstallComponent() {
  const PipelineSettings settings = Settings();
  {
    RegKey productKey;
    const LONG result = productKey.Create(HKEY_LOCAL_MACHINE, kProductKeyPath);
    if (result != ERROR_SUCCESS) {
      RUN_LOG(LogLevel::Error, log_module::kComponent) << L"create " << kProductKeyPath << L" reg path failed. error code: "
                                            << result;
      state_.SetErrorCode(install_error::kRegistry);
    }
  }

  int32_t currentId = -1;
  heldPackages_.resize(installList_.size());
  for (size_t i = 0; i < installList_.size(); ++i) {
    ThrowIfStopRequested();
    currentId = installList_[i].id;
    if (!InstallOne(installList_[i], settings, &heldPackages_[i])) break;
  }

  if (state_.errorCode() != install_error::kNone) {
    host_.Report(report_event::kInstallFailed, Value(state_.errorCode()), Value(currentId), 0, 0);
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"component install failed.";
    return false;
  }
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"component install success";
  return true;
}

bool InstallPipeline::InstallOne(const ComponentItem& item, const PipelineSettings& settings, ScopedFileHandle* held) {
  host_.Report(report_event::kInstallStart, 0, Value(item.id), 0, 0);
  const LaunchParams& channel = settings.channel;
  const std::wstring switches =
      InstallerSwitchText(item.id, channel.pkgName, channel.silentMode, channel.createMarketIcon);

  RegKey key;
  const LONG created = CreateComponentKey(item.writePathToRegKey, &key);
  if (created != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"create " << item.writePathToRegKey << L" reg path failed. error code: "
                                          << created;
    state_.SetErrorCode(install_error::kRegistry);
    return false;
  }
  const std::wstring installFolder = ComponentInstallFolder(settings.installPath, item);
  key.SetString(L"InstallPath", installFolder.c_str());
  localInfoTable_[item.id].path = installFolder;
  CreateProtectedFolderIfMissing(installFolder);

  // A "Setup\" left in the cache by an earlier version goes first; the package no longer unpacks there.
  const std::wstring setupFolder = SetupFolder(item.downloadFolder);
  if (PathExists(setupFolder) && !DeleteFolderTree(setupFolder, nullptr, false)) {
    RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"delete " << setupFolder << L" failed. error code: " << ::GetLastError();
    state_.SetErrorCode(install_error::kSetupFolder);
    return false;
  }

  // Declared before the directory scope: the run folder can only go once the process has left it.
  PackageRun run;
  if (!run.Prepare(RunFolderParent(settings.tempPath), item.localFile, item.name, held) || !run.HoldForStart()) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"prepare run folder for " << item.localFile << L" failed. error code: "
                                          << ::GetLastError();
    state_.SetErrorCode(install_error::kSetupFolder);
    return false;
  }
  CurrentDirectoryScope directory(run.Folder());

  // A package that cannot be started reads as exit code 0; its missing installer stops the step next.
  uint32_t exitCode = 0;
  ProgramWait wait = RunProgramUntilStopped(run.Package(), L"", true, stopEvent_.Get(), &exitCode);
  if (wait == ProgramWait::kStopped) {
    run.StopWaitingForFolder();
    throw InstallStopRequested();
  }
  if (wait == ProgramWait::kNotStarted) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"start " << run.Package() << L" failed. error code: " << ::GetLastError();
  }
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"install component " << item.name << L" Result[" << exitCode << L"]";
  if (!PackageSucceeded(exitCode)) {
    state_.SetErrorCode(install_error::kPackageExit);
    return false;
  }

  const std::wstring installer = InstallerPath(run.Folder());
  if (!PathExists(installer)) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << installer << L" don't exist!";
    state_.SetErrorCode(install_error::kInstallerMissing);
    return false;
  }
  // Held from here until it has run, shared for reading only: its image can be mapped, not replaced.
  ScopedFileHandle heldInstaller(::CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!heldInstaller) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"open " << installer << L" failed. error code: " << ::GetLastError();
    state_.SetErrorCode(install_error::kInstallerExit);
    return false;
  }

  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"install component params: " << switches;
  exitCode = 0;
  wait = RunProgramUntilStopped(installer, switches, true, stopEvent_.Get(), &exitCode);
  if (wait == ProgramWait::kStopped) {
    run.StopWaitingForFolder();
    throw InstallStopRequested();
  }
  if (wait == ProgramWait::kNotStarted) {
    // An installer that never ran has installed nothing.
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"start " << installer << L" failed. error code: " << ::GetLastError();
    state_.SetErrorCode(install_error::kInstallerExit);
    return false;
  }
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"install component " << item.name << L" installer [Stager] Result["
                                       << exitCode << L"]";
  if (!InstallerSucceeded(exitCode)) {
    state_.SetErrorCode(install_error::kInstallerExit);
    return false;
  }

  key.Close();
  localInfoTable_[item.id].installed = true;
  host_.Report(report_event::kInstallDone, 0, Value(item.id), 0, 0);
  return true;
}
