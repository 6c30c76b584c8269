/*
 * Computes child rectangles for a horizontal or vertical box and the height a box needs.
 * ArrangeBox makes two passes: the first sums the fixed sizes and paddings of the visible items
 * and counts the flexible ones, and the second lays them out along a cursor. All sums are done in
 * 64 bits and clamped back to int.
 */
#include "toolkit/box_layout.h"

#include <algorithm>
#include <cstdint>

namespace toolkit {
namespace {

// Limits results to half the int range, so the difference of two clamped values, such as a width
// computed as right minus left, still fits in an int.
int Clamp(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

std::vector<Rect> ArrangeBox(Axis axis, const Rect& area, std::span<const BoxItem> items) {
  const bool horizontal = axis == Axis::kHorizontal;
  const auto mainSize = [&](const BoxItem& item) { return horizontal ? item.width : item.height; };
  const auto mainPadding = [&](const BoxItem& item) -> int64_t {
    return horizontal ? int64_t{item.padding.left} + item.padding.right
                      : int64_t{item.padding.top} + item.padding.bottom;
  };

  int64_t fixed = 0;
  int64_t flexibleCount = 0;
  for (const BoxItem& item : items) {
    if (!item.visible) continue;
    // Padding along the main axis counts as fixed space for flexible items too.
    fixed += mainPadding(item) + mainSize(item);
    if (mainSize(item) == 0) ++flexibleCount;
  }
  const int64_t available = horizontal ? area.Width() : area.Height();
  const int64_t spare = std::max<int64_t>(0, available - fixed);
  // With 61 pixels to spare and 3 flexible items, the share is 20 and the leftover is 1, so the
  // last flexible item gets 21.
  const int64_t share = flexibleCount > 0 ? spare / flexibleCount : 0;
  int64_t leftover = flexibleCount > 0 ? spare - share * flexibleCount : 0;  // goes to the last flexible item
  int64_t flexibleSeen = 0;

  std::vector<Rect> rects;
  rects.reserve(items.size());
  int64_t cursor = horizontal ? area.left : area.top;
  for (const BoxItem& item : items) {
    if (!item.visible) {
      // A hidden item does not move the cursor, so it takes no space.
      rects.push_back(Rect{area.left, area.top, area.left, area.top});
      continue;
    }
    int64_t length = mainSize(item);
    if (length == 0) {
      length = share;
      if (++flexibleSeen == flexibleCount) length += leftover;
    }
    const Insets& pad = item.padding;
    Rect rect;
    if (horizontal) {
      const int64_t crossAvailable = std::max<int64_t>(0, int64_t{area.Height()} - pad.top - pad.bottom);
      const int64_t height = item.height > 0 ? item.height : crossAvailable;
      rect.left = Clamp(cursor + pad.left);
      rect.right = Clamp(cursor + pad.left + length);
      rect.top = Clamp(int64_t{area.top} + pad.top);
      rect.bottom = Clamp(int64_t{area.top} + pad.top + height);
    } else {
      const int64_t crossAvailable = std::max<int64_t>(0, int64_t{area.Width()} - pad.left - pad.right);
      const int64_t width = item.width > 0 ? item.width : crossAvailable;
      rect.top = Clamp(cursor + pad.top);
      rect.bottom = Clamp(cursor + pad.top + length);
      rect.left = Clamp(int64_t{area.left} + pad.left);
      rect.right = Clamp(int64_t{area.left} + pad.left + width);
    }
    // The next item starts after this item's padding on both sides and its length.
    cursor += mainPadding(item) + length;
    rects.push_back(rect);
  }
  return rects;
}

int NaturalHeight(Axis axis, std::span<const BoxItem> items) {
  int64_t total = 0;
  for (const BoxItem& item : items) {
    if (!item.visible) continue;
    // Heights are used on both axes: with two items of height 10 and 20, each padded 2 above and 2
    // below, a vertical box needs 36 and a horizontal one needs 24.
    const int64_t extent = int64_t{item.padding.top} + item.height + item.padding.bottom;
    total = axis == Axis::kVertical ? total + extent : std::max(total, extent);
  }
  return Clamp(std::max<int64_t>(0, total));
}

}  // namespace toolkit
