/*
 * Collects one report in the interface's call order. Init copies the header template, SetHead
 * replaces the head, AddBody appends bodies, and Send frames them into a Packet for the host's
 * queue. Every Send, queued or not, clears all three flags, so the next report needs Init, SetHead
 * and at least one AddBody again.
 */
#include "report/component/report_client.h"

#include <cstring>

#include "report/component/report_packet.h"

namespace dr {

ReportClient::ReportClient(ClientHost& host, std::string serverHost, uint16_t port)
    : host_(host), serverHost_(std::move(serverHost)), port_(port), template_(DefaultPacketTemplate()) {}

bool ReportClient::Init(const ClientDataReport::PacketHeaderTemplate* header) {
  if (header == nullptr) return false;
  // Copies exactly the 18 bytes of the packed template, so the caller's pointer must reach that
  // many bytes.
  std::memcpy(&template_, header, sizeof(template_));
  hasTemplate_ = true;
  return true;
}

bool ReportClient::SetHead(const void* bytes, uint32_t length) {
  // A null pointer is accepted only with length 0, which gives an empty record.
  if (bytes == nullptr && length != 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  head_.assign(p, p + length);
  hasHead_ = true;
  return true;
}

bool ReportClient::AddBody(const void* bytes, uint32_t length) {
  if (bytes == nullptr && length != 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  bodies_.emplace_back(p, p + length);
  hasBody_ = true;
  return true;
}

bool ReportClient::Send() {
  bool queued = false;
  if (hasTemplate_ && hasHead_ && hasBody_) {
    if (auto framed = FramePacket(template_, head_, bodies_)) {
      auto packet = std::make_unique<Packet>();
      packet->created = host_.NowSeconds();
      // Read back from the framed bytes at offset 6, which is the template's service field.
      packet->service = PacketServiceNumber(*framed);
      packet->host = serverHost_;
      packet->port = port_;
      packet->bytes = std::move(*framed);
      queued = host_.Queue(std::move(packet));
    }
  }
  Reset();
  return queued;
}

// Uses template_.service even after a Send, because Reset clears the flags but leaves template_ as
// it was.
uint32_t ReportClient::LastDeliveryTime() { return host_.LastDeliveryTime(template_.service); }

void ReportClient::Reset() {
  hasTemplate_ = hasHead_ = hasBody_ = false;
  head_.clear();
  head_.shrink_to_fit();
  bodies_.clear();
  bodies_.shrink_to_fit();
}

}  // namespace dr
