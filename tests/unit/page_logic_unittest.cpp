// What the installer window shows: progress and installing texts, the background rotation, the
// install-folder rules, the error line and the window choice.
#include "ui/page_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The text keeps three significant digits while the bar takes the integer part, so 99.96 shows
// "100" with the bar at 99 and 9.999 shows "10" with the bar at 9.
TEST(PageLogicTest, ProgressTextHasAtMostThreeSignificantDigits) {
  const struct {
    double percent;
    const wchar_t* text;
    int bar;
  } cases[] = {
      {0, L"0", 0},         {7.5, L"7.5", 7},     {45.678, L"45.7", 45}, {99.96, L"100", 99},
      {100, L"100", 100},   {0.25, L"0.25", 0},   {33.333333, L"33.3", 33}, {9.999, L"10", 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPercent(c.percent), c.text) << c.percent;
    EXPECT_EQ(ProgressBarValue(c.percent), c.bar) << c.percent;
  }
  // The percentage follows the message with no space and ends with a percent sign.
  EXPECT_EQ(DownloadingStatusText(L"Downloading Riverlet...completed.", 45.678),
            L"Downloading Riverlet...completed.45.7%");
}

TEST(PageLogicTest, ProgressBarValueStaysDefinedForAnyDouble) {
  // Casting these to int directly is undefined; the bar gets its range's ends instead.
  EXPECT_EQ(ProgressBarValue(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(ProgressBarValue(-3.5), 0);
  EXPECT_EQ(ProgressBarValue(1e30), 100);
  EXPECT_EQ(ProgressBarValue(std::numeric_limits<double>::infinity()), 100);
  // NaN formats as "0", the same as 0 itself.
  EXPECT_EQ(FormatPercent(std::numeric_limits<double>::quiet_NaN()), L"0");
}

// From 0 the count goes to 1, rises to 4 and wraps back to 1; InstallingStatusText appends that
// many dots, so the message's own three plus 3 make six.
TEST(PageLogicTest, InstallingDotsCycleOneToFour) {
  std::vector<int> seen;
  int dots = 0;
  for (int i = 0; i < 9; ++i) seen.push_back(dots = NextDotCount(dots));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
  EXPECT_EQ(InstallingStatusText(L"Installing Riverlet...", 3), L"Installing Riverlet......");
  EXPECT_EQ(InstallingStatusText(L"Installing Riverlet...", 1), L"Installing Riverlet....");
}

// With a count of 2 or more the index steps up by one and wraps past count to 1: from 1 with count
// 3 it gives 2, 3, then 1. Counts of 0, 1 and -4 give 1 each time, and stepping from the largest
// int wraps to 1 without overflow.
TEST(PageLogicTest, BackgroundRotatesThroughTheConfiguredCountStartingAtTwo) {
  const auto run = [](int32_t count) {
    std::vector<int> seen;
    int index = 1;  // the counter's start; it advances before it is used
    for (int i = 0; i < 5; ++i) seen.push_back(index = NextBackgroundIndex(index, count));
    return seen;
  };
  EXPECT_EQ(run(3), (std::vector<int>{2, 3, 1, 2, 3}));
  EXPECT_EQ(run(0), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(run(1), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(run(-4), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(NextBackgroundIndex(std::numeric_limits<int>::max(), std::numeric_limits<int32_t>::max()), 1);

  // true picks the default folder instead of the language folder; the language probe looks for
  // bkg1.png.
  EXPECT_EQ(BackgroundImagePath(true, L"ru", 2), L"img/bkg/default/bkg2.png");
  EXPECT_EQ(BackgroundImagePath(false, L"zh_TW", 3), L"img/bkg/zh_TW/bkg3.png");
  EXPECT_EQ(LanguageBackgroundProbe(L"ko"), L"img/bkg/ko/bkg1.png");
}

TEST(PageLogicTest, ErrorLineAndWindowChoice) {
  // Message, a space, the prefix and the code, a negative code keeping its minus sign.
  EXPECT_EQ(ErrorPageText(L"Unknown error.", L"Error code: ", 99), L"Unknown error. Error code: 99");
  EXPECT_EQ(ErrorPageText(L"Failed to parse XML.", L"Error code: ", -7), L"Failed to parse XML. Error code: -7");

  EXPECT_TRUE(UsesSilentWindow(1));
  // Among these modes only 1 picks the silent window.
  for (int32_t mode : {0, 2, -1, 100}) EXPECT_FALSE(UsesSilentWindow(mode)) << mode;
}

}  // namespace
