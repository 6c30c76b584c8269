/*
 * Tests ReportSender against FakeNetwork, a scripted SenderPlatform whose clock advances only
 * inside Wait. Each send is deciphered, checked and logged with its address and tag, and then
 * answered from a per-address queue of Reply entries. SenderFixture builds the fake network,
 * PacketStore and DeliveryTimes before the sender, because the sender is constructed from them and
 * so relies on member declaration order. The tests trace how the address list is built from name
 * lookups, cached settings and fallbacks, and check the 10 s pauses between addresses, the growing
 * backoff and status handling. They also cover lookup caching and how Run, Finish and Stop drain
 * or drop queued packets.
 */
#include "report/component/report_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "report/component/report_packet.h"

namespace dr {
namespace {

const TeaCipher kCipher = TeaCipher::FromText("Kelvara#Rpt2026!");
constexpr Ipv4 kA = 0x0A000001;      // 10.0.0.1
constexpr Ipv4 kB = 0x0A000002;      // 10.0.0.2
constexpr Ipv4 kMoved = 0x0A000009;  // 10.0.0.9
constexpr Ipv4 kF1 = 0x7F000002;     // 127.0.0.2
constexpr Ipv4 kF2 = 0x7F000003;     // 127.0.0.3
constexpr Ipv4 kF3 = 0x7F000004;     // 127.0.0.4
constexpr uint16_t kService = 6949;

// One scripted answer to a send. Status answers with status, address and an optional offered list.
// BadMagic answers with the request magic, and ShortLength rewrites the length field. NoAnswer
// sends nothing, Reset makes the next read report a reset, and RefuseConnect fails only the next
// Connect.
struct Reply {
  enum Kind { Status, BadMagic, ShortLength, NoAnswer, Reset, RefuseConnect } kind = Status;
  uint16_t status = 0;
  Ipv4 address = 0;
  std::vector<Ipv4> offered;
};

Reply StatusReply(uint16_t status, Ipv4 address = 0) { return {Reply::Status, status, address, {}}; }
Reply KindReply(Reply::Kind kind) { return {kind, 0, 0, {}}; }

// A scripted network: replies per address (status 0 once a script runs out), names that resolve or not,
// and a clock that only moves when the sender waits.
class FakeNetwork final : public SenderPlatform {
 public:
  // Consumed front first, by Connect for RefuseConnect entries and by SendAll for all others. A
  // queue that runs out answers status 0.
  std::map<Ipv4, std::deque<Reply>> replies;
  std::set<Ipv4> refusing;  // addresses that never accept a connection
  std::map<std::string, Ipv4> names;
  int lookups = 0;
  std::vector<Ipv4> connects;
  std::vector<std::pair<Ipv4, uint8_t>> delivered;  // address and the packet's tag, for every packet sent
  // Every non-zero wait that did not block, in call order. This is what the tests compare pauses
  // and backoffs against.
  std::vector<uint32_t> waits;
  // The fake clock's value at each Close made while a connection was open.
  std::vector<uint64_t> idleCloses;
  // Milliseconds. NowSeconds derives from it, giving 1,700,005,000 at the start.
  uint64_t tick = 5'000'000;
  // Once waits holds this many entries, that wait and every later one report a stop.
  size_t stopAtWait = SIZE_MAX;  // the n-th wait reports the stop
  // A wait of at least this length is neither recorded nor counted against the clock. It blocks on
  // the condition variable until Stop.
  uint32_t blockFrom = UINT32_MAX;  // waits this long block until Stop()

  // Atomic because one test reads these from its own thread while Run is in progress on another.
  std::atomic<bool> stopped{false};
  std::atomic<bool> blocking{false};

  // Setting the flag under the mutex means a Wait that is about to block cannot miss the notify.
  void Stop() {
    std::lock_guard guard(mutex_);
    stopped = true;
    cv_.notify_all();
  }

