// Fetching the catalogue into a temporary file and reading it into the component tables.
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
#include "util/text_convert.h"

namespace {

// A catalogue answer counts when it arrived, is not an error status and holds something.
bool Received(const HttpResult& result) { return result.ok && result.status < 400 && !result.body.empty(); }

void LogFailedAddress(const std::string& url, const HttpResult& result) {
  RUN_LOG(LogLevel::Error, log_module::kCatalogue) << L"download component file use " << Utf8ToWide(url)
                                           << L" failed. http code: " << result.status
                                           << L" error code: " << static_cast<unsigned>(result.error);
}

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > 64 * 1024 * 1024) return false;
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes->data() + done, static_cast<DWORD>(bytes->size() - done), &read, nullptr) ||
        read == 0) {
      return false;
    }
    done += read;
  }
  return true;
}

}  // namespace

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

  // A failed write leaves an empty file, which the parse then refuses.
  ScopedFileHandle out(::CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (out) {
    DWORD written = 0;
    ::WriteFile(out.Get(), result.body.data(), static_cast<DWORD>(result.body.size()), &written, nullptr);
  }
  RUN_LOG(LogLevel::Info, log_module::kCatalogue) << L"download component xml success. file path: " << file;
  return file;
}

bool InstallPipeline::ParseComponentXml(const std::wstring& path) {
  if (path.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"xml path is null!";
    state_.SetErrorCode(install_error::kCommon);
    return false;
  }
  std::string xml;
  bool loaded = false;
  try {
    loaded = ReadWholeFile(path, &xml) && ParseCatalogueText(xml, Settings().supplyId, &catalogueItems_, &channelItems_);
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
  ParseChannelComponents(otherConfig, Settings().supplyId, &channelItems_);
  return true;
}
