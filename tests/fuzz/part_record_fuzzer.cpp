// The record kept beside a partial download, read back by a later run. Beyond not crashing: a record
// that is accepted holds values within its documented form, writes back to text that reads the same,
// and matches the download it names; any three values either cannot be written or read back unchanged.
//
// Input: a mode byte, then either the record's text (even mode) or url, md5 and validator separated by
// "\xFF\xFE" (odd mode).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/part_record.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

void CheckRecord(const PartRecord& record) {
  Check(!record.url.empty() && !record.validator.empty());
  Check(record.md5.empty() || record.md5.size() == 32);
  for (char c : record.md5) Check(IsLowerHex(c));
  for (const std::string* value : {&record.url, &record.md5, &record.validator}) {
    for (char c : *value) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  const std::string written = SerializePartRecord(record);
  Check(!written.empty() && written.size() <= kMaxPartRecordSize);
  const auto again = ParsePartRecord(written);
  Check(again && again->url == record.url && again->md5 == record.md5 && again->validator == record.validator);
  Check(PartRecordMatches(record, record.url, record.md5));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    if (const auto record = ParsePartRecord(text)) {
      Check(text.size() <= kMaxPartRecordSize);
      CheckRecord(*record);
    }
    return 0;
  }
  std::string fields[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? text.find("\xFF\xFE", start) : std::string_view::npos;
    fields[i] = std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  const PartRecord record{fields[0], fields[1], fields[2]};
  const std::string written = SerializePartRecord(record);
  if (written.empty()) return 0;
  const auto back = ParsePartRecord(written);
  Check(back.has_value());
  Check(back->url == record.url && back->validator == record.validator);
  Check(PartRecordMatches(*back, record.url, record.md5));
  CheckRecord(*back);
  return 0;
}
