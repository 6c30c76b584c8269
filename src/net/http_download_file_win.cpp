#include "net/http_download_file_win.h"

void DownloadFile::Prepare() {
  partSize_ = 0;
  partScanner_.Reset();
  ScopedFileHandle file(::CreateFileW(part_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.Get(), &size)) return;
  partSize_ = static_cast<uint64_t>(size.QuadPart);
  std::string chunk(64 * 1024, '\0');
  DWORD read = 0;
  while (!partScanner_.Finished() && ::ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                                                nullptr) &&
         read > 0) {
    partScanner_.Feed(std::string_view(chunk.data(), read));
  }
}

DWORD DownloadFile::Open(ResumeAction action) {
  action_ = action;
  file_.Reset();
  if (action == ResumeAction::DropPartAndRetry) return 0;
  const bool aside = action == ResumeAction::WriteAside;
  const bool append = action == ResumeAction::Append;
  file_.Reset(::CreateFileW(aside ? target_.c_str() : part_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return ::GetLastError();
  if (append) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(partSize_);
    if (!::SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_.Get())) {
      return ::GetLastError();
    }
    scanner_ = partScanner_;
  } else {
    scanner_.Reset();
    if (!aside) {
      partSize_ = 0;
      partScanner_.Reset();
    }
  }
  return 0;
}

DWORD DownloadFile::Write(const char* data, DWORD length) {
  DWORD written = 0;
  if (!::WriteFile(file_.Get(), data, length, &written, nullptr)) return ::GetLastError();
  if (written != length) return ERROR_DISK_FULL;
  scanner_.Feed(std::string_view(data, length));
  if (action_ != ResumeAction::WriteAside) {
    partSize_ += length;
    partScanner_ = scanner_;
  }
  return 0;
}

void DownloadFile::Abandon() {
  file_.Reset();
  if (action_ == ResumeAction::WriteAside) ::DeleteFileW(target_.c_str());
}

void DownloadFile::Discard() {
  file_.Reset();
  if (action_ == ResumeAction::WriteAside) {
    ::DeleteFileW(target_.c_str());
  } else {
    DropPart();
  }
}

void DownloadFile::DropPart() {
  ::DeleteFileW(part_.c_str());
  partSize_ = 0;
  partScanner_.Reset();
}

DWORD DownloadFile::Commit(uint64_t bodyLength) {
  file_.Reset();
  if (bodyLength == 0) {
    Discard();
    return 0;
  }
  if (action_ == ResumeAction::WriteAside) return 0;
  if (!::MoveFileExW(part_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    return ::GetLastError();
  }
  partSize_ = 0;
  return 0;
}
