// Download speed: the meter that turns progress reports into kb/s samples (1 kb = 1024 bytes), and
// the bounded list of samples whose mean is stored as the average download speed.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Fed the bytes of the file so far at each progress report, with a millisecond clock reading; gives the
// speed since the previous report. The first report of a download sets the starting point (bytes
// resumed from an earlier attempt were not received now) and carries 0.
class SpeedMeter {
 public:
  void Restart() { *this = SpeedMeter(); }
  uint32_t Sample(uint64_t bytes, uint64_t nowMs);

 private:
  uint64_t lastMs_ = 0;
  uint64_t lastBytes_ = 0;
  uint32_t lastSample_ = 0;
  bool started_ = false;
};

// Appended on the window thread, cleared and read from the worker's tasks: every access is locked.
class SpeedSamples {
 public:
  static constexpr size_t kMaxSamples = 3000;

  void Append(uint32_t sample);  // dropped once kMaxSamples are stored
  void Clear();
  size_t Count() const;
  // The mean, rounding down, of the samples summed as wrapping 32-bit values; false when there are none.
  bool Mean(uint32_t* mean) const;

 private:
  mutable std::mutex mutex_;
  std::vector<uint32_t> samples_;
};
