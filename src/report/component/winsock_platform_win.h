// The sender's platform on Windows: Winsock for the connection and name lookups, one manual-reset event
// for the stop signal that every wait and every poll watches.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "report/component/report_sender.h"
#include "util/scoped_handle_win.h"

namespace dr {

class WinsockPlatform final : public SenderPlatform {
 public:
  WinsockPlatform();
  ~WinsockPlatform() override;
  WinsockPlatform(const WinsockPlatform&) = delete;
  WinsockPlatform& operator=(const WinsockPlatform&) = delete;

  bool valid() const { return stop_.Valid(); }
  void RequestStop() { ::SetEvent(stop_.Get()); }

  uint64_t TickMs() override;
  uint32_t NowSeconds() override;
  bool Wait(uint32_t ms) override;
  std::optional<Ipv4> Resolve(const std::string& host) override;
  IoResult Connect(Ipv4 address, uint16_t port) override;
  IoResult SendAll(std::span<const uint8_t> bytes) override;
  IoResult ReceiveExact(std::span<uint8_t> out) override;
  void Close() override;
  void RandomBytes(uint8_t* out, size_t size) override;

 private:
  enum class Ready { Yes, TimedOut, Failed, Stopped };
  // Polls the socket in short slices until it is ready for reading or writing, the time runs out or the
  // stop signal is set.
  Ready WaitReady(bool forWrite, uint32_t timeoutMs);

  ScopedHandle stop_;
  ScopedSocket socket_;
  uint64_t randomState_ = 0;
};

uint32_t UnixNowSeconds();

}  // namespace dr
