// The sender: takes packets from the store one at a time and delivers each over TCP to the report
// service, keeping the connection, the address lists, the name-resolution cache and the delivery times.
// Every wait and every piece of I/O goes through SenderPlatform, so the whole policy runs natively in
// tests with a scripted network and a recorded clock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/component/dr_settings.h"
#include "report/component/ipv4_address.h"
#include "report/component/packet_store.h"
#include "report/component/report_packet.h"
#include "report/component/tea_cipher.h"

namespace dr {

enum class IoResult { Ok, Failed, Reset, Stopped };

class SenderPlatform {
 public:
  virtual ~SenderPlatform() = default;
  virtual uint64_t TickMs() = 0;      // monotonic milliseconds
  virtual uint32_t NowSeconds() = 0;  // seconds since 1970
  // Waits on the stop signal; true when it is (or already was) set.
  virtual bool Wait(uint32_t ms) = 0;
  virtual std::optional<Ipv4> Resolve(const std::string& host) = 0;
  // At most one connection is open at a time. Connect waits at most 10 s, each send and read at most
  // 20 s; all of them give up with Stopped as soon as the stop signal is set.
  virtual IoResult Connect(Ipv4 address, uint16_t port) = 0;
  virtual IoResult SendAll(std::span<const uint8_t> bytes) = 0;
  virtual IoResult ReceiveExact(std::span<uint8_t> out) = 0;
  virtual void Close() = 0;
  virtual void RandomBytes(uint8_t* out, size_t size) = 0;
};

// Delivery times per service slot, written by the sender and read by clients on other threads.
class DeliveryTimes {
 public:
  uint32_t Get(uint16_t service) const { return slots_[service % kServiceSlots].load(); }
  void Set(uint16_t service, uint32_t seconds) { slots_[service % kServiceSlots].store(seconds); }

 private:
  std::array<std::atomic<uint32_t>, kServiceSlots> slots_{};
};

// Timing of the delivery policy, in milliseconds.
inline constexpr uint32_t kIdlePollMs = 50;
inline constexpr uint32_t kIdleCloseMs = 1000;
inline constexpr uint32_t kNextAddressWaitMs = 10000;
inline constexpr uint64_t kResolvedReuseMs = 28'800'000;  // 8 hours

// The wait after the n-th failed pass in a row: 15 s times n, 300 s from the 21st on.
uint32_t BackoffWaitMs(uint32_t consecutiveFailures);
// How long a failed name lookup stands before the next one: 5 minutes per failed lookup in a row
// (counted over all hosts), at most 60 minutes.
uint64_t LookupRetryMs(uint32_t consecutiveFailedLookups);

enum class DeliveryOutcome { Delivered, Rejected, Failed, Stopped };
enum class PauseEnd { Waited, Stopped, Skipped };

class ReportSender {
 public:
  ReportSender(SenderPlatform& platform, PacketStore& store, DeliveryTimes& times, TeaCipher cipher,
               std::vector<Ipv4> fallbacks);

  // The addresses and delivery times of an earlier run; addresses that do not parse are dropped.
  void LoadSettings(const DrSettings& settings);
  DrSettings Settings() const;

  // Delivers packets until the stop signal, or after Finish until the store is empty or a packet cannot be
  // delivered straight away; then closes the connection and drops what is still queued.
  void Run();
  // The last events of a run are raised just before the component is shut down: the thread is asked to
  // deliver what is queued first. Finishing never starts a pause or a backoff, so an unreachable service
  // costs no more than the caller's budget.
  void Finish() { finishing_ = true; }
  // True while the thread sits in a pause or a backoff: only the stop signal ends such a wait, so a
  // caller that finishes the thread should stop it at once instead.
  bool Pausing() const { return pausing_; }
  // One packet, with its backoff waits; a delivered packet's slot time is set by Run.
  DeliveryOutcome Deliver(const Packet& packet);

  const std::vector<Ipv4>& Addresses() const { return addresses_; }
  uint32_t ConsecutiveFailures() const { return failures_; }
  bool Connected() const { return connected_; }

 private:
  void PrepareAddresses(const Packet& packet);
  void BuildAddressList(const std::string& host);
  std::optional<Ipv4> LookUp(const std::string& host);
  std::optional<Ipv4> ResolvedAddress(const std::string& host) const;
  DeliveryOutcome Pass(const Packet& packet, std::span<const uint8_t> wire);
  IoResult SendAndRead(std::span<const uint8_t> wire, ResponseHeader& header, std::vector<uint8_t>& payload);
  void OnStatusDelivered(Ipv4 used, std::span<const uint8_t> payload);
  void OnStatusMoved(Ipv4 used, Ipv4 moved);
  void CloseConnection();
  // Pauses between addresses and backoffs; skipped once finishing.
  PauseEnd Pause(uint32_t ms);

  struct Lookup {
    bool ok = false;
    Ipv4 address = 0;
    uint64_t tick = 0;
  };

  SenderPlatform& platform_;
  PacketStore& store_;
  DeliveryTimes& times_;
  TeaCipher cipher_;
  std::vector<Ipv4> fallbacks_;

  std::map<std::string, Lookup> lookups_;
  uint32_t failedLookups_ = 0;
  std::map<std::string, std::vector<std::string>> hostAddresses_;

  bool haveHost_ = false;
  std::string host_;
  uint16_t port_ = 0;
  std::vector<Ipv4> addresses_;
  bool addressesHaveResolved_ = false;

  bool connected_ = false;
  Ipv4 connectedAddress_ = 0;
  bool haveStatusAddress_ = false;
  Ipv4 statusAddress_ = 0;  // the address of the last status-0 update
  uint32_t failures_ = 0;
  uint64_t lastSuccessTick_ = 0;

  std::atomic<bool> finishing_{false};
  std::atomic<bool> pausing_{false};
};

}  // namespace dr
