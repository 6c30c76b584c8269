/*
 * Runs the sender loop, which takes packets from the PacketStore and delivers each over one
 * reusable connection. It tries a per-host address list with pauses between addresses and backoff
 * between passes. The list is rebuilt whenever the packet's host changes, from a cached name
 * lookup, addresses learned from earlier responses and the fallbacks. Each successful response
 * then reshapes it. Learned addresses and delivery times come in through LoadSettings and go out
 * through Settings. Run ends by closing the connection and clearing the store.
 */
#include "report/component/report_sender.h"

#include <algorithm>

namespace dr {
namespace {

constexpr uint32_t kBackoffStepMs = 15000;
constexpr uint32_t kBackoffLongMs = 300000;
constexpr uint32_t kBackoffLongFrom = 21;
constexpr uint64_t kLookupRetryStepMs = 300000;
constexpr uint64_t kLookupRetryMaxMs = 3600000;
constexpr uint32_t kResetsToReject = 4;
constexpr uint32_t kResetsToRejectAfterPass = 3;
// With a short list a packet gets a second pass over it.
constexpr size_t kShortList = 3;

bool Contains(const std::vector<Ipv4>& list, Ipv4 address) {
  return std::find(list.begin(), list.end(), address) != list.end();
}

// 0.0.0.0 and 255.255.255.255 name no server; a response that offers them is not followed.
bool Usable(Ipv4 address) { return address != 0 && address != 0xFFFFFFFFu; }

// How a pass ends when a pause between addresses does not happen.
DeliveryOutcome Ended(PauseEnd pause) {
  return pause == PauseEnd::Stopped ? DeliveryOutcome::Stopped : DeliveryOutcome::Failed;
}

}  // namespace

// 15 s per consecutive failure, so 3 failures wait 45 s and 0 waits nothing. From the 21st failure
// on, the wait stays at 300 s, which equals the 20 × 15 s reached at the 20th.
uint32_t BackoffWaitMs(uint32_t consecutiveFailures) {
  if (consecutiveFailures >= kBackoffLongFrom) return kBackoffLongMs;
  return kBackoffStepMs * consecutiveFailures;
}

uint64_t LookupRetryMs(uint32_t consecutiveFailedLookups) {
  // At least one step: a success for another host must not turn a failed host into a lookup per packet.
  const uint64_t n = std::max<uint32_t>(consecutiveFailedLookups, 1);
  // Grows by 300 s per failed lookup up to an hour. Three failures give 900 s; 12 or more give
  // 3600 s.
  return std::min(n * kLookupRetryStepMs, kLookupRetryMaxMs);
}

ReportSender::ReportSender(SenderPlatform& platform, PacketStore& store, DeliveryTimes& times, TeaCipher cipher,
                           std::vector<Ipv4> fallbacks)
    : platform_(platform), store_(store), times_(times), cipher_(cipher), fallbacks_(std::move(fallbacks)) {}

// Only strict dotted addresses are kept, and a host left with none is not added. Slots holding 0
// leave times_ untouched, so loading never clears a known time.
void ReportSender::LoadSettings(const DrSettings& settings) {
  for (const auto& [host, texts] : settings.hostAddresses) {
    std::vector<std::string> kept;
    for (const auto& text : texts) {
      if (ParseIpv4(text)) kept.push_back(text);
    }
    if (!kept.empty()) hostAddresses_[host] = std::move(kept);
  }
  for (size_t slot = 0; slot < kServiceSlots; ++slot) {
    if (settings.deliveryTimes[slot] != 0) times_.Set(static_cast<uint16_t>(slot), settings.deliveryTimes[slot]);
  }
}

DrSettings ReportSender::Settings() const {
  DrSettings settings;
  settings.hostAddresses = hostAddresses_;
  for (size_t slot = 0; slot < kServiceSlots; ++slot) settings.deliveryTimes[slot] = times_.Get(static_cast<uint16_t>(slot));
  return settings;
}

void ReportSender::Run() {
  // Wait(0) polls the stop signal without blocking; the loop runs until it reports a stop.
  while (!platform_.Wait(0)) {
    std::unique_ptr<Packet> packet = store_.Pop();
    if (!packet) {
      // While finishing, an empty store ends the run instead of polling again.
      if (finishing_) break;
      // The connection is dropped once it has been idle longer than kIdleCloseMs since the last
      // delivery.
      if (connected_ && platform_.TickMs() - lastSuccessTick_ > kIdleCloseMs) CloseConnection();
      if (platform_.Wait(kIdlePollMs)) break;
      continue;
    }
    const DeliveryOutcome outcome = Deliver(*packet);
    if (outcome == DeliveryOutcome::Delivered) {
      // Any other outcome drops the packet without recording a time.
      times_.Set(packet->service, platform_.NowSeconds());
    } else if (outcome == DeliveryOutcome::Failed && finishing_) {
      break;  // the service is out of reach: the rest would fail the same way
    }
  }
  // Anything still queued is discarded once the loop ends.
  CloseConnection();
  store_.Clear();
}

DeliveryOutcome ReportSender::Deliver(const Packet& packet) {
  PrepareAddresses(packet);
  const std::vector<uint8_t> wire = EncipherPacket(
      cipher_, packet.bytes, [this](uint8_t* out, size_t size) { platform_.RandomBytes(out, size); });

  const int attempts = addresses_.size() < kShortList ? 2 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const DeliveryOutcome outcome = Pass(packet, wire);
    if (outcome != DeliveryOutcome::Failed) {
      failures_ = 0;
      return outcome;
    }
    // failures_ carries across packets, so backoff keeps growing while the service stays out of
    // reach. Any outcome other than Failed resets it.
    ++failures_;
    const PauseEnd pause = Pause(BackoffWaitMs(failures_));
    if (pause == PauseEnd::Stopped) {
      failures_ = 0;
      return DeliveryOutcome::Stopped;
    }
    // Skipped means finishing was raised, so no second pass is made.
    if (pause == PauseEnd::Skipped) return DeliveryOutcome::Failed;
  }
  return DeliveryOutcome::Failed;
}

