/*
 * Holds a progress value kept inside an ordered range and turns it into a filled pixel width,
 * doing that multiplication in 64 bits so a large width times a large span cannot overflow int.
 */
#include "toolkit/progress_range.h"

#include <algorithm>
#include <cstdint>

namespace toolkit {

ProgressRange::ProgressRange(int minimum, int maximum, int value)
    : minimum_(std::min(minimum, maximum)),
      maximum_(std::max(minimum, maximum)),
      value_(std::clamp(value, minimum_, maximum_)) {}

bool ProgressRange::SetValue(int value) {
  if (value == value_ || value < minimum_ || value > maximum_) return false;
  value_ = value;
  return true;
}

int ProgressRange::FilledWidth(int width) const {
  if (width <= 0 || maximum_ == minimum_) return 0;
  const int64_t span = int64_t{maximum_} - minimum_;
  // Example: width 200, range 0..3, value 1 gives 200 * 1 / 3 = 66 pixels, rounded down.
  return static_cast<int>(int64_t{width} * (int64_t{value_} - minimum_) / span);
}

}  // namespace toolkit
