// Report packets on the wire: the 18-byte request header, the length-prefixed head and body records,
// the enciphered payload, and the 20-byte response with its optional address list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "report/component/report_client_interface.h"
#include "report/component/tea_cipher.h"

namespace dr {

inline constexpr uint16_t kRequestMagic = 0xD85C;
inline constexpr uint16_t kResponseMagic = 0xD85D;
inline constexpr size_t kRequestHeaderSize = 18;
inline constexpr size_t kResponseHeaderSize = 20;
// Neither a framed request (before enciphering) nor a response may be larger.
inline constexpr size_t kMaxPacketSize = 61440;
inline constexpr size_t kPacketBufferStep = 2048;

// The template as it starts in a fresh client: magic, length 0, version 1, service 0.
ClientDataReport::PacketHeaderTemplate DefaultPacketTemplate();

// Header (each field in network byte order) followed by the head and every body, each as a u16 length in
// network byte order and its bytes. Nothing when a record does not fit a u16 length or the whole would
// exceed kMaxPacketSize.
std::optional<std::vector<uint8_t>> FramePacket(const ClientDataReport::PacketHeaderTemplate& header,
                                                std::span<const uint8_t> head,
                                                const std::vector<std::vector<uint8_t>>& bodies);

// The service number of a framed packet (offset 6); 0 for a packet shorter than a header.
uint16_t PacketServiceNumber(std::span<const uint8_t> framed);

// The packet as sent: the header in clear with its length set to the size on the wire, then the
// enciphered payload.
std::vector<uint8_t> EncipherPacket(const TeaCipher& cipher, std::span<const uint8_t> framed,
                                    const RandomFill& random);

struct ResponseHeader {
  uint16_t magic = 0;
  uint16_t length = 0;  // the whole response, header included
  uint16_t version = 0;
  uint16_t service = 0;
  uint32_t reserved0 = 0;
  uint32_t address = 0;  // an IPv4 address (a.b.c.d as a<<24|b<<16|c<<8|d) when the status asks for one
  uint16_t reserved2 = 0;
  uint16_t status = 0;
};

inline constexpr uint16_t kStatusDelivered = 0;
inline constexpr uint16_t kStatusMoved = 2;

// The 20-byte header; nothing unless it carries the response magic and a length from 20 to kMaxPacketSize.
std::optional<ResponseHeader> ParseResponseHeader(std::span<const uint8_t> bytes);

// The response payload (the bytes after the header) deciphered and unwrapped: a u16 length N and N bytes.
// Nothing when it does not decipher or N runs past what was deciphered.
std::optional<std::vector<uint8_t>> DecodeResponseBody(const TeaCipher& cipher, std::span<const uint8_t> payload);

// A response body that lists addresses: a u16 count and that many u32 addresses, network byte order.
// Empty unless the body holds every address it announces; of a longer list only the first
// kMaxResponseAddresses are kept.
inline constexpr size_t kMaxResponseAddresses = 32;
std::vector<uint32_t> ParseResponseAddresses(std::span<const uint8_t> body);

// Builds a response the way the report service does (for tests and the fuzzer's seeds).
std::vector<uint8_t> BuildResponse(const TeaCipher& cipher, const ResponseHeader& header,
                                   std::span<const uint8_t> body, const RandomFill& random);

}  // namespace dr