void ReportSender::PrepareAddresses(const Packet& packet) {
  // A new host rebuilds the address list and drops the connection. The same host keeps both and
  // reopens only for a port change.
  if (!haveHost_ || packet.host != host_) {
    CloseConnection();
    BuildAddressList(packet.host);
    haveHost_ = true;
    host_ = packet.host;
    port_ = packet.port;
    return;
  }
  if (!connected_ || packet.port != port_) {
    CloseConnection();
    port_ = packet.port;
  }
  // When idle and the list holds no resolved address, a lookup is tried. Its result replaces any
  // older copies and goes to the front twice, so it is dialled twice before the rest.
  if (!connected_ && !addressesHaveResolved_) {
    if (const auto resolved = LookUp(packet.host)) {
      std::erase(addresses_, *resolved);
      addresses_.insert(addresses_.begin(), 2, *resolved);
      addressesHaveResolved_ = true;
    }
  }
}

void ReportSender::BuildAddressList(const std::string& host) {
  addresses_.clear();
  addressesHaveResolved_ = false;
  if (const auto resolved = LookUp(host)) {
    // The resolved address enters twice, so a pass tries it twice before any cached address.
    addresses_.assign(2, *resolved);
    addressesHaveResolved_ = true;
  }
  if (const auto cached = hostAddresses_.find(host); cached != hostAddresses_.end()) {
    for (const auto& text : cached->second) {
      const auto address = ParseIpv4(text);
      if (address && !Contains(addresses_, *address)) addresses_.push_back(*address);
    }
  }
  if (addresses_.size() < kShortList) {
    for (const Ipv4 fallback : fallbacks_) {
      if (!Contains(addresses_, fallback)) addresses_.push_back(fallback);
    }
  }
}

std::optional<Ipv4> ReportSender::LookUp(const std::string& host) {
  const uint64_t now = platform_.TickMs();
  if (const auto it = lookups_.find(host); it != lookups_.end()) {
    const uint64_t age = now - it->second.tick;
    // A success is reused for kResolvedReuseMs. A failure is not retried until LookupRetryMs of
    // the shared failure streak has passed: after 2 straight failures, that is 600 s.
    if (it->second.ok && age < kResolvedReuseMs) return it->second.address;
    if (!it->second.ok && age < LookupRetryMs(failedLookups_)) return std::nullopt;
  }
  const std::optional<Ipv4> result = platform_.Resolve(host);
  lookups_[host] = Lookup{result.has_value(), result.value_or(0), now};
  // The streak is shared by all hosts. A success for any host resets it to 0, which LookupRetryMs
  // treats as 1.
  failedLookups_ = result ? 0 : failedLookups_ + 1;
  return result;
}

// Reads the cache only, ignoring age, and never starts a lookup.
std::optional<Ipv4> ReportSender::ResolvedAddress(const std::string& host) const {
  const auto it = lookups_.find(host);
  if (it == lookups_.end() || !it->second.ok) return std::nullopt;
  return it->second.address;
}

