/*
 * Implements SenderPlatform over Winsock, using a non-blocking IPv4 socket and one manual-reset
 * event as the stop signal. Connect, SendAll and ReceiveExact never block outright: each stall
 * goes through WaitReady, which polls select in slices of at most 50 ms and tests the event before
 * every slice. Setting the event therefore ends any wait within about one slice. Connect closes
 * any earlier socket first, and each of its failing paths closes the socket it made.
 */
#include "report/component/winsock_platform_win.h"

#include <ws2tcpip.h>

#include <algorithm>

// RtlGenRandom (advapi32's SystemFunction036): padding bytes only need to vary, so a failure falls back
// to a generator seeded from the clock.
extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);

namespace dr {
namespace {

constexpr uint32_t kPollSliceMs = 50;
constexpr uint32_t kConnectTimeoutMs = 10000;
constexpr uint32_t kIoTimeoutMs = 20000;
constexpr int kSocketBufferSize = 65536;

}  // namespace

uint32_t UnixNowSeconds() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  constexpr uint64_t kEpochDifference = 116444736000000000ull;  // 1601 -> 1970 in 100 ns
  // FILETIME counts 100 ns units since 1601, and times before 1970 give 0. For example, ticks =
  // kEpochDifference + 25,000,000 gives 2 seconds.
  return ticks < kEpochDifference ? 0 : static_cast<uint32_t>((ticks - kEpochDifference) / 10000000ull);
}

// The event uses manual reset and starts unset. Once RequestStop sets it, it stays set, so every
// later Wait and poll reports stopped.
WinsockPlatform::WinsockPlatform() : stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  randomState_ = ::GetTickCount64() ^ (uint64_t{::GetCurrentProcessId()} << 32) ^ 0x9E3779B97F4A7C15ull;
}

WinsockPlatform::~WinsockPlatform() { Close(); }

uint64_t WinsockPlatform::TickMs() { return ::GetTickCount64(); }

uint32_t WinsockPlatform::NowSeconds() { return UnixNowSeconds(); }

bool WinsockPlatform::Wait(uint32_t ms) {
  // Without an event there is nothing to wait on and nothing could stop the thread: act as stopped.
  if (!stop_) return true;
  // Returns true only when the event is set; a timeout returns false. Wait(0) tests the event
  // without blocking.
  return ::WaitForSingleObject(stop_.Get(), ms) == WAIT_OBJECT_0;
}

std::optional<Ipv4> WinsockPlatform::Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return std::nullopt;
  std::optional<Ipv4> address;
  for (addrinfo* ai = result; ai != nullptr && !address; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
      address = ntohl(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr);
    }
  }
  ::freeaddrinfo(result);
  return address;
}

WinsockPlatform::Ready WinsockPlatform::WaitReady(bool forWrite, uint32_t timeoutMs) {
  const uint64_t deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    if (Wait(0)) return Ready::Stopped;
    const uint64_t now = ::GetTickCount64();
    if (now >= deadline) return Ready::TimedOut;
    // The last slice is cut to the time that remains: with 120 ms left, the slices are 50, 50 and
    // 20 ms.
    const uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(kPollSliceMs, deadline - now));
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket_.Get(), &ready);
    // A connect that fails shows in the exception set; on a connected socket that set means urgent data.
    if (forWrite) FD_SET(socket_.Get(), &failed);
    timeval tv{0, static_cast<long>(slice) * 1000};
    // Winsock ignores the first argument. Writable means a pending connect has finished or send
    // has room; readable means data has arrived or the peer has closed.
    const int n = ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &tv);
    if (n == SOCKET_ERROR) return Ready::Failed;
    // This is checked before readiness, so a failed connect is reported even when the socket also
    // shows as writable.
    if (FD_ISSET(socket_.Get(), &failed)) return Ready::Failed;
    if (n > 0 && FD_ISSET(socket_.Get(), &ready)) return Ready::Yes;
  }
}

