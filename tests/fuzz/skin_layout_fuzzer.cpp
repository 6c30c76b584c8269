// The skin's layout XML and the attribute value parsers, on damaged or replaced text. A layout that is
// accepted must hold only values its builders can take: sizes within the dimension limit, nesting
// within the depth limit, children only below layouts; the box arithmetic and the progress model then
// run over it without overflow, and every number a value parser accepts reads back from its decimal text.
//
// Input: a mode byte, then the text. Even: a whole layout. Odd: one attribute value for every parser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/box_layout.h"
#include "toolkit/layout_desc.h"
#include "toolkit/progress_range.h"
#include "toolkit/skin_values.h"

namespace {

using namespace toolkit;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool InDimension(int value) { return value >= -kMaxDimension && value <= kMaxDimension; }

bool InsetsInDimension(const Insets& insets) {
  return InDimension(insets.left) && InDimension(insets.top) && InDimension(insets.right) &&
         InDimension(insets.bottom);
}

bool IsLayout(ControlKind kind) {
  return kind == ControlKind::kVerticalLayout || kind == ControlKind::kHorizontalLayout;
}

void CheckControl(const ControlDesc& control, const Rect& area, int depth) {
  Check(depth <= kMaxLayoutDepth);
  Check(control.width >= 0 && control.width <= kMaxDimension);
  Check(control.height >= 0 && control.height <= kMaxDimension);
  Check(control.borderSize >= 0 && control.borderSize <= kMaxDimension);
  Check(control.font >= -1 && control.font <= kMaxDimension);
  Check(InsetsInDimension(control.padding) && InsetsInDimension(control.textPadding));
  Check(control.children.empty() || IsLayout(control.kind));

  if (control.kind == ControlKind::kProgress) {
    ProgressRange range(control.minValue, control.maxValue, control.value);
    Check(range.Minimum() <= range.Maximum());
    Check(range.Value() >= range.Minimum() && range.Value() <= range.Maximum());
    const int width = area.Width() > 0 ? area.Width() : 0;
    const int filled = range.FilledWidth(width);
    Check(filled >= 0 && filled <= width);
  }
  if (!IsLayout(control.kind)) return;

  const Axis axis = control.kind == ControlKind::kHorizontalLayout ? Axis::kHorizontal : Axis::kVertical;
  std::vector<BoxItem> items;
  for (const ControlDesc& child : control.children) {
    items.push_back(BoxItem{child.visible, child.width, child.height, child.padding});
  }
  (void)NaturalHeight(axis, items);
  const std::vector<Rect> rects = ArrangeBox(axis, area, items);
  Check(rects.size() == items.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    if (!items[i].visible) Check(rects[i].Empty());
    CheckControl(control.children[i], rects[i], depth + 1);
  }
}

void CheckLayout(std::string_view xml) {
  std::string error;
  const auto layout = ParseLayout(xml, &error);
  if (!layout) {
    Check(!error.empty());
    return;
  }
  Check(layout->size.width > 0 && layout->size.width <= kMaxDimension);
  Check(layout->size.height > 0 && layout->size.height <= kMaxDimension);
  Check(layout->captionHeight >= 0 && layout->captionHeight <= kMaxDimension);
  for (const FontDesc& font : layout->fonts) Check(font.size > 0 && font.size <= 400);
  CheckControl(layout->root, Rect{0, 0, layout->size.width, layout->size.height}, 0);
}

void CheckValue(std::string_view text) {
  if (const auto value = ParseInt(text)) {
    Check(InDimension(*value));
    Check(ParseInt(std::to_string(*value)) == value);
  }
  if (const auto color = ParseColor(text)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%08X", *color);
    Check(ParseColor(hex) == color);
  }
  if (const auto insets = ParseInsets(text)) {
    Check(InsetsInDimension(*insets));
    const std::string again = std::to_string(insets->left) + "," + std::to_string(insets->top) + "," +
                              std::to_string(insets->right) + "," + std::to_string(insets->bottom);
    Check(ParseInsets(again) == insets);
  }
  if (const auto rect = ParseRect(text)) Check(rect->right >= rect->left && rect->bottom >= rect->top);
  if (const auto size = ParseSize(text)) {
    Check(size->width >= 0 && size->height >= 0 && size->width <= kMaxDimension && size->height <= kMaxDimension);
  }
  if (const auto flag = ParseBool(text)) Check(text.find(*flag ? "true" : "false") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    CheckLayout(text);
  } else {
    CheckValue(text);
  }
  return 0;
}
