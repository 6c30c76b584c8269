/*
 * Checks HttpCancellation. Arm registers an action that Cancel runs once, from any thread, and a
 * later Cancel does not run it again. Disarm drops the action. Once cancelled, Arm runs the action
 * at once and returns false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/http_client.h"

namespace {

TEST(HttpCancellationTest, ArmedActionRunsOnceAtCancel) {
  HttpCancellation cancellation;
  int runs = 0;
  EXPECT_TRUE(cancellation.Arm([&] { ++runs; }));
  EXPECT_FALSE(cancellation.IsCancelled());
  std::thread other([&] { cancellation.Cancel(); });
  other.join();
  cancellation.Cancel();
  EXPECT_TRUE(cancellation.IsCancelled());
  EXPECT_EQ(runs, 1);
}

TEST(HttpCancellationTest, ArmingAfterCancelActsAtOnceAndDisarmForgets) {
  HttpCancellation cancellation;
  int runs = 0;
  EXPECT_TRUE(cancellation.Arm([&] { ++runs; }));
  cancellation.Disarm();
  cancellation.Cancel();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(cancellation.Arm([&] { ++runs; }));  // sticky: a later request stops before it starts
  EXPECT_EQ(runs, 1);
}

}  // namespace
