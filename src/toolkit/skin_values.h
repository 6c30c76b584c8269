// The small value types of a skin layout and the parsers of their attribute texts. Every parser
// returns nothing for a text it cannot take whole, so a typo in a layout is refused at load instead of
// turning into a zero somewhere on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace toolkit {

// Colours are 0xAARRGGBB.
using Argb = uint32_t;

// Space around a control (left, top, right, bottom); values may be negative.
struct Insets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Insets&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Edges, right and bottom exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const Rect&) const = default;
};

// Layout dimensions stay within this magnitude so that sums over a few hundred controls cannot overflow.
inline constexpr int kMaxDimension = 100000;

// "#AARRGGBB", "0xAARRGGBB" or "#RRGGBB" (opaque).
std::optional<Argb> ParseColor(std::string_view text);
// A decimal integer with optional sign, within [-kMaxDimension, kMaxDimension].
std::optional<int> ParseInt(std::string_view text);
// "true" or "false".
std::optional<bool> ParseBool(std::string_view text);
// "left,top,right,bottom".
std::optional<Insets> ParseInsets(std::string_view text);
// "left,top,right,bottom" with right >= left and bottom >= top.
std::optional<Rect> ParseRect(std::string_view text);
// "width,height", both at least 0.
std::optional<Size> ParseSize(std::string_view text);

}  // namespace toolkit