  uint64_t TickMs() override { return tick; }
  uint32_t NowSeconds() override { return static_cast<uint32_t>(1'700'000'000 + tick / 1000); }

  // A zero-length wait only polls the stop flag, without recording a wait or moving the clock.
  bool Wait(uint32_t ms) override {
    if (ms == 0) return stopped;
    if (ms >= blockFrom) {
      blocking = true;
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopped.load(); });
      return true;
    }
    waits.push_back(ms);
    tick += ms;
    if (waits.size() >= stopAtWait) stopped = true;
    return stopped;
  }

  std::optional<Ipv4> Resolve(const std::string& host) override {
    ++lookups;
    const auto it = names.find(host);
    return it == names.end() ? std::nullopt : std::optional<Ipv4>(it->second);
  }

  // Every attempt is recorded, even refused ones. The refusing set is permanent, while a
  // RefuseConnect entry refuses once and is used up.
  IoResult Connect(Ipv4 address, uint16_t) override {
    connects.push_back(address);
    auto& script = replies[address];
    if (refusing.count(address)) return IoResult::Failed;
    if (!script.empty() && script.front().kind == Reply::RefuseConnect) {
      script.pop_front();
      return IoResult::Failed;
    }
    connected_ = address;
    return IoResult::Ok;
  }

  // Checks every send has a decipherable payload and a length field equal to its size. The
  // payload's last byte is the body byte MakePacket sets to the tag.
  IoResult SendAll(std::span<const uint8_t> bytes) override {
    const auto payload = DecipherPayload(kCipher, bytes.subspan(kRequestHeaderSize));
    EXPECT_TRUE(payload.has_value());
    EXPECT_EQ((bytes[2] << 8) | bytes[3], static_cast<int>(bytes.size()));
    delivered.emplace_back(*connected_, payload ? payload->back() : 0);

    auto& script = replies[*connected_];
    Reply reply = StatusReply(0);
    if (!script.empty()) {
      reply = script.front();
      script.pop_front();
    }
    pending_.clear();
    // A reset reply or no reply leaves nothing pending, so the following read fails or reports the
    // reset.
    pendingReset_ = reply.kind == Reply::Reset;
    if (reply.kind == Reply::Reset || reply.kind == Reply::NoAnswer) return IoResult::Ok;

    std::vector<uint8_t> body;
    // Only the low byte of the u16 count is written, so an offered list here holds at most 255
    // addresses.
    if (!reply.offered.empty()) {
      body = {0, static_cast<uint8_t>(reply.offered.size())};
      for (Ipv4 a : reply.offered) {
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(a >> shift));
      }
    }
    ResponseHeader header{kResponseMagic, 0, 1, kService, 0, reply.address, 0, reply.status};
    if (reply.kind == Reply::BadMagic) header.magic = kRequestMagic;
    // Filler is fixed at 0x11 so response bytes are the same on every run.
    pending_ = BuildResponse(kCipher, header, body, [](uint8_t* out, size_t n) { std::fill(out, out + n, 0x11); });
    // A length of 12 is below the 20-byte minimum, so the header is refused.
    if (reply.kind == Reply::ShortLength) pending_[2] = 0, pending_[3] = 12;
    return IoResult::Ok;
  }

  IoResult ReceiveExact(std::span<uint8_t> out) override {
    if (pendingReset_) return IoResult::Reset;
    // Asking for more than is pending is reported as Failed, which plays the part of a read that
    // times out.
    if (pending_.size() < out.size()) return IoResult::Failed;  // nothing more comes: the read times out
    std::copy_n(pending_.begin(), out.size(), out.begin());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(out.size()));
    return IoResult::Ok;
  }

  void Close() override {
    if (connected_) idleCloses.push_back(tick);
    connected_.reset();
    pending_.clear();
    pendingReset_ = false;
  }

  void RandomBytes(uint8_t* out, size_t size) override { std::fill(out, out + size, 0x5A); }

  std::vector<Ipv4> DeliveredAddresses() const {
    std::vector<Ipv4> out;
    for (const auto& d : delivered) out.push_back(d.first);
    return out;
  }

  // Waits other than the 10 s pauses between addresses: the backoffs.
  std::vector<uint32_t> Backoffs() const {
    std::vector<uint32_t> out;
    for (uint32_t w : waits) {
      if (w != kNextAddressWaitMs) out.push_back(w);
    }
    return out;
  }

