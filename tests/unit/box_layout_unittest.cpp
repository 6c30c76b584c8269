/*
 * Checks three helpers. ArrangeBox places items along one axis inside an area: fixed sizes and
 * paddings come first, and items of size 0 share what is left. NaturalHeight either adds item
 * heights or takes the largest, depending on the axis. ProgressRange keeps its bounds in order and
 * its value inside them, and turns that value into a filled width.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/box_layout.h"
#include "toolkit/progress_range.h"

namespace {

using namespace toolkit;

TEST(BoxLayout, HeaderRowGivesTheLabelWhatTheButtonsLeave) {
  // A 462-wide, 35-high row: a flexible label and two small buttons at the right edge.
  const std::vector<BoxItem> row = {
      {true, 0, 0, {39, 6, 0, 0}},
      {true, 11, 9, {0, 11, 16, 0}},
      {true, 9, 9, {0, 11, 11, 0}},
  };
  // The fixed room is the label's left padding of 39 plus 11+16 and 9+11 for the buttons, 86 in
  // all, so the label gets 462 - 86 = 376 and spans 39..415; each button keeps its 9-high box
  // below a top padding of 11.
  const auto rects = ArrangeBox(Axis::kHorizontal, Rect{0, 0, 462, 35}, row);
  EXPECT_EQ(rects[0], (Rect{39, 6, 415, 35}));
  EXPECT_EQ(rects[1], (Rect{415, 11, 426, 20}));
  EXPECT_EQ(rects[2], (Rect{442, 11, 451, 20}));
}

TEST(BoxLayout, HiddenItemsTakeNoRoomAndNegativePaddingPullsBack) {
  // A vertical window: header 35 high, then pages of which only one is shown.
  const std::vector<BoxItem> pages = {
      {true, 0, 35, {}},
      {false, 0, 0, {0, 195, 0, 0}},
      {true, 0, 0, {0, 195, 0, 0}},
      {false, 0, 0, {0, 195, 0, 0}},
  };
  const auto rects = ArrangeBox(Axis::kVertical, Rect{0, 0, 462, 312}, pages);
  EXPECT_EQ(rects[0], (Rect{0, 0, 462, 35}));
  EXPECT_TRUE(rects[1].Empty());
  // Hidden items take no room, so the shown page starts at 35 + 195 = 230 and, being flexible,
  // runs to the bottom at 312.
  EXPECT_EQ(rects[2], (Rect{0, 230, 462, 312}));
  EXPECT_TRUE(rects[3].Empty());

  // Inside the shown page: a fixed button, then a flexible one lifted by a negative top padding.
  const std::vector<BoxItem> start = {{true, 130, 40, {166, 20, 0, 0}}, {true, 0, 0, {10, -10, 0, 0}}};
  const auto buttons = ArrangeBox(Axis::kHorizontal, rects[2], start);
  EXPECT_EQ(buttons[0], (Rect{166, 250, 296, 290}));
  // The second button starts at 296 + 10 = 306, and its top of 230 - 10 = 220 lies above the page
  // it is placed in.
  EXPECT_EQ(buttons[1], (Rect{306, 220, 462, 312}));
}

TEST(BoxLayout, FlexibleItemsShareTheRestExactlyAndNeverGoBelowNothing) {
  const std::vector<BoxItem> three = {{true, 0, 0, {}}, {true, 0, 0, {}}, {true, 0, 0, {}}};
  const auto rects = ArrangeBox(Axis::kHorizontal, Rect{0, 0, 100, 10}, three);
  EXPECT_EQ(rects[0].Width(), 33);
  EXPECT_EQ(rects[1].Width(), 33);
  // 100 / 3 rounds down to 33 for each item but the last, which ends at the area's right edge with
  // 34.
  EXPECT_EQ(rects[2], (Rect{66, 0, 100, 10}));  // the last one takes the remainder

  const std::vector<BoxItem> crowded = {{true, 80, 0, {0, 0, 0, 0}}, {true, 0, 0, {0, 0, 0, 0}}, {true, 40, 0, {}}};
  const auto squeezed = ArrangeBox(Axis::kHorizontal, Rect{0, 0, 100, 10}, crowded);
  // The fixed items ask for 80 + 40 = 120 of 100, so the flexible one gets max(0, -20) = 0.
  EXPECT_EQ(squeezed[1].Width(), 0);
  EXPECT_EQ(squeezed[2], (Rect{80, 0, 120, 10}));  // overflows rather than shrinking a fixed size

  const std::vector<BoxItem> wide = {{true, 0, 0, {0, 0, 0, kMaxDimension}}, {true, kMaxDimension, kMaxDimension, {}}};
  const auto extreme = ArrangeBox(Axis::kVertical, Rect{0, 0, kMaxDimension, kMaxDimension}, wide);
  EXPECT_EQ(extreme[0].Height(), 0);
  // The rest here is kMaxDimension minus two full dimensions, clamped to 0, and the fixed item
  // ends at twice the limit.
  EXPECT_EQ(extreme[1].bottom, 2 * kMaxDimension);
}

TEST(BoxLayout, NaturalHeightAddsUpOrTakesTheTallest) {
  const std::vector<BoxItem> items = {{true, 0, 18, {0, 0, 0, 0}}, {true, 220, 33, {10, 2, 0, 1}}, {false, 0, 90, {}}};
  // Across a row the tallest visible item counts, and 33 + 2 + 1 = 36 beats 18; down a column the
  // visible heights add up to 18 + 36 = 54, and the hidden 90 counts in neither.
  EXPECT_EQ(NaturalHeight(Axis::kHorizontal, items), 36);
  EXPECT_EQ(NaturalHeight(Axis::kVertical, items), 54);
  EXPECT_EQ(NaturalHeight(Axis::kVertical, {}), 0);
}

TEST(ProgressRange, IgnoresTheCurrentValueAndValuesOutsideTheRange) {
  ProgressRange bar(0, 100, 0);
  struct Step {
    int value;
    bool changes;
    int after;
  };
  // SetValue reports a change only when the value differs and lies within 0..100; 101 and -1 are
  // refused rather than clamped, and the value stays 45.
  const Step steps[] = {{0, false, 0},     {45, true, 45},   {45, false, 45}, {101, false, 45},
                        {-1, false, 45},   {100, true, 100}, {0, true, 0}};
  for (const Step& step : steps) {
    EXPECT_EQ(bar.SetValue(step.value), step.changes) << step.value;
    EXPECT_EQ(bar.Value(), step.after) << step.value;
  }
}

TEST(ProgressRange, FillsTheShareOfTheWidthThatTheValueHasReached) {
  struct Case {
    int minimum, maximum, value, width, filled;
  };
  // 45% of 462 is 207.9, kept as 207; a one-value range (5..5) or a width of 0 or less fills
  // nothing, and the full ±kMaxDimension range still fills all of kMaxDimension.
  const Case cases[] = {
      {0, 100, 0, 462, 0},     {0, 100, 45, 462, 207},  {0, 100, 100, 462, 462},
      {10, 20, 15, 100, 50},   {5, 5, 5, 462, 0},       {0, 100, 50, 0, 0},
      {0, 100, 50, -3, 0},     {-kMaxDimension, kMaxDimension, kMaxDimension, kMaxDimension, kMaxDimension},
  };
  for (const Case& c : cases) {
    ProgressRange bar(c.minimum, c.maximum, c.value);
    EXPECT_EQ(bar.FilledWidth(c.width), c.filled) << c.minimum << ".." << c.maximum << " @" << c.value;
  }
  const ProgressRange reversed(100, 0, 150);  // put in order, value brought inside
  EXPECT_EQ(reversed.Minimum(), 0);
  EXPECT_EQ(reversed.Maximum(), 100);
  EXPECT_EQ(reversed.Value(), 100);
}

}  // namespace
