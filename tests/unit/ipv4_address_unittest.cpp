/*
 * Checks ParseIpv4 and ParseIpv4List, which read dotted IPv4 text into a 32-bit value with the
 * first octet in the high byte. It also checks FormatIpv4, which writes such a value back as text.
 */
#include "report/component/ipv4_address.h"

#include <gtest/gtest.h>

namespace dr {
namespace {

TEST(Ipv4AddressTest, ParsesOnlyStrictDottedForm) {
  const struct {
    const char* text;
    std::optional<Ipv4> address;
  } cases[] = {
      {"127.0.0.1", 0x7F000001},   {"0.0.0.0", 0},          {"255.255.255.255", 0xFFFFFFFF},
      {"10.01.2.3", 0x0A010203},   {"256.0.0.1", {}},       {"1.2.3", {}},
      {"1.2.3.4.5", {}},           {"1.2.3.", {}},          {" 1.2.3.4", {}},
      {"1.2.3.4 ", {}},            {"1.2.3.0004", {}},      {"a.b.c.d", {}},
      {"", {}},                    {"1..3.4", {}},          {"-1.2.3.4", {}},
  };
  // Each octet must be one to three digits with a value up to 255, and leading zeros are allowed.
  // Surrounding blanks, signs and empty octets are refused.
  for (const auto& c : cases) EXPECT_EQ(ParseIpv4(c.text), c.address) << c.text;
  EXPECT_EQ(FormatIpv4(0x7F000004), "127.0.0.4");
  EXPECT_EQ(FormatIpv4(0xFFFFFFFF), "255.255.255.255");
}

TEST(Ipv4AddressTest, FallbackListIsSemicolonSeparated) {
  EXPECT_EQ(ParseIpv4List("127.0.0.2;127.0.0.3"), (std::vector<Ipv4>{0x7F000002, 0x7F000003}));
  // List entries are trimmed, and bad or empty ones are skipped. Duplicates are dropped, keeping
  // the first-seen order.
  EXPECT_EQ(ParseIpv4List(" 10.0.0.1 ; bad ;;10.0.0.1; 10.0.0.2;"), (std::vector<Ipv4>{0x0A000001, 0x0A000002}));
  EXPECT_TRUE(ParseIpv4List("").empty());
}

}  // namespace
}  // namespace dr