 private:
  std::optional<Ipv4> connected_;
  std::vector<uint8_t> pending_;
  bool pendingReset_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
};

// The head is "h" and the single body is {tag}, so the tag ends the payload that SendAll reads
// back.
Packet MakePacket(const std::string& host, uint8_t tag, uint16_t port = 443) {
  Packet p;
  p.host = host;
  p.port = port;
  p.service = kService;
  p.bytes = *FramePacket({kRequestMagic, 0, 1, kService, 0, 0, 0}, std::vector<uint8_t>{'h'}, {{tag}});
  return p;
}

// Default fallbacks are kF1 and kF2.
struct SenderFixture {
  explicit SenderFixture(std::vector<Ipv4> fallbacks = {kF1, kF2})
      : sender(net, store, times, kCipher, std::move(fallbacks)) {}
  FakeNetwork net;
  PacketStore store;
  DeliveryTimes times;
  ReportSender sender;
};

TEST(ReportSenderTest, DeliversInOrderOverTheResolvedAddressAndKeepsTheConnection) {
  SenderFixture f;
  f.net.names["dr.example"] = kA;
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Delivered);
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 2)), DeliveryOutcome::Delivered);
  // Both packets go over one connection, with a single lookup and no waits.
  EXPECT_EQ(f.net.connects, std::vector<Ipv4>{kA});
  EXPECT_EQ(f.net.delivered, (std::vector<std::pair<Ipv4, uint8_t>>{{kA, 1}, {kA, 2}}));
  EXPECT_TRUE(f.net.waits.empty());
  EXPECT_EQ(f.net.lookups, 1);
  // The resolved address is cached as dotted text under the host name.
  EXPECT_EQ(f.sender.Settings().hostAddresses.at("dr.example"), std::vector<std::string>{"10.0.0.1"});
}

TEST(ReportSenderTest, PassGoesThroughResolvedTwiceThenCachedThenFallbacksAndBacksOff) {
  {  // resolved address twice, then the fallbacks: one pass, then the first backoff
    SenderFixture f;
    f.net.names["dr.example"] = kA;
    f.net.refusing = {kA, kF1, kF2};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Failed);
    // The list is the resolved address twice, then kF1 and kF2. There is a 10 s pause after each
    // failed address, then a 15 s backoff for the first failure.
    EXPECT_EQ(f.net.connects, (std::vector<Ipv4>{kA, kA, kF1, kF2}));
    EXPECT_EQ(f.net.waits, (std::vector<uint32_t>{10000, 10000, 10000, 10000, 15000}));
  }
  {  // unresolved: the cached addresses that parse, then the fallbacks not yet listed
    SenderFixture f;
    DrSettings settings;
    // There is no name entry, so the lookup fails. "not an address" is skipped, and kF1 is already
    // listed, so only kF2 is added after the cached entries.
    settings.hostAddresses["dr.example"] = {"10.0.0.2", "not an address", "127.0.0.2"};
    f.sender.LoadSettings(settings);
    f.net.refusing = {kB, kF1, kF2};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Failed);
    EXPECT_EQ(f.net.connects, (std::vector<Ipv4>{kB, kF1, kF2}));
  }
  {  // fewer than three addresses: two passes, the second with the doubled backoff
    SenderFixture f(std::vector<Ipv4>{});
    f.net.names["dr.example"] = kA;
    f.net.refusing = {kA};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Failed);
    // The list is only [kA, kA], so it gets a second pass. The backoff after it is 30000 because
    // the failure count is now 2.
    EXPECT_EQ(f.net.connects, (std::vector<Ipv4>{kA, kA, kA, kA}));
    EXPECT_EQ(f.net.waits, (std::vector<uint32_t>{10000, 10000, 15000, 10000, 10000, 30000}));
  }
}

