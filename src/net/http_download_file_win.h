#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "net/http_resume.h"
#include "net/http_text.h"
#include "util/scoped_handle_win.h"

// Where a file download's body goes: localFile + ".part" for the resource itself (renamed to localFile
// when complete, resumed when a later attempt or run finds it), or localFile straight away for an error
// page, which leaves the ".part" to a later resume.
class DownloadFile {
 public:
  explicit DownloadFile(std::wstring target) : target_(std::move(target)), part_(target_ + L".part") {}

  // A ".part" left earlier: its size is where the download goes on, its text feeds the page check.
  void Prepare();

  uint64_t PartSize() const { return partSize_; }

  // Opens the destination for a response; returns the system error or 0.
  DWORD Open(ResumeAction action);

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
  std::wstring target_;
  std::wstring part_;
  ScopedFileHandle file_;
  ResumeAction action_ = ResumeAction::StartOver;
  uint64_t partSize_ = 0;
  TruncatedHtmlScanner partScanner_;  // state after the bytes now in the part
  TruncatedHtmlScanner scanner_;      // state of the response being written
};
