/*
 * Checks that BuildMarketCommandLine puts -pkg, -apksupplyid and -displayname before the extra
 * switches only when both package and display name are non-empty, and otherwise gives a space
 * followed by the extra switches alone; the largest 64-bit supply id is printed in full.
 */
#include "util/market_command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(MarketCommandLineTest, PackageSwitchesNeedBothPackageAndName) {
  struct Case {
    MarketLaunchParams params;
    const wchar_t* expected;
  } const cases[] = {
      {{12345, "com.corvane.game", "Star Game", "-from setup"},
       L" -pkg com.corvane.game -apksupplyid 12345 -displayname Star Game -from setup"},
      {{18446744073709551615ull, "p", "n", ""}, L" -pkg p -apksupplyid 18446744073709551615 -displayname n "},
      {{7, "com.corvane.game", "", "-x 1"}, L" -x 1"},
      {{7, "", "Star Game", "-x 1"}, L" -x 1"},
      {{0, "", "", ""}, L" "},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildMarketCommandLine(c.params), c.expected);
}

}  // namespace
