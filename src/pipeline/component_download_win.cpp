// Fetching every package of the run into its download folder, reusing verified ones, with the MD5 check.
#include <windows.h>

#include <chrono>

#include "app/log/run_log.h"
#include "net/http_client.h"
#include "net/http_text.h"
#include "net/part_record.h"
#include "pipeline/install_pipeline_win.h"
#include "pipeline/install_rules.h"
#include "report/report_events.h"
#include "util/md5.h"
#include "util/paths.h"

namespace {

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
  for (ComponentItem& item : installList_) {
    ThrowIfStopRequested();
    if (!DownloadOne(item, tempPath)) return false;
  }
  host_.SetInstallProgress(100);
  return true;
}

bool InstallPipeline::DownloadOne(ComponentItem& item, const std::wstring& tempPath, bool wholeAgain) {
  item.downloadFolder = PackageDownloadFolder(tempPath, item);
  CreateFolderIfMissing(item.downloadFolder);
  const std::wstring localFile = item.downloadFolder + item.name;

  // A package left by an earlier run is reused when it is still the catalogue's.
  if (::GetFileAttributesW(localFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (IsFile(localFile) && Md5Matches(GetFileHexMd5(localFile), item.hash)) {
      RUN_LOG(LogLevel::Info, "Component") << item.name << L" is existed. path: " << localFile;
      item.localFile = localFile;
      return true;
    }
    DeletePackage(localFile);
  }

  // The reset of the display comes first; the samples of this package start from it.
  host_.PostToUi([this] {
    host_.OnDownloadProgress(0, 0);
    speedSamples_.Clear();
  });
  host_.Report(report_event::kDownloadStart, 0, Value(item.id), 0, 0);
  RUN_LOG(LogLevel::Info, "Component") << L"start download component name: " << item.name << L" url:[" << item.url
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
    RUN_LOG(LogLevel::Error, "Component") << L"download component: " << item.name << L" failed. error code: "
                                          << static_cast<unsigned>(result.error) << L" http status: " << result.status;
    state_.SetErrorCode(install_error::kPackageDownload);
    host_.Report(report_event::kDownloadFailed, install_error::kPackageDownload, Value(item.id), Value(result.status),
                 result.error);
    return false;
  }
  host_.Report(report_event::kDownloadDone, 0, Value(item.id), 0, 0);
  RUN_LOG(LogLevel::Info, "Component") << L"download component name:" << item.name << L" success localPath:["
                                       << localFile << L"]";
  // After the progress tasks of this package, so the mean covers all of its samples.
  host_.PostToUi([this] { RecordDownloadAverageSpeed(); });

  const std::wstring md5 = GetFileHexMd5(localFile);
  RUN_LOG(LogLevel::Info, "Component") << L"local component file " << item.name << L" md5: " << md5;
  if (!Md5Matches(md5, item.hash)) {
    // A continued download may have joined two versions of the package (the server's file changed
    // without its validator saying so): it is fetched whole once more before the step fails.
    if (request.ResumedFrom() > 0 && !wholeAgain) {
      RUN_LOG(LogLevel::Warn, "Component") << L"local component file md5 check failed after a resumed download. "
                                           << L"local md5: " << md5 << L" server md5: " << item.hash
                                           << L" download whole again";
      DeletePackage(localFile);
      return DownloadOne(item, tempPath, true);
    }
    RUN_LOG(LogLevel::Error, "Component") << L"local component file md5 check failed. local md5: " << md5
                                          << L" server md5: " << item.hash;
    state_.SetErrorCode(install_error::kPackageHash);
    host_.Report(report_event::kDownloadFailed, install_error::kPackageHash, Value(item.id), Value(result.status), 0);
    return false;
  }
  item.localFile = localFile;
  return true;
}
