/*
 * Tests the request and response packet format. FramePacket writes an 18-byte clear header with
 * its length field left at zero, then each record as a big-endian u16 length and its bytes.
 * EncipherPacket enciphers everything after that header and writes the full wire size into the
 * length field. For responses, headers built by hand or by BuildResponse go through
 * ParseResponseHeader, DecodeResponseBody and ParseResponseAddresses, which must refuse or trim
 * input that is short, overlong or implausible. Fill stands in for the filler source, so
 * enciphered output is the same on every run.
 */
#include "report/component/report_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace dr {
namespace {

const TeaCipher kCipher = TeaCipher::FromText("Kelvara#Rpt2026!");

// Deterministic filler, 0x31, 0x32 and so on, given to EncipherPacket, EncipherPayload and
// BuildResponse wherever they ask for filler bytes.
void Fill(uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(0x31 + i);
}

// Fields in order: magic, length (0, since framing does not set it), version 1, service 6949, then
// the three trailing fields.
ClientDataReport::PacketHeaderTemplate ReportTemplate() { return {0xD85C, 0, 1, 6949, 0, 0, 0}; }

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ReportPacketTest, FramesHeaderInNetworkOrderThenLengthPrefixedRecords) {
  auto header = ReportTemplate();
  header.reserved0 = 0x01020304;
  header.reserved2 = 0xA0B0;
  // The empty second body still costs a two-byte zero prefix. The expected bytes below show that
  // the length field stays 0 after framing.
  const auto framed = FramePacket(header, Bytes("AB"), {Bytes("xyz"), {}});
  ASSERT_TRUE(framed.has_value());
  const std::vector<uint8_t> expected{
      0xD8, 0x5C, 0x00, 0x00, 0x00, 0x01, 0x1B, 0x25,  // magic, length, version, service 6949
      0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00,  // the two u32 fields
      0xA0, 0xB0,                                      // the closing u16
      0x00, 0x02, 'A', 'B',                            // head
      0x00, 0x03, 'x', 'y', 'z',                       // first body
      0x00, 0x00,                                      // an empty body
  };
  EXPECT_EQ(*framed, expected);
  // The service is read back from bytes 6 and 7, where 0x1B25 is 6949.
  EXPECT_EQ(PacketServiceNumber(*framed), 6949);
}

TEST(ReportPacketTest, RefusesPacketsPastTheLimit) {
  // The largest head that fits: the header plus the head's own two-byte prefix take the rest of
  // kMaxPacketSize.
  const size_t room = kMaxPacketSize - kRequestHeaderSize - 2;
  EXPECT_EQ(FramePacket(ReportTemplate(), std::vector<uint8_t>(room), {})->size(), kMaxPacketSize);
  EXPECT_FALSE(FramePacket(ReportTemplate(), std::vector<uint8_t>(room + 1), {}).has_value());
  // Costs are 3 for "h", room - 1 for the long body and 3 for "x". That totals header + room + 3,
  // one byte past the limit.
  EXPECT_FALSE(FramePacket(ReportTemplate(), Bytes("h"), {std::vector<uint8_t>(room - 3), Bytes("x")}).has_value());
  // 70000 cannot be written in a u16 record prefix, so it is refused on that ground as well as on
  // size.
  EXPECT_FALSE(FramePacket(ReportTemplate(), std::vector<uint8_t>(70000), {}).has_value()) << "no u16 length";
}

TEST(ReportPacketTest, EnciphersPayloadBehindClearHeaderAndSetsWireLength) {
  const auto framed = *FramePacket(ReportTemplate(), Bytes("head"), {Bytes("body")});
  const auto wire = EncipherPacket(kCipher, framed, Fill);
  // Two records of (2 + 4) bytes each give a 12-byte payload. The next line expects EncipheredSize
  // to turn that into 24.
  const size_t payload = framed.size() - kRequestHeaderSize;  // 12 bytes
  ASSERT_EQ(wire.size(), kRequestHeaderSize + EncipheredSize(payload));
  EXPECT_EQ(wire.size(), 18u + 24u);
  // The length field (bytes 2 and 3) now holds the whole wire size, 42, and not the framed size.
  EXPECT_EQ((wire[2] << 8) | wire[3], static_cast<int>(wire.size()));
  // Bytes 4 to 17 of the header go out unchanged and in clear. Only the magic and length bytes are
  // compared elsewhere.
  EXPECT_TRUE(std::equal(framed.begin() + 4, framed.begin() + kRequestHeaderSize, wire.begin() + 4));
  const auto back = DecipherPayload(kCipher, std::span(wire).subspan(kRequestHeaderSize));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(std::equal(back->begin(), back->end(), framed.begin() + kRequestHeaderSize));
}

