/*
 * Turns a JSON usage event into a fixed ReportRecord, key by key, taking each value only when it
 * has the kind its field needs. ReadInteger and ReadText do the lookups and leave a field at its
 * default when its key is missing or holds the wrong kind. ClientReportRecord builds on
 * ReportRecordFromEvent and then overwrites three fields for the client path.
 */
#include "report/report_record.h"

#include <nlohmann/json.hpp>

namespace {

template <class Integer>
void ReadInteger(const nlohmann::json& event, const char* key, Integer& field) {
  const auto it = event.find(key);
  if (it == event.end()) return;
  // Checked first because nlohmann's is_number_integer is also true for unsigned values;
  // floating-point and non-numeric values match neither branch and are skipped.
  if (it->is_number_unsigned()) {
    field = static_cast<Integer>(it->get<uint64_t>());
  } else if (it->is_number_integer()) {
    field = static_cast<Integer>(it->get<int64_t>());
  }
}

void ReadText(const nlohmann::json& event, const char* key, std::string& field) {
  const auto it = event.find(key);
  if (it != event.end() && it->is_string()) field = it->get<std::string>();
}

}  // namespace

ReportRecord ReportRecordFromEvent(const nlohmann::json& event) {
  ReportRecord record;
  if (!event.is_object()) return record;
  ReadInteger(event, "type", record.type);
  ReadInteger(event, "result", record.result);
  ReadInteger(event, "error", record.error);
  ReadInteger(event, "error_ex", record.errorEx);
  ReadInteger(event, "step", record.step);
  ReadInteger(event, "result_ex", record.resultEx);
  ReadText(event, "result_info", record.resultInfo);
  ReadText(event, "error_info", record.errorInfo);
  // kReportRecordKeys holds the ten "ireserve" keys at positions 8 to 17 and the ten "strreserve"
  // keys at 18 to 27, so i = 3 reads "ireserve3" and "strreserve3".
  for (int i = 0; i < 10; ++i) {
    ReadInteger(event, kReportRecordKeys[8 + i], record.ireserve[i]);
    ReadText(event, kReportRecordKeys[18 + i], record.strreserve[i]);
  }
  return record;
}

ReportRecord ClientReportRecord(const nlohmann::json& event, const std::string& commonString,
                                uint64_t clientVersion) {
  ReportRecord record = ReportRecordFromEvent(event);
  record.type = 2;
  record.strreserve[0] = commonString;
  // Only the low 32 bits survive: a client version of 0x100000005 is stored as 5.
  record.ireserve[9] = static_cast<int64_t>(clientVersion & 0xFFFFFFFFu);
  return record;
}
