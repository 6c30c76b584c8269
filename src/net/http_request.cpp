// The platform-independent members of the request and its cancellation handle.
#include "net/http_client.h"

// The armed callback runs at most once and under the lock, so Arm and Disarm cannot run
// concurrently with it.
void HttpCancellation::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) return;
  cancelled_ = true;
  if (onCancel_) onCancel_();
}

bool HttpCancellation::IsCancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

// Arming after a cancel runs the callback at once and returns false instead of storing it.
bool HttpCancellation::Arm(std::function<void()> onCancel) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) {
    if (onCancel) onCancel();
    return false;
  }
  onCancel_ = std::move(onCancel);
  return true;
}

void HttpCancellation::Disarm() {
  std::lock_guard<std::mutex> lock(mutex_);
  onCancel_ = nullptr;
}

HttpRequest::HttpRequest(std::wstring url, ProgressCallback progress)
    : url_(std::move(url)), progress_(std::move(progress)) {}

void HttpRequest::SetBody(const void* data, size_t length) {
  // A zero length clears the body without reading data, so data may be null then.
  if (length == 0) {
    body_.clear();
  } else {
    body_.assign(static_cast<const char*>(data), length);
  }
}

void HttpRequest::SetTimeouts(int32_t resolveMs, int32_t connectMs, int32_t sendMs, int32_t receiveMs) {
  timeouts_[0] = resolveMs;
  timeouts_[1] = connectMs;
  timeouts_[2] = sendMs;
  timeouts_[3] = receiveMs;
}

void HttpRequest::ReportProgress(uint64_t bytes) const {
  // Progress is a percentage of contentLength_; with an unknown length of 0 nothing is reported,
  // so there is no division by zero.
  if (progress_ && contentLength_ != 0) {
    progress_(static_cast<double>(bytes) * 100.0 / static_cast<double>(contentLength_));
  }
}
