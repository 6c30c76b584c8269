#include "pipeline/package_run_win.h"

#include <windows.h>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/file_ops.h"
#include "util/paths.h"
#include "util/secure_files_win.h"

bool PackageRun::Prepare(const std::wstring& parent, const std::wstring& cacheFile, const std::wstring& name,
                         ScopedFileHandle* held) {
  cacheFile_ = cacheFile;
  name_ = name;
  folder_ = CreateFreshRunFolder(parent, &folderHandle_);
  if (folder_.empty()) return false;
  package_ = std::move(*held);
  // Protected before it moves: what the file's old DACL or owner allowed would otherwise go with it.
  if (!package_ || !ProtectHeldFile(package_.Get())) return false;
  if (!MoveHeldFile(package_.Get(), Package())) return false;
  moved_ = true;
  return true;
}

bool PackageRun::HoldForStart() {
  // The package may open its own file to unpack it, sharing reading only: a handle with delete access
  // would refuse it. The new hold shares deletion with the old one until that one is closed.
  ScopedFileHandle reading(::CreateFileW(Package().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!reading) return false;
  package_ = std::move(reading);
  return true;
}

PackageRun::~PackageRun() {
  if (moved_) {
    // Taken before the run's hold is let go, so the package is not left unheld in between.
    ScopedFileHandle back = OpenFileToHold(Package());
    package_.Reset();
    if (!back || !MoveHeldFile(back.Get(), cacheFile_)) {
      RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"move " << Package() << L" back to " << cacheFile_
                                           << L" failed. error code: " << ::GetLastError();
    }
  }
  package_.Reset();
  folderHandle_.Reset();
  if (folder_.empty()) return;
  // A process that just ended may still be letting go of the folder it ran in.
  bool deleted = DeleteFolderTree(folder_, nullptr, false);
  for (int attempt = 0; !deleted && waitForFolder_ && attempt < 20; ++attempt) {
    ::Sleep(50);
    deleted = DeleteFolderTree(folder_, nullptr, false) || !PathExists(folder_);
  }
  if (!deleted) {
    RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"delete " << folder_ << L" failed. error code: " << ::GetLastError();
  }
}
