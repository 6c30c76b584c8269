// Binary encoding of the records the program hands to the report component: the per-run header record
// and the report record. Integers are big-endian; a string is a u16 of its byte length plus one, its bytes
// and a NUL. Each record is written into a buffer of kRecordBufferSize bytes; a field that would reach the
// buffer's end is skipped and writing goes on with the next one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_record.h"

namespace KxReportMgr {

inline constexpr size_t kRecordBufferSize = 65536;

class RecordWriter {
 public:
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  void String(std::string_view text);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  bool Fits(size_t size) const { return size < kRecordBufferSize - bytes_.size(); }
  void PutBig(uint64_t value, int width);

  std::vector<uint8_t> bytes_;
};

struct HeaderRecord {
  std::string identity;  // the machine identifier as 32 lower-case hex digits
  uint64_t clientVersion = 0;
  uint32_t supplyId = 0;
  uint64_t reserved0 = 0;
  uint16_t osMajor = 0;
  uint16_t osMinor = 0;
  uint16_t osBuild = 0;
  uint16_t osBuildFlags = 0;
  uint16_t processorArchitecture = 0;
  uint16_t language = 0;
  uint64_t browserVersion = 0;
  uint64_t reserved1 = 0;
  uint64_t reserved2 = 0;
  std::string reserved3;
};

// The report record is the event vocabulary's own record.
using ReportRecord = ::ReportRecord;

std::vector<uint8_t> EncodeHeaderRecord(const HeaderRecord& record);
std::vector<uint8_t> EncodeReportRecord(const ReportRecord& record);

}  // namespace KxReportMgr
