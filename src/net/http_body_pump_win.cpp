#include "net/http_body_pump_win.h"

#include <algorithm>
#include <new>

namespace {

class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ::ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

}  // namespace

DWORD BodyPump::Prepare() {
  for (Block& block : blocks_) {
    block.data.reset(new (std::nothrow) char[kBlockSize]);
    if (!block.data) return ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

void BodyPump::Start(HINTERNET request) {
  request_ = request;
  active_.store(true, std::memory_order_release);
  Drive();
}

void BodyPump::OnCompletion(DWORD status, DWORD error, DWORD bytes) {
  {
    Locked locked(lock_);
    if (stopped_) return;
    lastStatus_ = status;
    lastError_ = error;
    lastBytes_ = bytes;
    reading_ = false;
    if (issuing_) {
      pending_ = true;
      return;
    }
  }
  Drive();
}

// Issues calls until one is left pending, or none is due (the body ended, failed, was stopped, or every
// block is full). The lock is never held across a WinHTTP call: a call may complete inside itself.
void BodyPump::Drive() {
  for (;;) {
    char* target = nullptr;
    DWORD length = 0;
    Op op;
    {
      Locked locked(lock_);
      op = NextLocked(&target, &length);
      if (op == Op::None) return;
      issuing_ = true;
      pending_ = false;
      reading_ = op == Op::Read;
    }
    const BOOL issued = op == Op::Query ? ::WinHttpQueryDataAvailable(request_, nullptr)
                                        : ::WinHttpReadData(request_, target, length, nullptr);
    const DWORD error = issued ? 0 : ::GetLastError();
    Locked locked(lock_);
    issuing_ = false;
    if (stopped_) ::WakeAllConditionVariable(&idle_);
    if (!issued) {
      reading_ = false;
      issueFailed_ = true;
      FinishLocked(State::Failed, error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR);
      return;
    }
    if (!pending_) return;  // the completion comes later, to OnCompletion
  }
}

BodyPump::Op BodyPump::NextLocked(char** target, DWORD* length) {
  if (stopped_ || state_ != State::Reading) return Op::None;
  switch (lastStatus_) {
    case 0:
      return Op::Query;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: {
      if (lastBytes_ == 0) {
        FinishLocked(State::Ended, 0);
        return Op::None;
      }
      if (handedOver_ - released_ == kBlocks) {
        parked_ = true;
        return Op::None;
      }
      Block& block = blocks_[handedOver_ % kBlocks];
      *target = block.data.get() + block.size;
      *length = std::min(lastBytes_, kMaxRead);
      return Op::Read;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
      if (lastBytes_ == 0) {
        FinishLocked(State::Ended, 0);
        return Op::None;
      }
      Block& block = blocks_[handedOver_ % kBlocks];
      const ULONGLONG now = ::GetTickCount64();
      if (block.size == 0) fillStart_ = now;
      block.size += lastBytes_;
      lastStatus_ = 0;
      if (block.size >= kHandOver || now - fillStart_ >= kHandOverMs) HandOverLocked();
      return Op::Query;
    }
    default:
      FinishLocked(State::Failed, lastError_ != 0 ? lastError_ : ERROR_WINHTTP_INTERNAL_ERROR);
      return Op::None;
  }
}

void BodyPump::HandOverLocked() {
  // With every block handed over there is no block filling (the index names a full one).
  if (handedOver_ - released_ == kBlocks || blocks_[handedOver_ % kBlocks].size == 0) return;
  ++handedOver_;
  ::WakeConditionVariable(&ready_);
}

void BodyPump::FinishLocked(State state, DWORD error) {
  HandOverLocked();
  state_ = state;
  error_ = error;
  ::WakeConditionVariable(&ready_);
}

BodyPump::Ready BodyPump::WaitReady(DWORD timeoutMs) {
  Locked locked(lock_);
  if (released_ == handedOver_ && state_ == State::Reading) {
    ::SleepConditionVariableSRW(&ready_, &lock_, timeoutMs, 0);
    // Nothing came for a while: what the filling block holds goes over unless a read still writes to it
    // (which ends at once: it asked only for what was there).
    if (released_ == handedOver_ && state_ == State::Reading && !reading_ &&
        blocks_[handedOver_ % kBlocks].size > 0 && ::GetTickCount64() - fillStart_ >= kHandOverMs) {
      HandOverLocked();
    }
  }
  Ready ready;
  if (released_ < handedOver_) {
    const Block& block = blocks_[released_ % kBlocks];
    ready.data = block.data.get();
    ready.size = block.size;
  }
  ready.state = state_;
  ready.error = error_;
  ready.issueFailed = issueFailed_;
  return ready;
}

void BodyPump::Release() {
  bool resume = false;
  {
    Locked locked(lock_);
    if (released_ == handedOver_) return;
    blocks_[released_ % kBlocks].size = 0;
    ++released_;
    resume = parked_ && !stopped_;
    parked_ = false;
  }
  if (resume) Drive();
}

void BodyPump::Stop() {
  Locked locked(lock_);
  if (stopped_) return;
  stopped_ = true;
  while (issuing_) ::SleepConditionVariableSRW(&idle_, &lock_, INFINITE, 0);
  if (state_ == State::Reading) HandOverLocked();
}
