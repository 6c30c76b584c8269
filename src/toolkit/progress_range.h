// The value model of a progress bar. A value equal to the current one or outside [minimum, maximum] is
// ignored, so a caller may set it as often as it likes and a stray value cannot overfill the bar.
#pragma once

namespace toolkit {

class ProgressRange {
 public:
  // A reversed range is put in order; the value is brought inside it.
  ProgressRange(int minimum, int maximum, int value);

  // True when the value changed (and the bar must be redrawn).
  bool SetValue(int value);
  int Value() const { return value_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }

  // How many of `width` pixels the filled part covers: width * (value - min) / (max - min), rounded
  // down; 0 for an empty range.
  int FilledWidth(int width) const;

 private:
  int minimum_;
  int maximum_;
  int value_;
};

}  // namespace toolkit
