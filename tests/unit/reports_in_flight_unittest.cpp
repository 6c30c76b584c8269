#include "report/reports_in_flight.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportsInFlightTest, CancelAllStopsSendsUnderWayAndEveryLaterOne) {
  ReportsInFlight inFlight;
  auto first = inFlight.Begin();
  auto second = inFlight.Begin();
  auto finished = inFlight.Begin();
  inFlight.End(finished);
  EXPECT_EQ(inFlight.Count(), 2u);
  EXPECT_FALSE(first->IsCancelled());

  // A request blocked in a platform call is woken through the action it armed.
  int woken = 0;
  EXPECT_TRUE(first->Arm([&] { ++woken; }));
  inFlight.CancelAll();
  EXPECT_EQ(woken, 1);
  EXPECT_TRUE(first->IsCancelled());
  EXPECT_TRUE(second->IsCancelled());
  EXPECT_FALSE(finished->IsCancelled()) << "a send that has ended is left alone";
  EXPECT_EQ(inFlight.Count(), 0u);

  auto late = inFlight.Begin();
  EXPECT_TRUE(late->IsCancelled()) << "a send that starts after the shut-down fails at once";
  EXPECT_EQ(inFlight.Count(), 0u);
  inFlight.End(late);
  inFlight.End(first);  // ending after the cancel is harmless
  inFlight.CancelAll();
  EXPECT_EQ(woken, 1);
}

}  // namespace
