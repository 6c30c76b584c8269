// Fetching the catalogue and reading it into the component tables. The catalogue is parsed from the
// answer held in memory: the temporary file that records it may be changed by any program of the user
// and is never read back.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "net/http_client.h"
#include "pipeline/catalogue.h"
#include "pipeline/install_pipeline_win.h"
#include "util/paths.h"
#include "util/scoped_handle_win.h"
#include "util/secure_files_win.h"
#include "util/text_convert.h"

namespace {

// A catalogue answer counts when it arrived, is not an error status and holds something.
bool Received(const HttpResult& result) { return result.ok && result.status < 400 && !result.body.empty(); }

void LogFailedAddress(const std::string& url, const HttpResult& result) {
  RUN_LOG(LogLevel::Error, log_module::kCatalogue) << L"download component file use " << Utf8ToWide(url)
                                           << L" failed. http code: " << result.status
                                           << L" error code: " << static_cast<unsigned>(result.error);
}

}  // namespace

void InstallPipeline::WriteCatalogueRecord() {
  const std::wstring link = FindLinkBeforeWrite(catalogueFile_);
  if (!link.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kCatalogue) << L"write " << catalogueFile_ << L" skipped: " << link
                                             << L" is a link. error code: " << static_cast<unsigned>(ERROR_CANT_ACCESS_FILE);
    return;
  }
  // The file GetTempFileName made is opened as it is (never created anew), so a link put in its place
  // is not followed.
  ScopedFileHandle out(::CreateFileW(catalogueFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD written = 0;
  if (!out || !::WriteFile(out.Get(), catalogueText_.data(), static_cast<DWORD>(catalogueText_.size()), &written,
                           nullptr) ||
      written != catalogueText_.size()) {
    RUN_LOG(LogLevel::Error, log_module::kCatalogue) << L"write component xml file " << catalogueFile_
                                             << L" failed. error code: " << ::GetLastError();
  }
}

void InstallPipeline::DeleteCatalogueRecord() {
  if (catalogueFile_.empty()) return;
  if (!::DeleteFileW(catalogueFile_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    RUN_LOG(LogLevel::Warn, log_module::kCatalogue) << L"delete " << catalogueFile_ << L" failed. error code: "
                                            << ::GetLastError();
  }
  catalogueFile_.clear();
}

std::wstring InstallPipeline::DownloadComponentXml() {
  const PipelineSettings settings = Settings();

  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH, temp);
  std::wstring folder(temp, length <= MAX_PATH ? length : 0);
  folder += L"OrvoDownload\\";
  CreateFolderIfMissing(folder);

  wchar_t file[MAX_PATH] = {};
  if (::GetTempFileNameW(folder.c_str(), L"", 0, file) == 0) {
    RUN_LOG(LogLevel::Error, log_module::kCatalogue) << L"get temp file failed. Error code: " << ::GetLastError();
    state_.SetErrorCode(install_error::kCatalogueTempFile);
    return std::wstring();
  }
  // Removed when the run ends, whether the catalogue arrives or not.
  catalogueFile_ = file;

  HttpResult result = HttpGetText(settings.catalogueUrl, L"utf-8", cancellation_);
  if (!Received(result)) {
    ThrowIfStopRequested();
    LogFailedAddress(settings.catalogueUrl, result);
    result = HttpGetText(settings.catalogueFallbackUrl, L"utf-8", cancellation_);
    if (!Received(result)) {
      ThrowIfStopRequested();
      LogFailedAddress(settings.catalogueFallbackUrl, result);
      state_.SetErrorCode(install_error::kCatalogueDownload);
      return std::wstring();
    }
  }

  catalogueText_ = std::move(result.body);
  WriteCatalogueRecord();
  RUN_LOG(LogLevel::Info, log_module::kCatalogue) << L"download component xml success. file path: " << file;
  return file;
}

bool InstallPipeline::ParseComponentXml(const std::wstring& path) {
  if (path.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"xml path is null!";
    state_.SetErrorCode(install_error::kCommon);
    return false;
  }
  bool loaded = false;
  try {
    // Only the answer this run received is ever parsed.
    loaded = path == catalogueFile_ &&
             ParseCatalogueText(catalogueText_, Settings().channel.supplyId, &catalogueItems_, &channelItems_);
  } catch (const std::logic_error&) {
    // A number that does not convert, or a name that would leave its folder: the catalogue is not usable.
    // The run stops with the conversion's own text, and the error page says the catalogue did not parse.
    state_.SetErrorCode(install_error::kCatalogueParse);
    throw;
  }
  if (!loaded) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"load component xml failed.";
    state_.SetErrorCode(install_error::kCatalogueParse);
    return false;
  }
  return true;
}

bool InstallPipeline::ParseChannelComponent(const pugi::xml_node& otherConfig) {
  ParseChannelComponents(otherConfig, Settings().channel.supplyId, &channelItems_);
  return true;
}
