#include "pipeline/download_speed.h"

#include <gtest/gtest.h>


namespace {

TEST(DownloadSpeedTest, MeterGivesKilobytesPerSecondSinceThePreviousReport) {
  SpeedMeter meter;
  EXPECT_EQ(meter.Sample(0, 1000), 0u);              // the starting point
  EXPECT_EQ(meter.Sample(512 * 1024, 1500), 1024u);  // 512 KiB in half a second
  EXPECT_EQ(meter.Sample(512 * 1024, 2500), 0u);     // a stall
  // Two reports within one tick: the bytes count towards the next interval, the last speed is repeated.
  EXPECT_EQ(meter.Sample(1024 * 1024, 2500), 0u);
  EXPECT_EQ(meter.Sample(2048 * 1024, 3500), 1536u);

  // Resumed bytes at the first report were not received now; a restart from zero measures afresh.
  SpeedMeter resumed;
  EXPECT_EQ(resumed.Sample(100 * 1024 * 1024, 0), 0u);
  EXPECT_EQ(resumed.Sample(100 * 1024 * 1024 + 10 * 1024, 1000), 10u);
  EXPECT_EQ(resumed.Sample(0, 1100), 10u);
  EXPECT_EQ(resumed.Sample(20 * 1024, 2100), 20u);
}

TEST(DownloadSpeedTest, SamplesAreCappedAndTheirMeanWrapsLikeThe32BitSum) {
  SpeedSamples samples;
  uint32_t mean = 7;
  EXPECT_FALSE(samples.Mean(&mean));
  EXPECT_EQ(mean, 7u);
  for (uint32_t i = 0; i < 3005; ++i) samples.Append(i < 3000 ? 10 : 1000000);
  EXPECT_EQ(samples.Count(), 3000u);
  ASSERT_TRUE(samples.Mean(&mean));
  EXPECT_EQ(mean, 10u);

  samples.Clear();
  samples.Append(0xFFFFFFFFu);
  samples.Append(3);
  ASSERT_TRUE(samples.Mean(&mean));
  EXPECT_EQ(mean, 1u);  // (0xFFFFFFFF + 3) wraps to 2

  samples.Clear();
  samples.Append(5);
  samples.Append(6);
  ASSERT_TRUE(samples.Mean(&mean));
  EXPECT_EQ(mean, 5u);  // rounded down
}

}  // namespace
