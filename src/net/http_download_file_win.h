#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "net/http_resume.h"
#include "net/http_text.h"
#include "util/scoped_handle_win.h"

// Where a file download's body goes: localFile + ".part" for the resource itself (renamed to localFile
// when complete, resumed when a later attempt or run finds it), or localFile straight away for an error
// page, which leaves the ".part" to a later resume. Beside the ".part" its record (net/part_record.h)
// says which file it is the beginning of; a ".part" whose record does not match is discarded.
class DownloadFile {
 public:
  // url: the address downloaded; expectedMd5: what the whole file should digest to (may be empty).
  DownloadFile(std::wstring target, const std::wstring& url, const std::wstring& expectedMd5);

  // A ".part" left earlier, when its record matches this download: its size is where the download goes
  // on, its text feeds the page check. Any other ".part" is deleted with its record.
  void Prepare();

  // Where a request may continue the file: 0 when there is no part, or nothing the server could check a
  // continuation against.
  uint64_t PartSize() const { return validator_.empty() ? 0 : partSize_; }
  // The If-Range value for a continuation.
  const std::wstring& Validator() const { return validator_; }

  // Opens the destination for a response (headers: the response's, for a fresh part's record); returns
  // the system error or 0.
  DWORD Open(ResumeAction action, std::wstring_view headers);

  DWORD Write(const char* data, DWORD length);

  const TruncatedHtmlScanner& Scanner() const { return scanner_; }

  // The response did not complete: an error page half written is no use; a part is kept for a resume.
  void Abandon();

  // The response is complete but its content is not wanted (a cut-off page): the next try starts afresh.
  void Discard();

  void DropPart();

  // The response is complete: the body becomes localFile. An empty body leaves no file.
  DWORD Commit(uint64_t bodyLength);

 private:
  void WriteRecord(const std::wstring& validator);

  std::wstring target_;
  std::wstring part_;
  std::wstring record_;
  std::string url_;          // UTF-8, as recorded
  std::string expectedMd5_;  // UTF-8, as recorded
  std::wstring validator_;   // of the part now on disk; empty: the part cannot be continued
  ScopedFileHandle file_;
  ResumeAction action_ = ResumeAction::StartOver;
  uint64_t partSize_ = 0;
  TruncatedHtmlScanner partScanner_;  // state after the bytes now in the part
  TruncatedHtmlScanner scanner_;      // state of the response being written
};
