// The report component's client interface as the program sees it across the module boundary, and the
// packet header template the program hands to slot 1. Both sides are built by the same compiler, so the
// virtual table is shared by layout: never reorder, insert or remove a virtual operation.
#pragma once

#include <cstdint>

namespace ClientDataReport {

// The 18-byte packet header template, in host byte order. Packed: the natural layout would pad the tail
// to 20 bytes, and the component copies exactly 18.
#pragma pack(push, 1)
struct PacketHeaderTemplate {
  uint16_t magic;     // 0xD85C
  uint16_t length;    // 0: the component fills in the length on the wire
  uint16_t version;   // 1
  uint16_t service;   // the report service number (6949 for this program's reports)
  uint32_t reserved0;
  uint32_t reserved1;
  uint16_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(PacketHeaderTemplate) == 18, "the template is 18 bytes on both sides");

class IReportClient {
 public:
  // 1. Copies the 18-byte template.
  virtual bool Init(const PacketHeaderTemplate* header) = 0;
  // 2. Replaces the head record with a copy of the bytes.
  virtual bool SetHead(const void* bytes, uint32_t length) = 0;
  // 3. Appends a copy of the bytes as one more body record.
  virtual bool AddBody(const void* bytes, uint32_t length) = 0;
  // 4. Builds one packet from template, head and bodies and queues it; whether it was queued.
  virtual bool Send() = 0;
  // 5. Seconds since 1970 of the last successful delivery for this client's service number, 0 for none.
  virtual uint32_t LastDeliveryTime() = 0;
  // 6. Destroyed by ReleaseIReportClient.
  virtual ~IReportClient() = default;
};

}  // namespace ClientDataReport

// The component's exports (C names, default calling convention).
using DrInitFn = void (*)(int flag);
using DrCreateIReportClientFn = ClientDataReport::IReportClient* (*)(const char* host, int port, int flag);
using DrReleaseIReportClientFn = void (*)(ClientDataReport::IReportClient* client);
using DrGetGuidFn = bool (*)(unsigned char* out16);
using DrUnInitFn = void (*)(int timeoutMs);