IoResult WinsockPlatform::Connect(Ipv4 address, uint16_t port) {
  Close();
  socket_.Reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket_) return IoResult::Failed;
  const int size = kSocketBufferSize;
  ::setsockopt(socket_.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof(size));
  ::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof(size));
  u_long nonBlocking = 1;
  if (::ioctlsocket(socket_.Get(), FIONBIO, &nonBlocking) != 0) {
    Close();
    return IoResult::Failed;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(address);
  // A non-blocking connect seldom completes at once; the usual answer is WSAEWOULDBLOCK, and the
  // outcome is awaited below.
  if (::connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) return IoResult::Ok;
  if (::WSAGetLastError() != WSAEWOULDBLOCK) {
    Close();
    return IoResult::Failed;
  }
  const Ready ready = WaitReady(true, kConnectTimeoutMs);
  if (ready == Ready::Yes) {
    int error = 0;
    int length = sizeof(error);
    // Being writable does not prove the connect succeeded; SO_ERROR holds its actual result.
    if (::getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0) {
      return IoResult::Ok;
    }
  }
  Close();
  return ready == Ready::Stopped ? IoResult::Stopped : IoResult::Failed;
}

IoResult WinsockPlatform::SendAll(std::span<const uint8_t> bytes) {
  if (!socket_) return IoResult::Failed;
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Chunks of at most 64 KiB keep the count within int. The 20 s limit applies to each stall,
    // not to the whole transfer, so a peer that is slow but still accepting data is not cut off.
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 0x10000));
    const int n = ::send(socket_.Get(), reinterpret_cast<const char*>(bytes.data() + sent), chunk, 0);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    const int error = ::WSAGetLastError();
    if (n == SOCKET_ERROR && error == WSAEWOULDBLOCK) {
      const Ready ready = WaitReady(true, kIoTimeoutMs);
      if (ready == Ready::Yes) continue;
      return ready == Ready::Stopped ? IoResult::Stopped : IoResult::Failed;
    }
    return error == WSAECONNRESET ? IoResult::Reset : IoResult::Failed;
  }
  return IoResult::Ok;
}

IoResult WinsockPlatform::ReceiveExact(std::span<uint8_t> out) {
  if (!socket_) return IoResult::Failed;
  size_t got = 0;
  while (got < out.size()) {
    // Waiting before each recv means a read never blocks; the 20 s limit restarts after every
    // chunk received.
    const Ready ready = WaitReady(false, kIoTimeoutMs);
    if (ready == Ready::Stopped) return IoResult::Stopped;
    if (ready != Ready::Yes) {
      // select reports a reset socket as failed; ask the socket what happened.
      int error = 0;
      int length = sizeof(error);
      ::getsockopt(socket_.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
      return error == WSAECONNRESET ? IoResult::Reset : IoResult::Failed;
    }
    const int chunk = static_cast<int>(std::min<size_t>(out.size() - got, 0x10000));
    const int n = ::recv(socket_.Get(), reinterpret_cast<char*>(out.data() + got), chunk, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return IoResult::Failed;  // the peer closed the connection
    const int error = ::WSAGetLastError();
    // Readiness can be spurious, so the loop goes back to WaitReady instead of failing.
    if (error == WSAEWOULDBLOCK) continue;
    return error == WSAECONNRESET ? IoResult::Reset : IoResult::Failed;
  }
  return IoResult::Ok;
}

void WinsockPlatform::Close() { socket_.Reset(); }

void WinsockPlatform::RandomBytes(uint8_t* out, size_t size) {
  // A zero size returns before the system call. The xorshift fallback runs only when that call
  // fails, taking bits 24 to 31 of the state for each byte.
  if (size == 0 || SystemFunction036(out, static_cast<ULONG>(size))) return;
  for (size_t i = 0; i < size; ++i) {
    randomState_ ^= randomState_ << 13;
    randomState_ ^= randomState_ >> 7;
    randomState_ ^= randomState_ << 17;
    out[i] = static_cast<uint8_t>(randomState_ >> 24);
  }
}

}  // namespace dr
