// Fetching every package of the run into its download folder, reusing verified ones, with the MD5 check.
#include <windows.h>

#include <chrono>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "net/http_client.h"
#include "net/http_text.h"
#include "net/part_record.h"
#include "pipeline/install_pipeline_win.h"
#include "pipeline/install_rules.h"
#include "report/report_events.h"
#include "util/md5_file_win.h"
#include "util/paths.h"
#include "util/secure_files_win.h"

namespace {

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The digest of a held package; a file that cannot be read has none, and says why in the log.
std::wstring HeldFileMd5(HANDLE file, const std::wstring& path) {
  DigestFailure failure;
  const std::wstring digest = GetHandleHexMd5(file, path, &failure);
  if (digest.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << failure.step << L" failed. error code: " << failure.error;
  }
  return digest;
}

uint64_t Value(int32_t number) { return static_cast<uint64_t>(static_cast<int64_t>(number)); }

// A package that is not the catalogue's goes with whatever an interrupted download of it left.
void DeletePackage(const std::wstring& localFile) {
  ::DeleteFileW(localFile.c_str());
  ::DeleteFileW(PartFilePath(localFile).c_str());
  ::DeleteFileW(PartRecordFilePath(localFile).c_str());
}

}  // namespace

void InstallPipeline::PostProgress(double percent, uint32_t sample) {
  host_.PostToUi([host = &host_, percent, sample] { host->OnDownloadProgress(percent, sample); });
}

bool InstallPipeline::DownloadComponent() {
  const std::wstring tempPath = Settings().tempPath;
  heldPackages_.clear();
  heldPackages_.resize(installList_.size());
  for (size_t i = 0; i < installList_.size(); ++i) {
    ThrowIfStopRequested();
    if (!DownloadOne(installList_[i], tempPath, &heldPackages_[i])) return false;
  }
  host_.SetInstallProgress(100);
  return true;
}

bool InstallPipeline::DownloadOne(ComponentItem& item, const std::wstring& tempPath, ScopedFileHandle* held,
                                  bool wholeAgain) {
  item.downloadFolder = PackageDownloadFolder(tempPath, item);
  CreateProtectedFolderIfMissing(item.downloadFolder);
  const std::wstring localFile = item.downloadFolder + item.name;

  // A package is hashed through the handle that then holds it until it runs: nobody can write, rename
  // or delete it between the check and the start. A package left by an earlier run is reused when it
  // is still the catalogue's.
  if (PathExists(localFile)) {
    ScopedFileHandle cached = OpenFileToHold(localFile);
    if (cached && Md5Matches(HeldFileMd5(cached.Get(), localFile), item.hash)) {
      RUN_LOG(LogLevel::Info, log_module::kComponent) << item.name << L" is existed. path: " << localFile;
      item.localFile = localFile;
      *held = std::move(cached);
      return true;
    }
    cached.Reset();
    DeletePackage(localFile);
  }

  // The reset of the display comes first; the samples of this package start from it.
  host_.PostToUi([this] {
    host_.OnDownloadProgress(0, 0);
    speedSamples_.Clear();
  });
  host_.Report(report_event::kDownloadStart, 0, Value(item.id), 0, 0);
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"start download component name: " << item.name << L" url:[" << item.url
                                       << L"] localPath:[" << localFile << L"]";

  // Each progress report carries the speed measured since the previous one.
  SpeedMeter meter;
  HttpRequest request(item.url, [this, &meter, &request](double percent) {
    PostProgress(percent, meter.Sample(request.BodyLength(), NowMs()));
    return true;
  });
  request.SetResponseFile(localFile);
  request.SetExpectedMd5(item.hash);
  request.SetCancellation(cancellation_);
  const bool received = request.Send(L"GET");
  HttpResult result;
  result.status = received ? ParseStatusCode(request.StatusText()) : 0;
  // An empty body leaves no file behind, and is no download.
  result.ok = received && request.BodyLength() > 0;
  result.error = request.LastError();

  if (!result.ok) {
    ThrowIfStopRequested();
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"download component: " << item.name << L" failed. error code: "
                                          << static_cast<unsigned>(result.error) << L" http status: " << result.status;
    state_.SetErrorCode(install_error::kPackageDownload);
    host_.Report(report_event::kDownloadFailed, install_error::kPackageDownload, Value(item.id), Value(result.status),
                 result.error);
    return false;
  }
  host_.Report(report_event::kDownloadDone, 0, Value(item.id), 0, 0);
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"download component name:" << item.name << L" success localPath:["
                                       << localFile << L"]";
  // After the progress tasks of this package, so the mean covers all of its samples.
  host_.PostToUi([this] { RecordDownloadAverageSpeed(); });

  ScopedFileHandle downloaded = OpenFileToHold(localFile);
  std::wstring md5;
  if (downloaded) {
    md5 = HeldFileMd5(downloaded.Get(), localFile);
  } else {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"open " << localFile << L" failed. error code: " << ::GetLastError();
  }
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"local component file " << item.name << L" md5: " << md5;
  if (!Md5Matches(md5, item.hash)) {
    // A continued download may have joined two versions of the package (the server's file changed
    // without its validator saying so): it is fetched whole once more before the step fails.
    if (request.ResumedFrom() > 0 && !wholeAgain) {
      RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"local component file md5 check failed after a resumed download. "
                                           << L"local md5: " << md5 << L" server md5: " << item.hash
                                           << L" download whole again";
      downloaded.Reset();
      DeletePackage(localFile);
      return DownloadOne(item, tempPath, held, true);
    }
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"local component file md5 check failed. local md5: " << md5
                                          << L" server md5: " << item.hash;
    state_.SetErrorCode(install_error::kPackageHash);
    host_.Report(report_event::kDownloadFailed, install_error::kPackageHash, Value(item.id), Value(result.status), 0);
    return false;
  }
  item.localFile = localFile;
  *held = std::move(downloaded);
  return true;
}
