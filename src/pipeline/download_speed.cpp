#include "pipeline/download_speed.h"

#include <limits>

uint32_t SpeedMeter::Sample(uint64_t bytes, uint64_t nowMs) {
  // A download that started over (the server ignored a resume) measures from its new start.
  if (!started_ || bytes < lastBytes_ || nowMs < lastMs_) {
    started_ = true;
    lastBytes_ = bytes;
    lastMs_ = nowMs;
    return lastSample_;
  }
  const uint64_t elapsedMs = nowMs - lastMs_;
  // Reports within one clock tick: the bytes count towards the next measured interval.
  if (elapsedMs == 0) return lastSample_;
  const uint64_t kbPerSecond = (bytes - lastBytes_) * 1000 / elapsedMs / 1024;
  lastSample_ = kbPerSecond > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                     : static_cast<uint32_t>(kbPerSecond);
  lastBytes_ = bytes;
  lastMs_ = nowMs;
  return lastSample_;
}

void SpeedSamples::Append(uint32_t sample) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (samples_.size() < kMaxSamples) samples_.push_back(sample);
}

void SpeedSamples::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.clear();
}

size_t SpeedSamples::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_.size();
}

bool SpeedSamples::Mean(uint32_t* mean) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (samples_.empty()) return false;
  uint32_t sum = 0;
  for (uint32_t sample : samples_) sum += sample;
  *mean = sum / static_cast<uint32_t>(samples_.size());
  return true;
}
