#include "report/record_encoding.h"

#include <gtest/gtest.h>

namespace KxReportMgr {
namespace {

TEST(RecordEncodingTest, HeaderRecordIsBigEndianWithCountedNulTerminatedStrings) {
  HeaderRecord r;
  r.identity = "ab";
  r.clientVersion = 0x0102030405060708ull;
  r.supplyId = 0x0A0B0C0D;
  r.osMajor = 6;
  r.osMinor = 1;
  r.osBuild = 7601;
  r.osBuildFlags = 0xF000;
  r.processorArchitecture = 9;
  r.language = 0x0409;
  r.browserVersion = (uint64_t{11} << 48) | 1;
  const std::vector<uint8_t> expected{
      0x00, 0x03, 'a', 'b', 0x00,                      // identity: length + 1, bytes, NUL
      1, 2, 3, 4, 5, 6, 7, 8,                          // client version
      0x0A, 0x0B, 0x0C, 0x0D,                          // supply id
      0, 0, 0, 0, 0, 0, 0, 0,                          // reserved
      0x00, 0x06, 0x00, 0x01, 0x1D, 0xB1, 0xF0, 0x00,  // OS major, minor, build, flags
      0x00, 0x09, 0x04, 0x09,                          // architecture, language
      0x00, 0x0B, 0, 0, 0, 0, 0, 0x01,                 // browser version
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // two reserved u64
      0x00, 0x01, 0x00,                                // an empty string
  };
  EXPECT_EQ(EncodeHeaderRecord(r), expected);
}

TEST(RecordEncodingTest, ReportRecordFieldOrderAndSignedValues) {
  ReportRecord r;
  r.type = 2;
  r.step = 100;
  r.ireserve[1] = -1;
  r.ireserve[9] = 0x12345678;
  r.strreserve[0] = "src";
  const auto bytes = EncodeReportRecord(r);
  ASSERT_EQ(bytes.size(), 6 * 4 + 2 * 3 + 10 * 8 + 6 + 9 * 3);
  EXPECT_EQ(bytes[3], 2);
  EXPECT_EQ(bytes[19], 100);
  const size_t ireserve1 = 24 + 6 + 8;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + ireserve1, bytes.begin() + ireserve1 + 8), std::vector<uint8_t>(8, 0xFF));
  const size_t ireserve9 = 24 + 6 + 72;
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + ireserve9, bytes.begin() + ireserve9 + 8),
            (std::vector<uint8_t>{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 110, bytes.begin() + 116),
            (std::vector<uint8_t>{0x00, 0x04, 's', 'r', 'c', 0x00}));
}

TEST(RecordEncodingTest, FieldThatWouldReachTheBufferEndIsSkippedAndWritingGoesOn) {
  ReportRecord r;
  r.resultInfo = std::string(kRecordBufferSize - 24 - 3, 'x');  // its end would be the buffer's end
  r.errorInfo.assign(1, 'e');
  const auto bytes = EncodeReportRecord(r);
  // result_info is skipped; error_info, the numbers and the strings still follow the six integers.
  EXPECT_EQ(bytes.size(), 24 + 4 + 80 + 30u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 28), (std::vector<uint8_t>{0, 2, 'e', 0}));

  r.resultInfo.pop_back();  // one byte shorter it fits, and leaves room for nothing else
  EXPECT_EQ(EncodeReportRecord(r).size(), kRecordBufferSize - 1);
}

}  // namespace
}  // namespace KxReportMgr