// A 20-byte response header built by hand: magic, length, version 1, service 0x1B25, four zero
// bytes, a big-endian address, two zero bytes, then status.
std::vector<uint8_t> ResponseHead(uint16_t magic, uint16_t length, uint32_t address, uint16_t status) {
  return {static_cast<uint8_t>(magic >> 8), static_cast<uint8_t>(magic), static_cast<uint8_t>(length >> 8),
          static_cast<uint8_t>(length), 0, 1, 0x1B, 0x25, 0, 0, 0, 0,
          static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0, 0,
          static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Accepted lengths run from 20, the header alone, up to 61440. Anything outside that, the request
// magic, or fewer than 20 bytes is refused.
TEST(ReportPacketTest, ResponseHeaderNeedsMagicAndPlausibleLength) {
  const struct {
    std::vector<uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {ResponseHead(0xD85D, 36, 0x7F000004, 2), true},
      {ResponseHead(0xD85D, 20, 0, 0), true},
      {ResponseHead(0xD85D, 61440, 0, 0), true},
      {ResponseHead(0xD85C, 36, 0, 0), false},  // the request magic
      {ResponseHead(0xD85D, 19, 0, 0), false},
      {ResponseHead(0xD85D, 61441, 0, 0), false},
      {Truncated(ResponseHead(0xD85D, 36, 0, 0), 19), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ParseResponseHeader(cases[i].bytes).has_value(), cases[i].accepted) << i;
  }
  // Address and status are read big-endian, and length is returned as written.
  const auto moved = ParseResponseHeader(ResponseHead(0xD85D, 36, 0x7F000004, 2));
  EXPECT_EQ(moved->address, 0x7F000004u);
  EXPECT_EQ(moved->status, 2);
  EXPECT_EQ(moved->length, 36);
}

TEST(ReportPacketTest, ResponseBodyAndAddressesAreBoundsChecked) {
  const std::vector<uint8_t> twoAddresses{0, 2, 127, 0, 0, 5, 10, 1, 2, 3};
  // The length field is passed as 0. The check below shows BuildResponse fills it with the full
  // response size.
  const auto response = BuildResponse(kCipher, ResponseHeader{kResponseMagic, 0, 1, 6949, 0, 0, 0, 0},
                                      twoAddresses, Fill);
  const auto header = ParseResponseHeader(response);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->length, response.size());
  const auto body = DecodeResponseBody(kCipher, std::span(response).subspan(kResponseHeaderSize));
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, twoAddresses);
  EXPECT_EQ(ParseResponseAddresses(*body), (std::vector<uint32_t>{0x7F000005, 0x0A010203}));

  // A body length past what was deciphered is refused rather than read beyond the buffer.
  const std::vector<uint8_t> overlong{0x00, 0x09, 1, 2, 3};
  // The record claims 9 bytes but only 3 follow.
  EXPECT_FALSE(DecodeResponseBody(kCipher, EncipherPayload(kCipher, overlong, Fill)).has_value());
  // A single byte cannot even hold the two-byte length prefix.
  EXPECT_FALSE(DecodeResponseBody(kCipher, EncipherPayload(kCipher, std::vector<uint8_t>{7}, Fill)).has_value());
  // An address count past the body's end gives no addresses at all.
  EXPECT_TRUE(ParseResponseAddresses(std::vector<uint8_t>{0, 3, 127, 0, 0, 5, 10, 1, 2, 3}).empty());
  // One byte is too short for the count.
  EXPECT_TRUE(ParseResponseAddresses(std::vector<uint8_t>{0}).empty());

  // A list of thousands keeps its first entries only.
  std::vector<uint8_t> many{0x0F, 0xA0};  // 4000 addresses: 10.0.x.y
  for (uint32_t i = 0; i < 4000; ++i) {
    many.insert(many.end(), {10, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
  }
  const auto kept = ParseResponseAddresses(many);
  ASSERT_EQ(kept.size(), kMaxResponseAddresses);
  EXPECT_EQ(kept.front(), 0x0A000000u);
  EXPECT_EQ(kept.back(), 0x0A000000u + kMaxResponseAddresses - 1);
}

}  // namespace
}  // namespace dr