TEST(ReportSenderTest, StatusTwoDeliversAndMovesTheNextPacketToTheNewAddress) {
  SenderFixture f;
  f.net.names["dr.example"] = kA;
  f.net.replies[kA] = {StatusReply(2, kMoved)};
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Delivered);
  EXPECT_FALSE(f.sender.Connected());
  // Status 2 with an address closes the connection and rebuilds the list as that address twice
  // plus the fallbacks. The next packet goes there with no lookup and no wait.
  EXPECT_EQ(f.sender.Addresses(), (std::vector<Ipv4>{kMoved, kMoved, kF1, kF2}));
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 2)), DeliveryOutcome::Delivered);
  EXPECT_EQ(f.net.delivered, (std::vector<std::pair<Ipv4, uint8_t>>{{kA, 1}, {kMoved, 2}}));
  EXPECT_TRUE(f.net.waits.empty());
}

TEST(ReportSenderTest, StatusTwoWithoutAUsableAddressKeepsTheList) {
  SenderFixture f;
  f.net.names["dr.example"] = kA;
  f.net.replies[kA] = {StatusReply(2, 0)};
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Delivered);
  // Status 2 with address 0 leaves the list as it was.
  EXPECT_EQ(f.sender.Addresses(), (std::vector<Ipv4>{kA, kA, kF1, kF2}));
}

TEST(ReportSenderTest, BadResponseIsAFailedReadAndTheNextAddressIsTried) {
  for (const auto kind : {Reply::BadMagic, Reply::ShortLength, Reply::NoAnswer}) {
    SCOPED_TRACE(kind);
    SenderFixture f;
    f.net.names["dr.example"] = kA;
    f.net.replies[kA] = {KindReply(kind), KindReply(kind)};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Delivered);
    // kA fails twice, once per list entry, and delivery succeeds at kF1. Each failed read is
    // followed by a close, a 10 s pause and a fresh connect.
    EXPECT_EQ(f.net.DeliveredAddresses(), (std::vector<Ipv4>{kA, kA, kF1}));
    EXPECT_EQ(f.net.connects, (std::vector<Ipv4>{kA, kA, kF1})) << "the connection is closed after each";
    EXPECT_EQ(f.net.waits, (std::vector<uint32_t>{10000, 10000}));
    EXPECT_EQ(f.sender.ConsecutiveFailures(), 0u);
  }
}

TEST(ReportSenderTest, ResetsAndOtherStatusesRejectThePacket) {
  {  // the fourth reset rejects at once
    SenderFixture f;
    f.net.names["dr.example"] = kA;
    for (Ipv4 a : {kA, kF1, kF2}) f.net.replies[a] = {KindReply(Reply::Reset), KindReply(Reply::Reset)};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Rejected);
    EXPECT_EQ(f.net.DeliveredAddresses(), (std::vector<Ipv4>{kA, kA, kF1, kF2}));
    // No pause follows the fourth reset: the packet is rejected straight away.
    EXPECT_EQ(f.net.waits, (std::vector<uint32_t>{10000, 10000, 10000}));
  }
  {  // three resets over a pass reject after it, without a backoff
    SenderFixture f({kF1});
    DrSettings settings;
    settings.hostAddresses["dr.example"] = {"10.0.0.1", "10.0.0.2"};
    f.sender.LoadSettings(settings);
    // The list is kA and kB from the cache plus kF1, three entries and so one pass. Each address
    // resets once.
    for (Ipv4 a : {kA, kB, kF1}) f.net.replies[a] = {KindReply(Reply::Reset)};
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Rejected);
    EXPECT_EQ(f.net.waits, (std::vector<uint32_t>{10000, 10000, 10000}));
    // A rejection neither backs off nor adds to the failure count.
    EXPECT_EQ(f.sender.ConsecutiveFailures(), 0u);
  }
  {  // any status but 0 and 2
    SenderFixture f;
    f.net.names["dr.example"] = kA;
    f.net.replies[kA] = {StatusReply(5)};
    // An unexpected status rejects after a single send, closes the connection and waits nothing.
    EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Rejected);
    EXPECT_EQ(f.net.delivered.size(), 1u);
    EXPECT_TRUE(f.net.waits.empty());
    EXPECT_FALSE(f.sender.Connected());
  }
}

