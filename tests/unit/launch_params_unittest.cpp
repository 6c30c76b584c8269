/*
 * Checks how ApplyLaunchParams copies the keys of a JSON document into LaunchParams, reporting
 * problems as error text instead of throwing. It also checks how ApplyBlockChain applies several
 * parameter blocks in order, and how names that could become file names are vetted.
 */
#include "config/launch_params.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Returns the params even when applying failed, so a test can see which fields were set before the
// error.
LaunchParams Applied(const char* text, std::string* error = nullptr) {
  LaunchParams params;
  const std::string message = ApplyLaunchParams(json::parse(text), params);
  if (error != nullptr) *error = message;
  return params;
}

TEST(LaunchParamsTest, EveryKeyReachesItsField) {
  std::string error;
  const LaunchParams p = Applied(R"({"buildid":18446744073709551615,"supplyid":true,"international":-2,
      "pkgName":"com.example.game","area":"vn","silentMode":1,"marketExternParams":"-x 1","sourceid":"kw",
      "bkgPngNumber":3,"createMarketIcon":true,"installMarket":false,"installUI":true,"installRootfs":true,
      "installVDI":true,"installVDI71":true,"installVmbox":true,"gameName":"\u738b\u8005","title":"T i",
      "unknownKey":[1]})",
                                 &error);
  EXPECT_EQ(error, "");
  // The full unsigned 64-bit range reaches buildId, a boolean supplyid becomes 1, and unknown keys
  // are ignored.
  EXPECT_EQ(p.buildId, 18446744073709551615ull);
  EXPECT_EQ(p.supplyId, 1u);
  EXPECT_EQ(p.international, -2);
  EXPECT_EQ(p.pkgName, "com.example.game");
  EXPECT_EQ(p.area, "vn");
  EXPECT_EQ(p.silentMode, 1);
  EXPECT_EQ(p.marketExternParams, "-x 1");
  EXPECT_EQ(p.sourceId, "kw");
  EXPECT_EQ(p.bkgPngNumber, 3);
  EXPECT_TRUE(p.createMarketIcon);
  EXPECT_FALSE(p.installMarket);
  EXPECT_TRUE(p.installUI && p.installRootfs && p.installVDI && p.installVDI71 && p.installVmbox);
  EXPECT_EQ(p.gameName, "\xE7\x8E\x8B\xE8\x80\x85");  // UTF-8 bytes kept as they are
  EXPECT_EQ(p.title, "T i");
}

TEST(LaunchParamsTest, Defaults) {
  const LaunchParams p = Applied("{}");
  EXPECT_EQ(p.buildId, 0u);
  EXPECT_EQ(p.supplyId, 0u);
  // Absent keys leave the defaults: installMarket starts true and installUI false.
  EXPECT_TRUE(p.installMarket);
  EXPECT_FALSE(p.installUI);
}

TEST(LaunchParamsTest, WrongTypeStopsAtThatKey) {
  struct Case {
    const char* json;
    const char* errorPart;  // empty: no error
    uint64_t buildId;
    uint32_t supplyId;
    int32_t international;
  } cases[] = {
      // buildid comes before supplyid in the table, international after it.
      {R"({"international":1,"supplyid":"123","buildid":7})", "type must be number, but is string", 7, 0, 0},
      {R"({"buildid":true,"supplyid":9})", "type must be number, but is boolean", 0, 0, 0},
      {R"({"buildid":12.9,"supplyid":-1,"international":2.5})", "", 12, 4294967295u, 2},
      {R"({"buildid":1e300,"supplyid":9})", "out of range", 0, 0, 0},
      {R"({"supplyid":-3e9})", "", 0, static_cast<uint32_t>(-3000000000LL), 0},
      {R"({"international":null})", "type must be number, but is null", 0, 0, 0},
      {R"({"supplyid":4,"installUI":1,"title":"x"})", "type must be boolean, but is number", 0, 4, 0},
      {R"({"supplyid":5,"pkgName":7})", "type must be string, but is number", 0, 5, 0},
      {R"([{"supplyid":6}])", "", 0, 0, 0},
      {R"(42)", "", 0, 0, 0},
  };
  // Keys are applied in a fixed table order, not document order, and the first wrong type stops
  // the rest. Fields earlier in the table keep their new values, and later ones stay default.
  // Fractions truncate, negatives wrap into unsigned fields, and a value too large is an
  // out-of-range error. A top-level array or number applies nothing and reports no error.
  for (const Case& c : cases) {
    std::string error;
    const LaunchParams p = Applied(c.json, &error);
    if (*c.errorPart == '\0') {
      EXPECT_EQ(error, "") << c.json;
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.json << " -> " << error;
    }
    EXPECT_EQ(p.buildId, c.buildId) << c.json;
    EXPECT_EQ(p.supplyId, c.supplyId) << c.json;
    EXPECT_EQ(p.international, c.international) << c.json;
  }
}

TEST(LaunchParamsTest, ChainAppliesNewestLastAndStopsAtTheFirstError) {
  auto chain = [](std::initializer_list<const char*> texts) {
    std::vector<param_block::FoundBlock> blocks;
    for (const char* text : texts) blocks.push_back({0, 0, "", text, json::parse(text)});
    return blocks;
  };
  LaunchParams p;
  // A later block overrides only the keys it holds, so area from the first block survives.
  EXPECT_EQ(ApplyBlockChain(chain({R"({"supplyid":1,"area":"old"})", R"({"supplyid":2})"}), p), "");
  EXPECT_EQ(p.supplyId, 2u);
  EXPECT_EQ(p.area, "old");

  LaunchParams q;
  // An error in the first block stops the chain. The supplyid before the bad key is set, while
  // title after it and the whole second block are not.
  EXPECT_NE(ApplyBlockChain(chain({R"({"supplyid":1,"installUI":"yes","title":"a"})", R"({"supplyid":2})"}), q), "");
  EXPECT_EQ(q.supplyId, 1u);
  EXPECT_EQ(q.title, "");
}

TEST(LaunchParamsTest, PlainFileNamesAreJudgedOnTheDecodedText) {
  // The rule itself is IsPlainName's; what matters here is that UTF-8 reaches it decoded.
  EXPECT_TRUE(IsPlainFileName("\xE7\x8E\x8B\xE8\x80\x85\xE8\x8D\xA3\xE8\x80\x80"));
  EXPECT_TRUE(IsPlainFileName("com.ostra.arenamobile"));
  // A name with path parts, an embedded null or no characters at all is refused.
  EXPECT_FALSE(IsPlainFileName("..\\..\\Windows"));
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
  EXPECT_FALSE(IsPlainFileName(""));
}

TEST(LaunchParamsTest, NonPlainPackageNameFallsBackToItsDefault) {
  LaunchParams p;
  p.pkgName = "..\\..\\Windows\\System32";
  p.gameName = "Tale: Realm/Two";  // shown and passed on; the shortcut makes its own file name
  p.title = "a/b";  // only shown, never a file name
  // Only pkgName is vetted here. A refused value is reported together with its key and cleared
  // from the params.
  const auto refused = RefuseNonPlainNames(p);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_STREQ(refused[0].key, "pkgName");
  EXPECT_EQ(refused[0].value, "..\\..\\Windows\\System32");
  EXPECT_EQ(p.pkgName, "");
  EXPECT_EQ(p.gameName, "Tale: Realm/Two");
  EXPECT_EQ(p.title, "a/b");
}

}  // namespace