DeliveryOutcome ReportSender::Pass(const Packet& packet, std::span<const uint8_t> wire) {
  uint32_t resets = 0;
  // While connected_, an iteration reuses the open connection instead of dialling addresses_[i].
  for (size_t i = 0; i < addresses_.size(); ++i) {
    if (!connected_) {
      const IoResult connect = platform_.Connect(addresses_[i], packet.port);
      if (connect == IoResult::Stopped) return DeliveryOutcome::Stopped;
      if (connect != IoResult::Ok) {
        // connected_ is still false here, so CloseConnection would not close this attempt; the
        // platform is closed directly.
        platform_.Close();
        if (const PauseEnd pause = Pause(kNextAddressWaitMs); pause != PauseEnd::Waited) return Ended(pause);
        continue;
      }
      connected_ = true;
      connectedAddress_ = addresses_[i];
    }
    // The status handlers reshape addresses_ around the address that answered.
    const Ipv4 used = connectedAddress_;

    ResponseHeader header;
    std::vector<uint8_t> payload;
    const IoResult io = SendAndRead(wire, header, payload);
    if (io == IoResult::Stopped) {
      CloseConnection();
      return DeliveryOutcome::Stopped;
    }
    if (io != IoResult::Ok) {
      CloseConnection();
      // Resets are counted across one pass. A 4th reset rejects the packet at once, and a pass
      // that ends with 3 rejects it rather than failing, so Deliver starts no backoff retry.
      if (io == IoResult::Reset && ++resets >= kResetsToReject) return DeliveryOutcome::Rejected;
      if (const PauseEnd pause = Pause(kNextAddressWaitMs); pause != PauseEnd::Waited) return Ended(pause);
      continue;
    }

    switch (header.status) {
      case kStatusDelivered:
        OnStatusDelivered(used, payload);
        // Every delivered status refreshes the idle timer that Run checks.
        lastSuccessTick_ = platform_.TickMs();
        return DeliveryOutcome::Delivered;
      case kStatusMoved:
        // Closing here makes the next packet dial the list that OnStatusMoved has just changed;
        // this packet counts as delivered.
        CloseConnection();
        OnStatusMoved(used, header.address);
        lastSuccessTick_ = platform_.TickMs();
        return DeliveryOutcome::Delivered;
      default:
        CloseConnection();
        // An unknown status rejects the packet without trying further addresses.
        return DeliveryOutcome::Rejected;
    }
  }
  return resets >= kResetsToRejectAfterPass ? DeliveryOutcome::Rejected : DeliveryOutcome::Failed;
}

IoResult ReportSender::SendAndRead(std::span<const uint8_t> wire, ResponseHeader& header,
                                   std::vector<uint8_t>& payload) {
  // A failing step returns the platform's own result, so Reset and Stopped reach Pass unchanged.
  if (const IoResult sent = platform_.SendAll(wire); sent != IoResult::Ok) return sent;
  std::array<uint8_t, kResponseHeaderSize> head{};
  if (const IoResult read = platform_.ReceiveExact(head); read != IoResult::Ok) return read;
  // A response without the magic or with an impossible length is a failed read, not a rejection.
  const auto parsed = ParseResponseHeader(head);
  if (!parsed) return IoResult::Failed;
  header = *parsed;
  // ParseResponseHeader guarantees a length of at least 20, so this cannot underflow; a length of
  // 20 means no payload and no second read.
  payload.assign(header.length - kResponseHeaderSize, 0);
  if (!payload.empty()) {
    if (const IoResult read = platform_.ReceiveExact(payload); read != IoResult::Ok) return read;
  }
  return IoResult::Ok;
}

void ReportSender::OnStatusDelivered(Ipv4 used, std::span<const uint8_t> payload) {
  // Only a delivery over a different address than last time reshapes the list; repeats over the
  // same address skip decoding.
  if (haveStatusAddress_ && used == statusAddress_) return;
  haveStatusAddress_ = true;
  statusAddress_ = used;

  // The payload is optional; one that does not decode offers no addresses, the delivery still counts.
  std::vector<Ipv4> offered;
  if (!payload.empty()) {
    if (const auto body = DecodeResponseBody(cipher_, payload)) offered = ParseResponseAddresses(*body);
  }
  const std::optional<Ipv4> resolved = ResolvedAddress(host_);

  addresses_.assign(1, used);
  addressesHaveResolved_ = resolved.has_value();
  if (resolved && *resolved != used) addresses_.push_back(*resolved);
  // The cached list gets the answering and offered addresses but not the resolved one. It replaces
  // the host's earlier entry and is what Settings later returns.
  std::vector<std::string> cached{FormatIpv4(used)};
  std::vector<Ipv4> cachedValues{used};
  for (const Ipv4 address : offered) {
    if (!Usable(address)) continue;
    if (!Contains(addresses_, address)) addresses_.push_back(address);
    if (!Contains(cachedValues, address)) {
      cachedValues.push_back(address);
      cached.push_back(FormatIpv4(address));
    }
  }
  hostAddresses_[host_] = std::move(cached);
}

void ReportSender::OnStatusMoved(Ipv4 used, Ipv4 moved) {
  if (!Usable(moved)) return;
  // If the answering address has left the list, the moved address goes in front. Otherwise every
  // copy is replaced in place, so [A, A, B] moved from A to C becomes [C, C, B].
  if (!Contains(addresses_, used)) {
    addresses_.insert(addresses_.begin(), moved);
    return;
  }
  std::replace(addresses_.begin(), addresses_.end(), used, moved);
}

PauseEnd ReportSender::Pause(uint32_t ms) {
  // Raised before finishing is read, and finishing is raised before Pausing is read: one of the two sides
  // always sees the other, so a finishing caller never waits out a pause.
  pausing_ = true;
  if (finishing_) {
    pausing_ = false;
    return PauseEnd::Skipped;
  }
  // Wait returns true when stopped, which ends the pause early.
  const bool stopped = platform_.Wait(ms);
  pausing_ = false;
  return stopped ? PauseEnd::Stopped : PauseEnd::Waited;
}

void ReportSender::CloseConnection() {
  // Close runs only for an open connection, so a repeated call closes nothing.
  if (connected_) platform_.Close();
  connected_ = false;
}

}  // namespace dr
