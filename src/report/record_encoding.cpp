/*
 * RecordWriter appends big-endian integers and length-prefixed strings, each only if it fits under
 * kRecordBufferSize; the two encoders fix the field order, and that order is the layout the
 * component reads.
 */
#include "report/record_encoding.h"

namespace KxReportMgr {

// Most significant byte first: 0x1234 at width 2 uses shifts 8 then 0 and gives the bytes 12 34.
void RecordWriter::PutBig(uint64_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
}

void RecordWriter::U16(uint16_t value) {
  if (Fits(2)) PutBig(value, 2);
}

void RecordWriter::U32(uint32_t value) {
  if (Fits(4)) PutBig(value, 4);
}

void RecordWriter::U64(uint64_t value) {
  if (Fits(8)) PutBig(value, 8);
}

void RecordWriter::String(std::string_view text) {
  // Length prefix, bytes and NUL; the fit check also keeps the length plus one within a u16.
  if (text.size() >= kRecordBufferSize || !Fits(2 + text.size() + 1)) return;
  // "ab" is written as 00 03 61 62 00, because the length counts the NUL.
  PutBig(text.size() + 1, 2);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
}

std::vector<uint8_t> EncodeHeaderRecord(const HeaderRecord& r) {
  RecordWriter w;
  w.String(r.identity);
  w.U64(r.clientVersion);
  w.U32(r.supplyId);
  w.U64(r.reserved0);
  w.U16(r.osMajor);
  w.U16(r.osMinor);
  w.U16(r.osBuild);
  w.U16(r.osBuildFlags);
  w.U16(r.processorArchitecture);
  w.U16(r.language);
  w.U64(r.browserVersion);
  w.U64(r.reserved1);
  w.U64(r.reserved2);
  w.String(r.reserved3);
  return w.Bytes();
}

std::vector<uint8_t> EncodeReportRecord(const ReportRecord& r) {
  RecordWriter w;
  // Signed fields are cast bit for bit, so -1 goes out as FF FF FF FF.
  for (const int32_t v : {r.type, r.result, r.error, r.errorEx, r.step, r.resultEx}) w.U32(static_cast<uint32_t>(v));
  w.String(r.resultInfo);
  w.String(r.errorInfo);
  for (const int64_t v : r.ireserve) w.U64(static_cast<uint64_t>(v));
  for (const auto& s : r.strreserve) w.String(s);
  return w.Bytes();
}

}  // namespace KxReportMgr
