/*
 * Checks how install items are chosen. SelectInstallItems walks the component kinds in a fixed
 * order and keeps those the launch switches want. It takes each item from the channel list when
 * that list has the id, and from the catalogue otherwise. It throws when a chosen name or folder
 * could lead outside its folder. Kind lookup, file paths and the installed-state summary are
 * checked as well.
 */
#include "pipeline/component_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Builds an item with only the id and name set and every other field at its default.
ComponentItem Item(int32_t id, const wchar_t* name) {
  ComponentItem item;
  item.id = id;
  item.name = name;
  return item;
}

std::vector<int32_t> Ids(const InstallList& list) {
  std::vector<int32_t> ids;
  for (const ComponentItem& item : list) ids.push_back(item.id);
  return ids;
}

// A channel that wants the market (or not) and the kinds listed.
LaunchParams Wanting(bool market, std::vector<bool LaunchParams::*> kinds) {
  LaunchParams params;
  params.installMarket = market;
  // Each pointer to member names one boolean switch of LaunchParams, which is set on this object.
  for (bool LaunchParams::*kind : kinds) params.*kind = true;
  return params;
}

TEST(ComponentTableTest, SelectionFollowsKindOrderAndSwitches) {
  const LaunchParams all = Wanting(true, {&LaunchParams::installUI, &LaunchParams::installVDI, &LaunchParams::installVDI71,
                                          &LaunchParams::installRootfs, &LaunchParams::installVmbox});
  CatalogueItems catalogue;
  for (int32_t id : {1, 2, 3, 7, 8, 10, 99}) catalogue[id] = Item(id, L"general.exe");
  // The order follows the kinds, not the ids, and id 99 belongs to no kind, so it is left out.
  EXPECT_EQ(Ids(SelectInstallItems(all, {}, &catalogue)), (std::vector<int32_t>{7, 1, 3, 8, 10, 2}));

  const LaunchParams none = Wanting(false, {});
  EXPECT_TRUE(SelectInstallItems(none, {}, &catalogue).empty());

  const LaunchParams marketAndVmbox = Wanting(true, {&LaunchParams::installVmbox});
  // Wanting only the market and the vmbox gives 7 then 2, so the vmbox kind is id 2 and comes
  // last.
  EXPECT_EQ(Ids(SelectInstallItems(marketAndVmbox, {}, &catalogue)), (std::vector<int32_t>{7, 2}));
}

TEST(ComponentTableTest, ChannelItemReplacesTheGeneralOneForItsIdOnly) {
  const LaunchParams switches = Wanting(true, {&LaunchParams::installUI});
  CatalogueItems catalogue{{7, Item(7, L"market.exe")}, {1, Item(1, L"ui.exe")}};
  ChannelItems channel{{1, Item(1, L"channel_ui.exe")}, {3, Item(3, L"unwanted.exe")}};
  const InstallList list = SelectInstallItems(switches, channel, &catalogue);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, L"market.exe");
  // The channel's item for 3 is not added, because that kind is not wanted; a channel entry only
  // replaces an id that is already chosen.
  EXPECT_EQ(list[1].name, L"channel_ui.exe");
}

TEST(ComponentTableTest, WantedKindMissingFromTheCatalogueEntersAsDefaultItem) {
  const LaunchParams switches;  // the market alone
  CatalogueItems catalogue;
  const InstallList list = SelectInstallItems(switches, {}, &catalogue);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, -1);
  EXPECT_TRUE(list[0].name.empty());
  EXPECT_TRUE(list[0].url.empty());
  // The catalogue passed in gains an entry for 7, while the listed item keeps the default id -1
  // and empty fields.
  EXPECT_EQ(catalogue.count(7), 1u);
}

TEST(ComponentTableTest, SelectedItemsMustStayInTheirFolders) {
  const LaunchParams switches;  // the market alone
  const wchar_t* unsafe[][2] = {
      {L"..\\..\\Windows\\evil.exe", L"Mercato"}, {L"a/b.exe", L"Mercato"}, {L"pkg.exe", L"..\\x"},
      {L"pkg.exe", L"C:\\Windows"}, {L"pkg.exe", L"\\root"}, {L"pk:g.exe", L"Mercato"}, {L"con.exe", L"Mercato"},
      {L"", L"Mercato"},
  };
  for (const auto& c : unsafe) {
    ComponentItem item = Item(7, c[0]);
    item.localaddpath = c[1];
    CatalogueItems catalogue{{7, item}};
    // Parent steps, forward slashes, drive or rooted folders, a colon, the device name con and an
    // empty name each make the selection throw.
    EXPECT_THROW(SelectInstallItems(switches, {}, &catalogue), std::invalid_argument) << c[0] << " " << c[1];
    // From the channel's list just the same.
    CatalogueItems general{{7, Item(7, L"market.exe")}};
    EXPECT_THROW(SelectInstallItems(switches, {{7, item}}, &general), std::invalid_argument) << c[0] << " " << c[1];
  }

  // Entries for kinds this launcher does not install are never looked at.
  ComponentItem odd = Item(3, L"con.exe");
  odd.localaddpath = L"..\\Odd";
  ComponentItem plain = Item(7, L"market.exe");
  plain.localaddpath = L"VDI\\v71";
  CatalogueItems catalogue{{7, plain}, {3, odd}, {99, Item(99, L"")}};
  // Kind 3, id 99 and channel id 1 are not wanted, so their odd names pass; the nested folder
  // "VDI\\v71" is accepted for the market.
  const InstallList list = SelectInstallItems(switches, {{1, Item(1, L"..")}}, &catalogue);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, L"market.exe");
}

TEST(ComponentTableTest, FilePathsWithAndWithoutTrailingBackslash) {
  const ComponentKind* market = FindComponentKind(7);
  ASSERT_NE(market, nullptr);
  const std::vector<std::wstring> expected{L"C:\\M\\Mercato.exe", L"C:\\M\\Wmx.dll"};
  EXPECT_EQ(ComponentFilePaths(L"C:\\M", *market), expected);
  // A trailing backslash on the folder gives the same paths, with no doubled separator.
  EXPECT_EQ(ComponentFilePaths(L"C:\\M\\", *market), expected);
  // Kind 10 lists one file and kind 7 two; id 4 is no kind at all.
  EXPECT_EQ(ComponentFilePaths(L"C:\\R", *FindComponentKind(10)), std::vector<std::wstring>{L"C:\\R\\inode"});
  EXPECT_EQ(FindComponentKind(4), nullptr);
  EXPECT_STREQ(FindComponentKind(2)->registryKey, L"Software\\AndroidVmbox");
}

TEST(ComponentTableTest, AllInstalledOnlyWhenEveryEntryIs) {
  LocalInfoTable table;
  // An empty table counts as all installed.
  EXPECT_TRUE(AllComponentsInstalled(table));
  table[7].installed = true;
  EXPECT_TRUE(AllComponentsInstalled(table));
  // operator[] alone adds an entry whose installed flag is false, and that is enough to fail the
  // check.
  table[1];
  EXPECT_FALSE(AllComponentsInstalled(table));
}

}  // namespace
