/*
 * Tracks the cancellation object of each running HTTPS report so that CancelAll can stop them all.
 * One mutex guards the list and the cancelled flag. Begin registers a send, End removes it, and
 * once CancelAll has run every later Begin hands out an object that is already cancelled.
 */
#include "report/reports_in_flight.h"

#include <algorithm>

std::shared_ptr<HttpCancellation> ReportsInFlight::Begin() {
  auto cancellation = std::make_shared<HttpCancellation>();
  std::lock_guard<std::mutex> lock(mutex_);
  // A send begun after CancelAll is never listed, so its End finds nothing to remove.
  if (cancelled_) {
    cancellation->Cancel();
  } else {
    sends_.push_back(cancellation);
  }
  return cancellation;
}

void ReportsInFlight::End(const std::shared_ptr<HttpCancellation>& cancellation) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Removes by pointer identity; an unknown or already removed cancellation leaves the list
  // unchanged.
  sends_.erase(std::remove(sends_.begin(), sends_.end(), cancellation), sends_.end());
}

void ReportsInFlight::CancelAll() {
  std::vector<std::shared_ptr<HttpCancellation>> sends;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    // The swap empties the list, so sends that finish while they are being cancelled call End on
    // an empty list.
    sends.swap(sends_);
  }
  // Outside the lock: a cancellation runs its request's action (closing its wait) under its own lock.
  for (const auto& send : sends) send->Cancel();
}

size_t ReportsInFlight::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sends_.size();
}
