/*
 * Checks the catalogue reader. ParseCatalogueText turns catalogue XML into items keyed by id. It
 * also collects the items of the channel lists whose range takes the given supply id.
 * StrictToUint64 turns attribute text into numbers, and CountChannelRangeMatches counts how many
 * entries of a range text take a supply id.
 */
#include "pipeline/catalogue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds one Item element with every attribute filled in; the extra text is spliced in just before
// the closing "/>".
std::string ItemXml(const std::string& id, const std::string& name = "pkg.exe", const std::string& extra = "") {
  return "<Item id=\"" + id + "\" name=\"" + name + "\" localaddpath=\"Mercato\" DL_ID=\"5\" filesize=\"10\" " +
         "hash=\"ABC\" url=\"https://127.0.0.1/p\" version=\"1.0\" installInX86=\"1\" installInX64=\"0\" " + extra +
         "/>";
}

TEST(CatalogueTest, ReadsItemsUnderAnyRootFirstIdWinsAndNamesIgnoreCase) {
  const std::string xml = "<anything>" + ItemXml("7", "first.exe") + ItemXml("7", "second.exe") +
                          "<ITEM id=\"1\" DL_ID=\"0\" filesize=\"0\" name=\"ui.exe\"/><Unknown id=\"x\"/></anything>";
  CatalogueItems catalogue;
  ChannelItems channel;
  // The root's name is not checked, the all-caps ITEM element still counts, Unknown is skipped and
  // the second item with id 7 is dropped, leaving ids 7 and 1.
  ASSERT_TRUE(ParseCatalogueText(xml, 1000, &catalogue, &channel));
  ASSERT_EQ(catalogue.size(), 2u);
  const ComponentItem& market = catalogue.at(7);
  EXPECT_EQ(market.name, L"first.exe");
  EXPECT_EQ(market.localaddpath, L"Mercato");
  EXPECT_EQ(market.hash, L"ABC");
  EXPECT_EQ(market.DL_ID, 5u);
  EXPECT_EQ(market.filesize, 10u);
  EXPECT_TRUE(market.installInX86);
  EXPECT_FALSE(market.installInX64);
  EXPECT_EQ(catalogue.at(1).url, L"");  // absent attributes read as empty text
  EXPECT_TRUE(channel.empty());
}

TEST(CatalogueTest, NotWellFormedIsRefused) {
  CatalogueItems catalogue;
  ChannelItems channel;
  EXPECT_FALSE(ParseCatalogueText("<root><Item id=\"1\"></root>", 1, &catalogue, &channel));
  // Both an unclosed element and empty text make the parse return false rather than throw.
  EXPECT_FALSE(ParseCatalogueText("", 1, &catalogue, &channel));
}

TEST(CatalogueTest, NumberConversionsFollowTheStrictRule) {
  // Leading blanks, trailing non-digits and a plus sign are all accepted, and the full 64-bit
  // maximum reads back exactly.
  EXPECT_EQ(StrictToUint64(L"  42abc"), 42u);
  EXPECT_EQ(StrictToUint64(L"+7"), 7u);
  EXPECT_EQ(StrictToUint64(L"18446744073709551615"), 18446744073709551615ull);
  EXPECT_THROW(StrictToUint64(L""), std::invalid_argument);
  EXPECT_THROW(StrictToUint64(L"abc"), std::invalid_argument);
  try {
    // One past the 64-bit maximum throws out_of_range with the message the catch below fixes.
    StrictToUint64(L"18446744073709551616");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "stoull argument out of range");
  }

  CatalogueItems catalogue;
  ChannelItems channel;
  try {
    // An empty filesize attribute makes the whole parse throw invalid_argument instead of
    // returning false, so the exception reaches the caller.
    ParseCatalogueText("<r><Item id=\"1\" DL_ID=\"1\" filesize=\"\" name=\"a.exe\"/></r>", 1, &catalogue, &channel);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid stoull argument");
  }
}

TEST(CatalogueTest, ChannelRanges) {
  struct Case {
    const wchar_t* range;
    uint32_t supplyId;
    int matches;
  } cases[] = {
      {L"1000-1999", 1000, 1},   {L"1000-1999", 1999, 1},      {L"1000-1999", 2000, 0},
      {L"1000-1999,2500", 2500, 1}, {L"2500-1000", 1500, 0},   {L"4294967296-4294967297", 0, 0},
      {L"7;7", 7, 2},             {L"0-10 5", 5, 2},             {L"", 0, 0},
      {L"1-2-3", 3, 1},           {L"1-2-3", 2, 1},              {L"5-", 5, 1},
      {L"x12-y12", 12, 2},        {L"3-5,-4", 4, 2},
  };
  // A value listed twice ("7;7") counts twice, and "0-10 5" counts both the range and the single
  // 5. A reversed pair ("2500-1000") takes nothing. Numbers past 32 bits do not wrap round to
  // match 0.
  for (const Case& c : cases) {
    EXPECT_EQ(CountChannelRangeMatches(c.range, c.supplyId), c.matches) << c.range << " " << c.supplyId;
  }
}

TEST(CatalogueTest, LastSelectedChannelListWinsAndOnlyOtherConfigIsRead) {
  const std::string xml = "<r>" + ItemXml("7", "general.exe") + ItemXml("1", "ui.exe") +
                          "<Other><otherconfig><ChannelComponents ChannelRange=\"1-9\">" + ItemXml("7", "wrong.exe") +
                          "</ChannelComponents></otherconfig>"
                          "<OtherConfig>"
                          "<ChannelComponents ChannelRange=\"1-9\">" + ItemXml("7", "early.exe") + "</ChannelComponents>"
                          "<channelcomponents ChannelRange=\"5\">" + ItemXml("7", "late.exe") + "</channelcomponents>"
                          "<ChannelComponents ChannelRange=\"100-200\">" + ItemXml("7", "other.exe") +
                          "</ChannelComponents></OtherConfig></Other><other/></r>";
  CatalogueItems catalogue;
  ChannelItems channel;
  // With supply id 5, the lists "1-9" and "5" both take it, and the later one wins; "100-200" does
  // not take it, and the general catalogue keeps its own entry for 7.
  ASSERT_TRUE(ParseCatalogueText(xml, 5, &catalogue, &channel));
  ASSERT_EQ(channel.size(), 1u);
  EXPECT_EQ(channel.at(7).name, L"late.exe");
  EXPECT_EQ(catalogue.at(7).name, L"general.exe");
}

TEST(CatalogueTest, OddNamesAreReadAsTheyAre) {
  // Whether a name may become a path is decided when the item is selected, not here.
  CatalogueItems catalogue;
  ChannelItems channel;
  ASSERT_TRUE(ParseCatalogueText("<r><Item id=\"4\" DL_ID=\"1\" filesize=\"1\" name=\"con.exe\" localaddpath=\"..\\Odd\"/>"
                                 "<Item id=\"5\" DL_ID=\"1\" filesize=\"1\" name=\"\"/></r>",
                                 1, &catalogue, &channel));
  EXPECT_EQ(catalogue.at(4).name, L"con.exe");
  EXPECT_EQ(catalogue.at(4).localaddpath, L"..\\Odd");
  // Even an empty name parses into an item.
  EXPECT_EQ(catalogue.at(5).name, L"");
}

}  // namespace
