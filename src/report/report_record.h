// The usage-event vocabulary: the 28 keys an event object may hold, and the fixed record the client
// path turns an event into (same keys, same order). Fields absent from an event keep their defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

struct ReportRecord {
  int32_t type = 0;
  int32_t result = 0;
  int32_t error = 0;
  int32_t errorEx = 0;
  int32_t step = 0;
  int32_t resultEx = 0;
  std::string resultInfo;
  std::string errorInfo;
  std::array<int64_t, 10> ireserve{};    // "ireserve0" .. "ireserve9"
  std::array<std::string, 10> strreserve;  // "strreserve0" .. "strreserve9"

  bool operator==(const ReportRecord&) const = default;
};

// Record keys in record order.
inline constexpr const char* kReportRecordKeys[28] = {
    "type",        "result",      "error",       "error_ex",    "step",        "result_ex",   "result_info",
    "error_info",  "ireserve0",   "ireserve1",   "ireserve2",   "ireserve3",   "ireserve4",   "ireserve5",
    "ireserve6",   "ireserve7",   "ireserve8",   "ireserve9",   "strreserve0", "strreserve1", "strreserve2",
    "strreserve3", "strreserve4", "strreserve5", "strreserve6", "strreserve7", "strreserve8", "strreserve9"};

// Reads every record key present in the event as its field's type; integers wrap to the field's width
// (an unsigned 2^64 - 1 reads as -1). A value of the wrong kind (text for a number or the reverse) is
// ignored rather than thrown about: events travel on reporting threads where nothing catches.
ReportRecord ReportRecordFromEvent(const nlohmann::json& event);

// What the client path sends: the record with "type" 2, the channel's common string in "strreserve0"
// and the low 32 bits of the client version in "ireserve9".
ReportRecord ClientReportRecord(const nlohmann::json& event, const std::string& commonString,
                                uint64_t clientVersion);
