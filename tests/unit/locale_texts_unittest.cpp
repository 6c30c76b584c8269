// The text table: loading locale documents from XML text or through the file reader, and looking texts
// up. The table is process-wide and never cleared, so every id here carries a prefix no locale file uses.
#include "ui/locale_texts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class LocaleTextsTest : public ::testing::Test {
 protected:
  // Serves `files` by name and records every name asked for.
  void ServeFiles() {
    SetLocaleFileReader([this](const std::wstring& name, std::vector<uint8_t>* bytes) {
      asked_.push_back(name);
      const auto found = files_.find(name);
      if (found == files_.end()) return false;
      bytes->assign(found->second.begin(), found->second.end());
      return true;
    });
  }
  void TearDown() override { SetLocaleFileReader(nullptr); }

  std::map<std::wstring, std::string> files_;
  std::vector<std::wstring> asked_;
};

TEST_F(LocaleTextsTest, XmlTextFillsTheTableAndUnknownIdsComeBackUnchanged) {
  ASSERT_TRUE(LoadLanguage(
      L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      L"<Locale>\n"
      L"  <!-- a comment between texts -->\n"
      L"  <Text id=\"lt_plain\" value=\"Install\"/>\n"
      L"  <Text id=\"lt_blank\" value=\"Error code: \"/>\n"
      L"  <Text id=\"lt_escaped\" value=\"&lt;a&gt; &amp; &quot;b&quot; &#x4E2D;\"/>\n"
      L"  <Text id=\"lt_wide\" value=\"\u8bbe\u7f6e \u0e15\u0e01\u0e25\u0e07 \U0001F600\"/>\n"
      L"  <Text id=\"lt_empty\" value=\"\"/>\n"
      L"</Locale>"));
  EXPECT_EQ(GetText(L"lt_plain"), L"Install");
  EXPECT_EQ(GetText(L"lt_blank"), L"Error code: ");  // the trailing blank belongs to the text
  EXPECT_EQ(GetText(L"lt_escaped"), L"<a> & \"b\" \u4e2d");
  EXPECT_EQ(GetText(L"lt_wide"), L"\u8bbe\u7f6e \u0e15\u0e01\u0e25\u0e07 \U0001F600");
  EXPECT_EQ(GetText(L"lt_empty"), L"");  // an empty value is a text like any other

  EXPECT_EQ(GetText(L""), L"");
  EXPECT_EQ(GetText(L"lt_no_such_id"), L"lt_no_such_id");
  EXPECT_EQ(GetText(L"My Game Title"), L"My Game Title");  // a control text that is not an id
}

TEST_F(LocaleTextsTest, NamesInAnyLetterCaseAndIncompleteTextsSkipped) {
  ASSERT_TRUE(LoadLanguage(
      L"<LOCALE>"
      L"<text id='lt_case_1' value='one'/>"
      L"<TEXT ID='lt_case_2' VALUE='two'/>"
      L"<TeXt Id='lt_case_3' vAlUe='three'/>"
      L"<Text id='lt_no_value'/>"
      L"<Text value='orphan value'/>"
      L"<Texts id='lt_other_element' value='x'/>"
      L"<Text id='lt_outer' value='outer'><Text id='lt_nested' value='nested'/></Text>"
      L"</LOCALE>"));
  EXPECT_EQ(GetText(L"lt_case_1"), L"one");
  EXPECT_EQ(GetText(L"lt_case_2"), L"two");
  EXPECT_EQ(GetText(L"lt_case_3"), L"three");
  EXPECT_EQ(GetText(L"lt_no_value"), L"lt_no_value");
  EXPECT_EQ(GetText(L"lt_other_element"), L"lt_other_element");
  EXPECT_EQ(GetText(L"lt_outer"), L"outer");
  EXPECT_EQ(GetText(L"lt_nested"), L"lt_nested");  // only children of the root are texts
}

TEST_F(LocaleTextsTest, LaterTextsReplaceEarlierOnesAndLoadsAddUp) {
  ASSERT_TRUE(LoadLanguage(L"<Locale><Text id='lt_twice' value='first'/><Text id='lt_twice' value='second'/>"
                           L"<Text id='lt_kept' value='kept'/></Locale>"));
  EXPECT_EQ(GetText(L"lt_twice"), L"second");
  ASSERT_TRUE(LoadLanguage(L"<Locale><Text id='lt_twice' value='third'/></Locale>"));
  EXPECT_EQ(GetText(L"lt_twice"), L"third");
  EXPECT_EQ(GetText(L"lt_kept"), L"kept");  // a load replaces texts, it never empties the table
}

TEST_F(LocaleTextsTest, NamedFilesComeFromTheReader) {
  files_[L"locale/lt.xml"] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Locale><Text id=\"lt_file\" value=\"\xec\x84\xa4\xec\xb9\x98\"/></Locale>\n";
  ServeFiles();
  ASSERT_TRUE(LoadLanguage(L"locale/lt.xml"));
  EXPECT_EQ(asked_, std::vector<std::wstring>{L"locale/lt.xml"});
  EXPECT_EQ(GetText(L"lt_file"), L"\uc124\uce58");
}

TEST_F(LocaleTextsTest, UnreadableSourcesFailAndLeaveTheTableAsItWas) {
  ASSERT_TRUE(LoadLanguage(L"<Locale><Text id='lt_stable' value='before'/></Locale>"));
  // Each broken source first sets lt_stable, so a half-applied document would show.
  files_[L"locale/broken.xml"] = "<Locale><Text id='lt_stable' value='broken'/><Text id=";
  files_[L"locale/empty.xml"] = "";
  files_[L"locale/no_root.xml"] = "<?xml version=\"1.0\"?><!-- nothing else -->";
  ServeFiles();
  const wchar_t* const sources[] = {
      L"<Locale><Text id='lt_stable' value='broken'/>",               // root never closed
      L"<Locale><Text id='lt_stable' value='broken></Locale>",        // attribute never closed
      L"<!-- no root -->",
      L"locale/missing.xml",
      L"locale/broken.xml",
      L"locale/empty.xml",
      L"locale/no_root.xml",
      L"",
  };
  for (const wchar_t* source : sources) {
    EXPECT_FALSE(LoadLanguage(source)) << source;
    EXPECT_EQ(GetText(L"lt_stable"), L"before") << source;
  }

  SetLocaleFileReader(nullptr);
  files_[L"locale/good.xml"] = "<Locale><Text id='lt_stable' value='after'/></Locale>";
  EXPECT_FALSE(LoadLanguage(L"locale/good.xml"));  // no reader: nothing to read named files with
  EXPECT_EQ(GetText(L"lt_stable"), L"before");
}

}  // namespace
