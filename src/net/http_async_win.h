// The asynchronous call plumbing under HttpRequest.
//
// The session runs in WinHTTP's asynchronous mode although Send is synchronous for its caller: the
// calling thread waits for each completion together with the cancellation event. A request that is
// blocked on a silent server can so be given up at once; closing a synchronous request's handle from
// another thread does not interrupt a pending read (it runs into the receive timeout first).
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <string>

#include "net/http_body_pump_win.h"
#include "net/http_client.h"
#include "util/scoped_handle_win.h"

using InternetHandle = ScopedWinHttpHandle;

// Closes a session kept as HttpRequest's untyped handle (its header includes no Windows header).
inline void CloseSession(void* session) { InternetHandle closing(static_cast<HINTERNET>(session)); }

// The completion state of one request handle, shared with WinHTTP's threads. Two references: the
// request's owner, and the handle itself until its closing notification. So a completion that arrives
// after a cancelled Send has returned still lands in memory that is alive, and the read blocks and the
// request body, which WinHTTP may still touch, live here too.
class AsyncCall {
 public:
  AsyncCall() : done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  AsyncCall(const AsyncCall&) = delete;
  AsyncCall& operator=(const AsyncCall&) = delete;

  bool Valid() const { return done_.Valid(); }
  HANDLE Done() const { return done_.Get(); }
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  void Complete(DWORD status, DWORD error, DWORD bytes) {
    if (pump_.Active()) {
      pump_.OnCompletion(status, error, bytes);
      return;
    }
    status_ = status;
    error_ = error;
    bytes_ = bytes;
    ::SetEvent(done_.Get());
  }
  DWORD Status() const { return status_; }
  DWORD Error() const { return error_; }
  DWORD Bytes() const { return bytes_; }
  // The request body WinHTTP sends from, and the body read that completions feed.
  std::string& Body() { return body_; }
  BodyPump& Pump() { return pump_; }

 private:
  ~AsyncCall() = default;
  std::string body_;
  BodyPump pump_;
  ScopedHandle done_;
  std::atomic<int> refs_{2};
  DWORD status_ = 0;
  DWORD error_ = 0;
  DWORD bytes_ = 0;
};

// The status callback of every session: hands each completion to the AsyncCall named by the context.
void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;

// The cancellation event of one Send: set by HttpCancellation::Cancel from any thread.
class CancelSignal {
 public:
  explicit CancelSignal(HttpCancellation* cancellation) : cancellation_(cancellation) {
    if (cancellation_ == nullptr) return;
    event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) {
      error_ = ::GetLastError();
      return;
    }
    HANDLE event = event_.Get();
    cancellation_->Arm([event] { ::SetEvent(event); });
  }
  ~CancelSignal() {
    if (cancellation_ != nullptr) cancellation_->Disarm();
  }
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  DWORD Error() const { return error_; }
  HANDLE Event() const { return event_.Get(); }
  bool Fired() const { return event_ && ::WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }
  // As Fired, without a call into the kernel.
  bool Requested() const { return cancellation_ != nullptr && cancellation_->IsCancelled(); }

 private:
  HttpCancellation* cancellation_;
  ScopedHandle event_;
  DWORD error_ = 0;
};