TEST(ReportSenderTest, BackoffGrowsBy15SecondsPerFailureAndStaysAt300FromThe21st) {
  const std::pair<uint32_t, uint32_t> table[] = {{1, 15000}, {2, 30000}, {19, 285000}, {20, 300000}, {21, 300000}, {40, 300000}};
  // The backoff is 15 s per consecutive failure, reaching 300000 at 20 and staying there.
  for (const auto& [failures, ms] : table) EXPECT_EQ(BackoffWaitMs(failures), ms) << failures;

  SenderFixture f({kF1, kF2, kF3});
  f.net.refusing = {kF1, kF2, kF3};
  // No name entry resolves and every fallback refuses, so each packet fails after one pass. The
  // failure count carries over from one Deliver call to the next.
  for (uint8_t i = 1; i <= 25; ++i) EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", i)), DeliveryOutcome::Failed);
  std::vector<uint32_t> expected;
  for (uint32_t n = 1; n <= 25; ++n) expected.push_back(n >= 21 ? 300000 : 15000 * n);
  EXPECT_EQ(f.net.Backoffs(), expected);
  EXPECT_EQ(f.sender.ConsecutiveFailures(), 25u);

  f.net.refusing.clear();
  // One delivery clears the failure count.
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 26)), DeliveryOutcome::Delivered);
  EXPECT_EQ(f.sender.ConsecutiveFailures(), 0u);
}

TEST(ReportSenderTest, NameLookupsAreCachedForEightHoursAndRetriedAfterFailuresLater) {
  // The next lookup retry is 5 min at 0 or 1 failures, 15 min at 3, and 1 h at 30.
  EXPECT_EQ(LookupRetryMs(0), 300000u) << "never a lookup per packet, even right after another host resolved";
  EXPECT_EQ(LookupRetryMs(1), 300000u);
  EXPECT_EQ(LookupRetryMs(3), 900000u);
  EXPECT_EQ(LookupRetryMs(30), 3600000u);

  SenderFixture f({kF1, kF2, kF3});
  // Each status 2 reply moves the list back to kF1 and closes the connection, so every Deliver
  // reconnects and rebuilds its list.
  f.net.replies[kF1] = {StatusReply(2, kF1), StatusReply(2, kF1), StatusReply(2, kF1), StatusReply(2, kF1),
                        StatusReply(2, kF1), StatusReply(2, kF1)};  // delivered, connection closed each time
  f.sender.Deliver(MakePacket("x.example", 1));
  f.sender.Deliver(MakePacket("x.example", 2));
  EXPECT_EQ(f.net.lookups, 1) << "a failed lookup stands for five minutes";
  // Just past the five minutes a failed lookup stands for, so the next packet looks up again.
  f.net.tick += 300001;
  f.net.names["x.example"] = kA;
  f.sender.Deliver(MakePacket("x.example", 3));
  EXPECT_EQ(f.net.lookups, 2);
  EXPECT_EQ(f.net.delivered.back().first, kA) << "the address found later goes to the front";
  f.sender.Deliver(MakePacket("y.example", 4));
  f.sender.Deliver(MakePacket("x.example", 5));
  EXPECT_EQ(f.net.lookups, 3) << "x.example's success is reused";
  // 28,800,000 ms is eight hours, the life of a successful lookup.
  f.net.tick += 28'800'000;
  f.sender.Deliver(MakePacket("y.example", 6));
  f.sender.Deliver(MakePacket("x.example", 7));
  EXPECT_EQ(f.net.lookups, 5) << "after eight hours both are looked up again";
}

TEST(ReportSenderTest, StatusZeroRebuildsTheListAndTheCacheFromTheResponse) {
  SenderFixture f;
  f.net.names["dr.example"] = kA;
  f.net.refusing = {kA};
  // The offered list is kB, kF1, kA and 0, and it is answered by kF1.
  f.net.replies[kF1] = {Reply{Reply::Status, 0, 0, {kB, kF1, kA, 0}}};
  EXPECT_EQ(f.sender.Deliver(MakePacket("dr.example", 1)), DeliveryOutcome::Delivered);
  // The answering address kF1 leads, the zero entry is dropped, and the result is kF1, kA, kB. The
  // cache gets the same order as text.
  EXPECT_EQ(f.sender.Addresses(), (std::vector<Ipv4>{kF1, kA, kB}));
  EXPECT_EQ(f.sender.Settings().hostAddresses.at("dr.example"),
            (std::vector<std::string>{"127.0.0.2", "10.0.0.2", "10.0.0.1"}));
}

