// One client object: collects a template, a head and bodies, and turns them into one queued packet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/component/packet_store.h"
#include "report/component/report_client_interface.h"

namespace dr {

// What a client needs from the component: somewhere to queue, the clock, and the delivery times.
class ClientHost {
 public:
  virtual ~ClientHost() = default;
  // False when there is no store (not initialised) or the store is full.
  virtual bool Queue(std::unique_ptr<Packet> packet) = 0;
  virtual uint32_t NowSeconds() = 0;
  virtual uint32_t LastDeliveryTime(uint16_t service) = 0;
};

class ReportClient final : public ClientDataReport::IReportClient {
 public:
  ReportClient(ClientHost& host, std::string serverHost, uint16_t port);

  bool Init(const ClientDataReport::PacketHeaderTemplate* header) override;
  bool SetHead(const void* bytes, uint32_t length) override;
  bool AddBody(const void* bytes, uint32_t length) override;
  bool Send() override;
  uint32_t LastDeliveryTime() override;
  ~ReportClient() override = default;

 private:
  void Reset();

  ClientHost& host_;
  std::string serverHost_;
  uint16_t port_;
  ClientDataReport::PacketHeaderTemplate template_;
  std::vector<uint8_t> head_;
  std::vector<std::vector<uint8_t>> bodies_;
  bool hasTemplate_ = false;
  bool hasHead_ = false;
  bool hasBody_ = false;
};

}  // namespace dr
