// What a ".part" left by an interrupted file download belongs to. It is kept beside the part, in
// "<localFile>.part.info", and a part is continued only when its record names the same address, the same
// expected MD5 and a validator the server can check the continuation against (If-Range). Any other part
// is discarded: a package replaced on the server must not get the new file's tail appended to the old
// file's head.
//
// The record is a few lines of UTF-8 text, each "<key> <value>" ended by LF, in this order:
//
//   orvo-part 1
//   url https://host/path/Package.exe
//   md5 0123456789abcdef0123456789abcdef      (may be empty: the caller expected no particular file)
//   validator "5f3a-1c2b"                     (a strong ETag, or a Last-Modified date)
//
// Portable: no platform calls, so the parser is fuzzed natively.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct PartRecord {
  std::string url;        // UTF-8
  std::string md5;        // lower-case hex, or empty
  std::string validator;  // the value sent back in If-Range
};

// A record larger than this is not one this program wrote.
inline constexpr size_t kMaxPartRecordSize = 4096;

// Nothing unless text is exactly a record as SerializePartRecord writes it: the first line, the three
// keys once each in order, every line ended by LF, no control characters (CR included) in a value, a
// non-empty url and validator, an md5 of 32 hex digits or none, at most kMaxPartRecordSize bytes. A
// record cut short by a crash is therefore no record.
std::optional<PartRecord> ParsePartRecord(std::string_view text);

// The text of a record (md5 written in lower case). Empty when a field cannot be written in a form
// ParsePartRecord reads back; the caller then keeps no record, and the part will not be continued.
std::string SerializePartRecord(const PartRecord& record);

// Whether a part recorded as `record` may be continued for a download of url expecting md5 (letter
// case of the hex digits ignored).
bool PartRecordMatches(const PartRecord& record, std::string_view url, std::string_view md5);

// The names beside a download's target file.
std::wstring PartFilePath(const std::wstring& localFile);        // localFile + ".part"
std::wstring PartRecordFilePath(const std::wstring& localFile);  // localFile + ".part.info"
