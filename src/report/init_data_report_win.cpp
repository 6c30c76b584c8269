#include "report/init_data_report_win.h"

#include <windows.h>

#include <chrono>
#include <memory>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "minilib/worker_pool.h"
#include "report/data_report.h"
#include "report/report_component.h"
#include "report/report_component_loader_win.h"
#include "report/report_manager.h"
#include "report_component_digest.h"
#include "util/file_ops.h"
#include "util/file_version.h"
#include "util/md5_file_win.h"
#include "util/paths.h"
#include "util/secure_files_win.h"

namespace KxReportMgr {
namespace {

// How long the shut-down lets the HTTPS path deliver the events still queued or being sent. A report
// service that does not answer in this time is not waited for: the program holds the single-instance
// lock until it ends.
constexpr std::chrono::milliseconds kReportDeliveryBudget{2000};

}  // namespace

const wchar_t* EmbeddedComponentDigest() { return ORVO_REPORT_DLL_MD5; }

std::wstring ComponentFolder() { return GetLocalAppDataFolder() + L"\\Corvane\\SollumAssistant\\OrvoDownloader"; }

bool NeedsComponentWrite(const std::wstring& path, const std::wstring& acceptedDigest) {
  // Each test only runs when the ones before it passed: a missing file is not digested.
  const bool exists = IsFile(path);
  const bool versionOk = exists && IsFileVersionAtLeast(path, kComponentMinimumVersion);
  DigestFailure failure;
  const std::wstring digest = versionOk ? GetFileHexMd5(path, &failure) : std::wstring();
  if (versionOk && digest.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << failure.step << L" failed. error code: " << failure.error;
  }
  return !IsAcceptedComponentCopy(exists, versionOk, digest, acceptedDigest);
}

}  // namespace KxReportMgr

bool InitDataReport(const ReportSetup& setup) {
  using namespace KxReportMgr;
  DataReport::Instance().SetReportUrl(setup.reportUrl);
  const std::wstring folder = ComponentFolder();
  // The folder is the user's; a link on the way would make the write below an administrator's write
  // wherever it points. The component is then not written (an existing copy is still checked on load).
  const std::wstring link = FindLinkBeforeWrite(folder + L"\\" + kComponentFileName);
  if (!link.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"write dr.dll skipped: " << link << L" is a link. error code: "
                                     << static_cast<unsigned long>(ERROR_CANT_ACCESS_FILE);
  } else if (!CreateFolderIfMissing(folder)) {
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"create folder " << folder << L" failed. error code: " << error;
  }
  // Loaded by its full path: the module search order never gets a say.
  const std::wstring path = FullPath(folder + L"/" + kComponentFileName);
  const std::wstring acceptedDigest = EmbeddedComponentDigest();
  if (link.empty() && NeedsComponentWrite(path, acceptedDigest)) {
    RUN_LOG(LogLevel::Info, log_module::kMain) << L"dr.dll md5 is not equal or existed. release dr.dll to: " << path;
    if (!ExtractCustomResource(setup.component, path)) {
      const DWORD error = ::GetLastError();
      RUN_LOG(LogLevel::Error, log_module::kMain) << L"release dr.dll to " << path << L" failed. error code: " << error;
    }
  }

  CReportManager& manager = CReportManager::Instance();
  manager.SetServer(setup.componentHost, setup.componentPort);
  manager.SetComponentLoader(std::make_unique<HeldFileComponentLoader>(acceptedDigest));
  const bool ready = manager.Init(path);
  if (ready) {
    DataReport::Instance().UseClientPath([&manager](const ReportRecord& record) { return manager.Report(record); });
  } else {
    DataReport::Instance().UseHttpPath();
  }
  return ready;
}

void ShutDownDataReport() {
  minilib::WorkerPool& pool = minilib::WorkerPool::Instance();
  // The last events of a run (the window's, raised just before) are still queued at this point.
  pool.WaitIdle(KxReportMgr::kReportDeliveryBudget);
  // Stopping waits for the sends under way, which a silent service would hold for minutes.
  DataReport::Instance().CancelReportsInFlight();
  pool.Stop();
  KxReportMgr::CReportManager::Instance().UnInit();
}
