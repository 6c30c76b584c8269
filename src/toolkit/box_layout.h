// The arithmetic of the two layout containers. A horizontal box places its visible children left to
// right, a vertical one top to bottom; each child sits inside its padding. A child with a fixed size
// along the box's direction keeps it; the children without one share what is left equally (never less
// than nothing). Across the box a child keeps its fixed size or fills the box minus its padding.
#pragma once

#include <span>
#include <vector>

#include "toolkit/skin_values.h"

namespace toolkit {

enum class Axis { kHorizontal, kVertical };

struct BoxItem {
  bool visible = true;
  int width = 0;   // 0: flexible
  int height = 0;  // 0: flexible
  Insets padding;
};

// One rectangle per item, in the same order; hidden items get an empty rectangle at the area's corner.
std::vector<Rect> ArrangeBox(Axis axis, const Rect& area, std::span<const BoxItem> items);

// The height a box needs for its visible items when it is asked to fit them ("autoheight"): a vertical
// box adds its items up, a horizontal one takes the tallest. Flexible heights count as 0.
int NaturalHeight(Axis axis, std::span<const BoxItem> items);

}  // namespace toolkit
