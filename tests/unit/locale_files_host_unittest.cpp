// The ten shipped locale files, read from the source tree as the program reads them from the skin
// archive. (tests/host/test_locale_files.py checks their format with a strict XML parser.)
#include "ui/locale_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Locale files are found relative to this source file, so the test reads the tree it was built
// from whatever the working directory is.
const std::filesystem::path kSkin = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "src" / "ui" / "skin";
const char* const kCodes[] = {"en", "zh_CN", "pt", "ru", "tr", "vi", "id", "ko", "th", "zh_TW"};

// Reads a whole skin file as raw bytes, and returns false only when the file cannot be opened.
bool ReadSkinFile(const std::filesystem::path& name, std::vector<uint8_t>* bytes) {
  std::ifstream file(kSkin / name, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

LocaleEntries ParseShipped(const std::string& code) {
  std::vector<uint8_t> bytes;
  // Failures are recorded without returning early, so the caller still gets entries, possibly
  // empty, and its own size checks then fail with the language named.
  EXPECT_TRUE(ReadSkinFile("locale/" + code + ".xml", &bytes)) << code;
  LocaleEntries entries;
  int status = -1;
  EXPECT_TRUE(ParseLocaleEntries(bytes.data(), bytes.size(), &entries, &status)) << code << " status " << status;
  return entries;
}

TEST(LocaleFilesTest, EveryLanguageTranslatesTheEnglishIdsInTheirOrder) {
  const LocaleEntries english = ParseShipped("en");
  // English is the reference. Every language must list the same 30 ids in the same order, each
  // with a non-empty value.
  ASSERT_EQ(english.size(), 30u);
  for (const char* code : kCodes) {
    const LocaleEntries entries = ParseShipped(code);
    ASSERT_EQ(entries.size(), english.size()) << code;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].first, english[i].first) << code << " #" << i + 1;
      EXPECT_FALSE(entries[i].second.empty()) << code << " " << i + 1;
    }
  }
}

TEST(LocaleFilesTest, EnglishLoadsThroughTheReader) {
  SetLocaleFileReader([](const std::wstring& name, std::vector<uint8_t>* bytes) {
    return ReadSkinFile(std::filesystem::path(name), bytes);
  });
  const bool loaded = LoadLanguage(L"locale/en.xml");
  // The reader is reset before asserting, so a failed load cannot leave it installed for later
  // tests.
  SetLocaleFileReader(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(GetText(L"wnd_install"), L"Install");
  EXPECT_EQ(GetText(L"error_code"), L"Error code: ");
  EXPECT_EQ(GetText(L"wnd_downloading_status"), L"Downloading Riverlet...completed.");
  // An unknown id comes back as itself.
  EXPECT_EQ(GetText(L"no_such_id"), L"no_such_id");
}

}  // namespace
