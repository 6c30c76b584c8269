// Resuming a file download: what to do with a ".part" left by an earlier attempt or run, given the
// server's answer to a Range request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ContentRange {
  uint64_t first = 0;
  uint64_t last = 0;               // inclusive
  std::optional<uint64_t> total;   // nothing for "*"
};

// "bytes 100-199/1000" or "bytes 100-199/*". Nothing for any other form (including "bytes */1000").
std::optional<ContentRange> ParseContentRange(std::wstring_view value);

// The Range header that asks for everything from `offset` on, CR LF terminated.
std::wstring RangeHeaderFrom(uint64_t offset);

// What a later request can send in If-Range so that the server continues a part only when its file is
// still the one the part came from: the response's ETag when it is a strong one, otherwise (no ETag at
// all) its Last-Modified date. Empty when there is neither, the ETag is weak or either is malformed:
// such a part cannot be continued safely.
std::wstring ResumeValidator(std::wstring_view headers);

// "If-Range: <validator>\r\n".
std::wstring IfRangeHeader(std::wstring_view validator);

enum class ResumeAction {
  Append,             // 206 for exactly the bytes asked: append to the ".part"
  StartOver,          // a full success response: the ".part" is rewritten from its first byte
  DropPartAndRetry,   // the part cannot be continued (416, a mismatched 206): delete it, ask again for all
  WriteAside,         // an error response: its body goes to the target file, the ".part" stays for later
};

struct ResumeDecision {
  ResumeAction action = ResumeAction::StartOver;
  uint64_t total = 0;  // the whole resource's length, 0 when unknown
};

// requestedFrom: the offset a Range header asked for, 0 when none was sent. contentLength: the
// response's own body length, if announced. validator: what If-Range carried; a 206 that names another
// ETag or date (a server that ignored If-Range) is not appended.
ResumeDecision DecideResume(uint64_t requestedFrom, int32_t status, std::wstring_view headers,
                            std::optional<uint64_t> contentLength, std::wstring_view validator = {});
