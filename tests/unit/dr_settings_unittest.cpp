/*
 * Tests the round trip between DrSettings and its text form. FormatDrSettings writes numbered
 * domain_name_ lines, one address line per host and one c_<slot> line per delivery time.
 * ParseDrSettings reads that text back against a given current time. Parsing drops hosts it cannot
 * reach by consecutive numbers, and times that are not in the past.
 */
#include "report/component/dr_settings.h"

#include <gtest/gtest.h>

namespace dr {
namespace {

// The current time given to the parser; a delivery time above it counts as future and is read as
// 0.
constexpr uint32_t kNow = 1700000000;

TEST(DrSettingsTest, WritesHostsTheirAddressesAndDeliveryTimes) {
  DrSettings settings;
  settings.hostAddresses["dr.example"] = {"10.0.0.1", "10.0.0.2"};
  settings.hostAddresses["alt.example"] = {"10.0.0.9"};
  // A host with no addresses is not numbered or written at all, so the parsed map lacks it; that
  // is why it is erased before the comparison below. Hosts are written in name order, each address
  // followed by ", ".
  settings.hostAddresses["empty.example"] = {};
  settings.deliveryTimes[37] = 1699999000;
  settings.deliveryTimes[2] = 1600000000;
  EXPECT_EQ(FormatDrSettings(settings),
            "domain_name_0 = alt.example\r\n"
            "domain_name_1 = dr.example\r\n"
            "alt.example = 10.0.0.9, \r\n"
            "dr.example = 10.0.0.1, 10.0.0.2, \r\n"
            "c_2 = 1600000000\r\n"
            "c_37 = 1699999000\r\n");

  const DrSettings back = ParseDrSettings(FormatDrSettings(settings), kNow);
  settings.hostAddresses.erase("empty.example");
  EXPECT_EQ(back.hostAddresses, settings.hostAddresses);
  EXPECT_EQ(back.deliveryTimes, settings.deliveryTimes);
}

TEST(DrSettingsTest, ReadingStopsAtTheFirstMissingHostNumberAndKeepsOnlyPastTimes) {
  const DrSettings s = ParseDrSettings(
      "domain_name_0 = a\n"
      "domain_name_2 = c\n"
      "a = 1.2.3.4,5.6.7.8 ,\n"
      "c = 9.9.9.9, \n"
      "c_0 = 123\n"          // the old reader's "missing"
      "c_1 = 1700000001\n"   // in the future
      "c_2 = -5\n"
      "c_3 = 1500000000\n"
      "c_4 = soon\n"
      "c_256 = 1500000000\n",
      kNow);
  ASSERT_EQ(s.hostAddresses.size(), 1u);
  EXPECT_EQ(s.hostAddresses.at("a"), (std::vector<std::string>{"1.2.3.4", "5.6.7.8"}));
  // Of the c_ lines, only c_3 holds a usable past time; every checked slot other than 3 reads as
  // 0.
  for (size_t slot = 0; slot < kServiceSlots; ++slot) {
    EXPECT_EQ(s.deliveryTimes[slot], slot == 3 ? 1500000000u : 0u) << slot;
  }
}

TEST(DrSettingsTest, HostNamesThatWouldBreakTheFileAreNotWritten) {
  DrSettings settings;
  // Each rejected name contains '=', a line break or a leading space, or has the form of a c_ or
  // domain_name_ key, so it would be misread when parsed back; only ok.example is numbered.
  for (const char* host : {"a=b", "line\nbreak", " padded", "c_5", "domain_name_3", "ok.example"}) {
    settings.hostAddresses[host] = {"10.0.0.1"};
  }
  EXPECT_EQ(FormatDrSettings(settings), "domain_name_0 = ok.example\r\nok.example = 10.0.0.1, \r\n");
}

}  // namespace
}  // namespace dr
