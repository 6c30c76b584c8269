// Streams a response body on WinHTTP's side so that the thread waiting for it wakes once per block, not
// once per read.
//
// Each completion issues the next call from the status callback itself: on Wine that keeps the read loop
// on WinHTTP's worker thread (no thread switch per TLS record); on Windows a call that completes at once
// is taken up by a loop, not by recursion. Only what is there is read, never more: asked for more, WinHTTP
// may hold the call until the buffer is full, and the bytes that came before a stall would then be lost
// to a cancel. The reads coalesce into blocks of at least kHandOver bytes (or what came within
// kHandOverMs, also when the body stalls), which the waiting thread writes while the next block fills. Handing a block over costs
// no kernel object: the waiting thread sleeps on a condition variable.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class BodyPump {
 public:
  static constexpr DWORD kHandOver = 256 * 1024;
  static constexpr ULONGLONG kHandOverMs = 100;
  static constexpr DWORD kMaxRead = 64 * 1024;

  BodyPump() = default;
  BodyPump(const BodyPump&) = delete;
  BodyPump& operator=(const BodyPump&) = delete;

  // Allocates the blocks; returns the system error or 0.
  DWORD Prepare();
  // Starts reading the body of request; the calling thread may run the first reads itself. From here
  // on the request's read completions belong to the pump.
  void Start(HINTERNET request);
  bool Active() const { return active_.load(std::memory_order_acquire); }
  // A completion of the request, from the status callback.
  void OnCompletion(DWORD status, DWORD error, DWORD bytes);

  enum class State { Reading, Ended, Failed };
  struct Ready {
    const char* data = nullptr;  // the oldest block handed over; nullptr when none is
    DWORD size = 0;
    State state = State::Reading;  // Reading: the wait ran out first
    DWORD error = 0;               // Failed: the error
    bool issueFailed = false;      // Failed: a call was refused rather than completed with an error
  };
  // Waits up to timeoutMs for a block or the end of the body. A body that has stalled for kHandOverMs
  // still gives the bytes that came before (the window shows them, the file holds them).
  Ready WaitReady(DWORD timeoutMs);
  void Release();  // done with the block WaitReady gave

  // No call is issued any more, and the bytes already read into the block being filled are handed
  // over: WaitReady gives all that arrived.
  void Stop();

 private:
  static constexpr size_t kBlocks = 4;
  static constexpr DWORD kBlockSize = kHandOver + kMaxRead;
  enum class Op { None, Query, Read };
  struct Block {
    std::unique_ptr<char[]> data;
    DWORD size = 0;
  };

  Op NextLocked(char** target, DWORD* length);
  void HandOverLocked();
  void FinishLocked(State state, DWORD error);
  void Drive();

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;   // no call is being issued
  CONDITION_VARIABLE ready_ = CONDITION_VARIABLE_INIT;  // a block was handed over or the body ended
  std::array<Block, kBlocks> blocks_;
  HINTERNET request_ = nullptr;
  std::atomic<bool> active_{false};
  uint64_t handedOver_ = 0;  // blocks handed over; blocks_[handedOver_ % kBlocks] is the one filling
  uint64_t released_ = 0;    // blocks the reader is done with
  ULONGLONG fillStart_ = 0;  // when the filling block got its first bytes
  // The last completion, or 0 before the first call.
  DWORD lastStatus_ = 0;
  DWORD lastError_ = 0;
  DWORD lastBytes_ = 0;
  bool pending_ = false;  // a completion came while its call was being issued: the issuer acts on it
  bool issuing_ = false;
  bool reading_ = false;  // a read into the filling block is under way
  bool parked_ = false;   // every block is full: reading goes on when the reader releases one
  bool stopped_ = false;
  State state_ = State::Reading;
  DWORD error_ = 0;
  bool issueFailed_ = false;
};
