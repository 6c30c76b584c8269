/*
 * Reads and writes the small text record kept beside a download's part file. ParsePartRecord
 * accepts only the exact layout that SerializePartRecord produces; both use the same line order,
 * control-character test and MD5 check. Stored MD5 text ends up in lower case, so
 * PartRecordMatches can compare it with a lowered argument.
 */
#include "net/part_record.h"

#include <array>
#include <cstdint>

#include "util/ascii_text.h"

namespace {

constexpr std::string_view kFirstLine = "orvo-part 1";
constexpr std::array<std::string_view, 3> kKeys = {"url", "md5", "validator"};

bool HasControlChar(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Accepts exactly 32 hex digits, in either case.
bool IsMd5Text(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    const char lower = AsciiLower(c);
    if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) return false;
  }
  return true;
}

// Only for a text IsMd5Text accepts.
std::string LowerMd5(std::string_view text) { return AsciiLowered(text); }

// The next LF-ended line of text (without its LF), advancing text; nothing when no LF is left.
std::optional<std::string_view> TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line;
}

}  // namespace

std::optional<PartRecord> ParsePartRecord(std::string_view text) {
  // The size limit is checked before any parsing.
  if (text.size() > kMaxPartRecordSize) return std::nullopt;
  const auto first = TakeLine(text);
  if (!first || *first != kFirstLine) return std::nullopt;
  std::array<std::string, kKeys.size()> values;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    const auto line = TakeLine(text);
    const std::string_view key = kKeys[i];
    // Each line must be its key, a single space, then the value. A bare key is rejected, while
    // "md5 " gives an empty value, which is allowed only for md5.
    if (!line || line->size() <= key.size() || line->substr(0, key.size()) != key || (*line)[key.size()] != ' ') {
      return std::nullopt;
    }
    const std::string_view value = line->substr(key.size() + 1);
    // CR counts as a control character, so a record rewritten with CR LF endings is refused.
    if (HasControlChar(value)) return std::nullopt;
    values[i] = std::string(value);
  }
  // Anything after the third line, even an empty line, voids the record; a missing final LF has
  // already failed in TakeLine.
  if (!text.empty()) return std::nullopt;
  PartRecord record{values[0], values[1], values[2]};
  if (record.url.empty() || record.validator.empty()) return std::nullopt;
  if (!record.md5.empty()) {
    if (!IsMd5Text(record.md5)) return std::nullopt;
    record.md5 = LowerMd5(record.md5);
  }
  return record;
}

std::string SerializePartRecord(const PartRecord& record) {
  if (record.url.empty() || record.validator.empty() || HasControlChar(record.url) ||
      HasControlChar(record.validator) || (!record.md5.empty() && !IsMd5Text(record.md5))) {
    return {};
  }
  std::string text;
  text.append(kFirstLine).append("\n");
  text.append("url ").append(record.url).append("\n");
  // An empty md5 is written as "md5 " followed by LF, which the parser reads back as empty.
  text.append("md5 ").append(LowerMd5(record.md5)).append("\n");
  text.append("validator ").append(record.validator).append("\n");
  // Keeps the output within the limit the parser enforces, so a long url yields no record instead
  // of an unreadable one.
  if (text.size() > kMaxPartRecordSize) return {};
  return text;
}

bool PartRecordMatches(const PartRecord& record, std::string_view url, std::string_view md5) {
  if (record.validator.empty() || record.url != url) return false;
  // A download expecting no particular file matches only a record that also recorded none.
  if (md5.empty()) return record.md5.empty();
  // record.md5 is compared with the lowered argument, which relies on records holding lower-case
  // hex as ParsePartRecord leaves them.
  return IsMd5Text(md5) && record.md5 == LowerMd5(md5);
}

std::wstring PartFilePath(const std::wstring& localFile) { return localFile + L".part"; }

std::wstring PartRecordFilePath(const std::wstring& localFile) { return localFile + L".part.info"; }