TEST(ReportSenderTest, RunStoresDeliveryTimeAndClosesAnIdleConnectionAfterOneSecond) {
  SenderFixture f;
  f.net.names["dr.example"] = kA;
  f.store.Push(std::make_unique<Packet>(MakePacket("dr.example", 1)));
  // Run has no Finish call, so it ends only when the 30th wait reports a stop.
  f.net.stopAtWait = 30;
  f.sender.Run();
  // The stored time is NowSeconds at delivery, 1,700,000,000 + 5,000,000 / 1000, kept per service.
  EXPECT_EQ(f.times.Get(kService), 1'700'000'000u + 5'000'000u / 1000);
  EXPECT_EQ(f.times.Get(kService + 256), f.times.Get(kService)) << "slots are the service number mod 256";
  ASSERT_FALSE(f.net.idleCloses.empty());
  EXPECT_EQ(f.net.idleCloses.front(), 5'000'000u + 1050) << "closed at the first poll past 1000 ms";
}

TEST(ReportSenderTest, StopDuringABackoffEndsTheThreadAtOnceAndDropsWaitingPackets) {
  SenderFixture f({kF1, kF2, kF3});
  f.net.refusing = {kF1, kF2, kF3};
  // Backoffs of 15 s or more block in real time, while the 10 s pauses still go through the fake
  // clock.
  f.net.blockFrom = 15000;
  for (uint8_t i = 1; i <= 3; ++i) f.store.Push(std::make_unique<Packet>(MakePacket("dr.example", i)));
  std::thread sender([&] { f.sender.Run(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls for up to 10 s for the sender thread to reach its blocking backoff.
  while (!f.net.blocking && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(f.net.blocking) << "the sender should be in its backoff";
  EXPECT_TRUE(f.sender.Pausing()) << "a finishing caller must see the backoff and stop instead";
  const auto start = std::chrono::steady_clock::now();
  f.net.Stop();
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(f.store.Count(), 0u);
  // Only the first packet reached the network (kF1, kF2, kF3). The other two were dropped after
  // the stop, and the failure count is cleared.
  EXPECT_EQ(f.net.connects.size(), 3u) << "only the first packet was tried";
  EXPECT_EQ(f.sender.ConsecutiveFailures(), 0u);
}

TEST(ReportSenderTest, FinishDeliversWhatIsQueuedAndEndsWithoutPausingWhenTheServiceIsOutOfReach) {
  struct Case {
    const char* name;
    bool reachable;
    std::vector<std::pair<Ipv4, uint8_t>> delivered;
    size_t connects;
  };
  // When out of reach, a single refused connect to kA ends the run. Nothing is delivered and the
  // queue is still emptied.
  const Case cases[] = {
      {"service answers", true, {{kA, 1}, {kA, 2}, {kA, 3}}, 1},
      {"service out of reach", false, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderFixture f;
    f.net.names["dr.example"] = kA;
    if (!c.reachable) f.net.refusing = {kA, kF1, kF2};
    for (uint8_t i = 1; i <= 3; ++i) f.store.Push(std::make_unique<Packet>(MakePacket("dr.example", i)));
    f.sender.Finish();
    // Finish was called before Run, so Run drains the store and returns once it is empty.
    f.sender.Run();  // returns by itself: no stop signal is ever given
    EXPECT_EQ(f.net.delivered, c.delivered);
    EXPECT_EQ(f.net.connects.size(), c.connects);
    EXPECT_TRUE(f.net.waits.empty()) << "finishing never pauses or backs off";
    EXPECT_EQ(f.store.Count(), 0u);
    EXPECT_FALSE(f.sender.Connected());
  }
}

}  // namespace
}  // namespace dr
