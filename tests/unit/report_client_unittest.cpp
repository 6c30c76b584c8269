/*
 * Tests ReportClient, which collects a packet header template, a head and body bytes, frames them
 * with FramePacket, and hands the result to its ClientHost's Queue. The queued packet carries the
 * host, the port, the template's service number and the host's current time. StoreHost queues into
 * a PacketStore, whose Push refuses a 1001st waiting packet and hands packets out in arrival
 * order. A failed Send drops what was collected.
 */
#include "report/component/report_client.h"

#include <gtest/gtest.h>

#include "report/component/report_packet.h"

namespace dr {
namespace {

class StoreHost final : public ClientHost {
 public:
  // Refuses every packet while initialised is false; otherwise the store's Push decides, and Send
  // returns that result.
  bool Queue(std::unique_ptr<Packet> packet) override { return initialised && store.Push(std::move(packet)); }
  uint32_t NowSeconds() override { return 1700000000; }
  // Gives a fixed time for service 6949 and the service number itself for any other, so the result
  // shows which service was asked about.
  uint32_t LastDeliveryTime(uint16_t service) override { return service == 6949 ? 1690000000 : service; }

  bool initialised = true;
  PacketStore store;
};

// The fourth field, 6949, is the service that the queued packet and LastDeliveryTime must carry.
const ClientDataReport::PacketHeaderTemplate kTemplate{0xD85C, 0, 1, 6949, 0, 0, 0};

bool SendOne(ReportClient& client, uint8_t tag) {
  client.Init(&kTemplate);
  client.SetHead("head", 4);
  client.AddBody(&tag, 1);
  return client.Send();
}

TEST(ReportClientTest, QueuesOnePacketPerSendWithHostPortServiceAndTime) {
  StoreHost host;
  ReportClient client(host, "127.0.0.1", 4433);
  ASSERT_TRUE(SendOne(client, 7));
  const auto packet = host.store.Pop();
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->host, "127.0.0.1");
  EXPECT_EQ(packet->port, 4433);
  EXPECT_EQ(packet->service, 6949);
  EXPECT_EQ(packet->created, 1700000000u);
  // The queued bytes are exactly FramePacket's output for the same template, head and single body.
  EXPECT_EQ(packet->bytes, *FramePacket(kTemplate, std::vector<uint8_t>{'h', 'e', 'a', 'd'}, {{7}}));
}

TEST(ReportClientTest, RefusesTheThousandAndFirstWaitingPacket) {
  StoreHost host;
  ReportClient client(host, "h", 1);
  // A thousand packets fill the store because nothing pops them in between.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(SendOne(client, static_cast<uint8_t>(i))) << i;
  EXPECT_FALSE(SendOne(client, 0));
  EXPECT_EQ(host.store.Count(), 1000u);
  // Packets leave in the order they came.
  EXPECT_EQ(host.store.Pop()->bytes.back(), 0);
  EXPECT_EQ(host.store.Pop()->bytes.back(), 1);
  EXPECT_TRUE(SendOne(client, 0)) << "room again once the sender took one";
}

TEST(ReportClientTest, EverySendStartsTheNextFromNothing) {
  StoreHost host;
  ReportClient client(host, "h", 1);
  const uint8_t body = 1;
  // Each of the three parts is needed.
  EXPECT_FALSE(client.Send());
  client.SetHead("x", 1);
  client.AddBody(&body, 1);
  EXPECT_FALSE(client.Send()) << "no template";
  client.Init(&kTemplate);
  client.AddBody(&body, 1);
  EXPECT_FALSE(client.Send()) << "no head: the failed send dropped it";
  client.Init(&kTemplate);
  client.SetHead("x", 1);
  EXPECT_FALSE(client.Send()) << "no body";
  EXPECT_EQ(host.store.Count(), 0u);

  // A packet past the size limit is refused and does not linger for the next send.
  std::vector<uint8_t> big(kMaxPacketSize);
  client.Init(&kTemplate);
  client.SetHead(big.data(), 100);
  // Head and body together come to kMaxPacketSize, and this packet is refused.
  client.AddBody(big.data(), static_cast<uint32_t>(kMaxPacketSize - 100));
  EXPECT_FALSE(client.Send());
  EXPECT_TRUE(SendOne(client, 3));
  // kRequestHeaderSize plus 2 + 4 for the head and 2 + 1 for the body, so nothing of the refused
  // large packet remained.
  EXPECT_EQ(host.store.Pop()->bytes.size(), kRequestHeaderSize + 2 + 4 + 2 + 1);

  host.initialised = false;
  EXPECT_FALSE(SendOne(client, 3)) << "no store";
}

TEST(ReportClientTest, LastDeliveryIsAskedForTheTemplatesService) {
  StoreHost host;
  ReportClient client(host, "h", 1);
  EXPECT_EQ(client.LastDeliveryTime(), 0u) << "a fresh client's service number is 0";
  client.Init(&kTemplate);
  EXPECT_EQ(client.LastDeliveryTime(), 1690000000u);
}

}  // namespace
}  // namespace dr
