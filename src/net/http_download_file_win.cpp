/*
 * Manages where a file download's body goes: a ".part" file with a record beside it naming the
 * URL, expected MD5 and validator, or the final target directly. Prepare runs first: it keeps a
 * part whose record matches and replays its bytes through partScanner_, or it deletes the part.
 * For each response, Open chooses to append to the part, start a fresh part or write aside to the
 * target. Write streams the blocks and keeps partSize_ and partScanner_ in step with the part.
 * Commit, Abandon or Discard then end the response.
 */
#include "net/http_download_file_win.h"

#include <optional>

#include "net/part_record.h"
#include "util/text_convert.h"

namespace {

// The record's text, or nothing when it is missing, unreadable or larger than any record written.
std::optional<std::string> ReadRecordText(const std::wstring& path) {
  // The size is checked before reading, so a file larger than kMaxPartRecordSize is rejected
  // before any buffer is allocated for it.
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > static_cast<LONGLONG>(kMaxPartRecordSize)) {
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty record file yields an empty string, and ParsePartRecord decides what that means.
  if (!text.empty() && (!::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
                        read != text.size())) {
    return std::nullopt;
  }
  return text;
}

}  // namespace

DownloadFile::DownloadFile(std::wstring target, const std::wstring& url, const std::wstring& expectedMd5)
    : target_(std::move(target)),
      part_(PartFilePath(target_)),
      record_(PartRecordFilePath(target_)),
      url_(WideToUtf8(url)),
      expectedMd5_(WideToUtf8(expectedMd5)) {}

void DownloadFile::Prepare() {
  partSize_ = 0;
  partScanner_.Reset();
  validator_.clear();
  // State is reset before anything is opened, so a missing or unreadable part leaves nothing to
  // continue from.
  ScopedFileHandle file(::CreateFileW(part_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // Without a readable part, any record left beside it is stale and is deleted.
  if (!file || !::GetFileSizeEx(file.Get(), &size)) {
    ::DeleteFileW(record_.c_str());
    return;
  }
  const std::optional<std::string> text = ReadRecordText(record_);
  const std::optional<PartRecord> record = text ? ParsePartRecord(*text) : std::nullopt;
  // An empty part, an unparsable record, or a record for another URL or digest drops both files.
  if (size.QuadPart == 0 || !record || !PartRecordMatches(*record, url_, expectedMd5_)) {
    // The beginning of another file (or of nobody knows which): continuing it would join two files.
    file.Reset();
    DropPart();
    return;
  }
  validator_ = Utf8ToWide(record->validator);
  partSize_ = static_cast<uint64_t>(size.QuadPart);
  std::string chunk(64 * 1024, '\0');
  DWORD read = 0;
  // Replaying the part's bytes lets a resumed response check the whole file for a cut-off page.
  // Reading stops once the scanner is finished, at end of file, or on a read error.
  while (!partScanner_.Finished() && ::ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                                                nullptr) &&
         read > 0) {
    partScanner_.Feed(std::string_view(chunk.data(), read));
  }
}

DWORD DownloadFile::Open(ResumeAction action, std::wstring_view headers) {
  action_ = action;
  file_.Reset();
  // DropPartAndRetry opens nothing, because the caller has already dropped the part.
  if (action == ResumeAction::DropPartAndRetry) return 0;
  const bool aside = action == ResumeAction::WriteAside;
  const bool append = action == ResumeAction::Append;
  // A part started afresh must never be found beside the old part's record, even after a crash.
  if (!aside && !append) {
    ::DeleteFileW(record_.c_str());
    validator_.clear();
  }
  // Append reopens the existing part with OPEN_ALWAYS; every other action truncates its file with
  // CREATE_ALWAYS.
  file_.Reset(::CreateFileW(aside ? target_.c_str() : part_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return ::GetLastError();
  if (append) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(partSize_);
    // Cutting the file at partSize_ drops any bytes beyond the last counted size, so the appended
    // range starts exactly at the requested offset.
    if (!::SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_.Get())) {
      return ::GetLastError();
    }
    // The response's scanner continues from where the part's bytes left it.
    scanner_ = partScanner_;
  } else {
    scanner_.Reset();
    if (!aside) {
      partSize_ = 0;
      partScanner_.Reset();
      // A fresh part gets its record before any body bytes arrive, so a part interrupted
      // mid-download can still be verified and resumed.
      WriteRecord(ResumeValidator(headers));
    }
  }
  return 0;
}

void DownloadFile::WriteRecord(const std::wstring& validator) {
  // Without a validator, or when the record cannot be written, the part is simply not continued.
  const std::string text = SerializePartRecord(PartRecord{url_, expectedMd5_, WideToUtf8(validator)});
  // An empty serialization writes no record, and validator_ stays empty, so PartSize reports 0.
  if (text.empty()) return;
  ScopedFileHandle file(::CreateFileW(record_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file || !::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    file.Reset();
    ::DeleteFileW(record_.c_str());
    return;
  }
  // validator_ is set only once the record is on disk, so PartSize is nonzero only for parts a
  // later run can also verify.
  validator_ = validator;
}

DWORD DownloadFile::Write(const char* data, DWORD length) {
  DWORD written = 0;
  if (!::WriteFile(file_.Get(), data, length, &written, nullptr)) return ::GetLastError();
  // A short write is reported as a full disk, and those bytes are neither counted nor scanned.
  if (written != length) return ERROR_DISK_FULL;
  scanner_.Feed(std::string_view(data, length));
  // Write-aside bytes go to the target, so the part's size and scanner stay as they were.
  if (action_ != ResumeAction::WriteAside) {
    partSize_ += length;
    partScanner_ = scanner_;
  }
  return 0;
}

void DownloadFile::Abandon() {
  file_.Reset();
  // A part stays on disk for a later resume; only a half-written target is deleted.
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
  ::DeleteFileW(record_.c_str());
  partSize_ = 0;
  partScanner_.Reset();
  validator_.clear();
}

DWORD DownloadFile::Commit(uint64_t bodyLength) {
  file_.Reset();
  // With an empty body no file is left: Discard deletes the target, or the part and its record.
  if (bodyLength == 0) {
    Discard();
    return 0;
  }
  // Write-aside content is already at the target.
  if (action_ == ResumeAction::WriteAside) return 0;
  // MOVEFILE_COPY_ALLOWED lets the move cross volumes. The record is deleted only after the part
  // has become the target.
  if (!::MoveFileExW(part_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    return ::GetLastError();
  }
  ::DeleteFileW(record_.c_str());
  partSize_ = 0;
  validator_.clear();
  return 0;
}
