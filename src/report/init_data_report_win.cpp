#include "report/init_data_report_win.h"

#include <windows.h>

#include <chrono>
#include <memory>

#include "app/app_instance_win.h"
#include "app/log/run_log.h"
#include "minilib/worker_pool.h"
#include "report/data_report.h"
#include "report/report_component.h"
#include "report/report_component_loader_win.h"
#include "report/report_manager.h"
#include "report_component_digest.h"
#include "resources/resource_ids.h"
#include "util/file_ops.h"
#include "util/file_version.h"
#include "util/md5.h"
#include "util/paths.h"

namespace KxReportMgr {
namespace {

// How long the shut-down lets the HTTPS path deliver the events still queued or being sent. A report
// service that does not answer in this time is not waited for: the program holds the single-instance
// lock until it ends.
constexpr std::chrono::milliseconds kReportDeliveryBudget{2000};

bool FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

const wchar_t* EmbeddedComponentDigest() { return ORVO_REPORT_DLL_MD5; }

std::wstring ComponentFolder() { return GetLocalAppDataFolder() + L"\\Corvane\\SollumAssistant\\OrvoDownloader"; }

bool NeedsComponentWrite(const std::wstring& path, const std::wstring& acceptedDigest) {
  // Each test only runs when the ones before it passed: a missing file is not digested.
  const bool exists = FileExists(path);
  const bool versionOk = exists && IsFileVersionAtLeast(path, kComponentMinimumVersion);
  const std::wstring digest = versionOk ? GetFileHexMd5(path) : std::wstring();
  return !IsAcceptedComponentCopy(exists, versionOk, digest, acceptedDigest);
}

}  // namespace KxReportMgr

bool InitDataReport() {
  using namespace KxReportMgr;
  const std::wstring folder = ComponentFolder();
  if (!CreateFolderIfMissing(folder)) {
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, "Main") << L"create folder " << folder << L" failed. error code: " << error;
  }
  // Loaded by its full path: the module search order never gets a say.
  const std::wstring path = FullPath(folder + L"/" + kComponentFileName);
  const std::wstring acceptedDigest = EmbeddedComponentDigest();
  if (NeedsComponentWrite(path, acceptedDigest)) {
    RUN_LOG(LogLevel::Info, "Main") << L"dr.dll md5 is not equal or existed. release dr.dll to: " << path;
    if (!ExtractCustomResource(AppInstance(), IDR_REPORT_DLL, path)) {
      const DWORD error = ::GetLastError();
      RUN_LOG(LogLevel::Error, "Main") << L"release dr.dll to " << path << L" failed. error code: " << error;
    }
  }

  CReportManager& manager = CReportManager::Instance();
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
