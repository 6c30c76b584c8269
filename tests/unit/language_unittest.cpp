/*
 * Checks which language codes are supported, and how PickLanguage chooses among its sources. It
 * also checks how SettleLanguage fixes the first-run language from the detected code, the edition
 * flag and the package name.
 */
#include <gtest/gtest.h>

#include "config/language_setting.h"
#include "language/language.h"

namespace {

TEST(LanguageTest, SupportedCodesIgnoreCase) {
  for (const wchar_t* code : {L"en", L"EN", L"zh_cn", L"zh_TW", L"vi", L"th"}) EXPECT_TRUE(IsSupportedLanguage(code)) << code;
  for (const wchar_t* code : {L"", L"zh", L"de", L"pt_BR", L"e", L"enx"}) EXPECT_FALSE(IsSupportedLanguage(code)) << code;
}

TEST(LanguageTest, DetectionOrder) {
  constexpr uint16_t kEnglishUs = 0x0409;
  struct Case {
    LanguageSources sources;
    const wchar_t* expected;
  } cases[] = {
      {{L"EN", kUiLanguageChinesePrc, L"de", L"de_DE"}, L"EN"},  // stored and supported: as stored
      {{L"", kUiLanguageChinesePrc, L"ko", L"ko_KR"}, L"zh_CN"},
      {{L"", kEnglishUs, L"zh", L"zh_TW"}, L"zh_TW"},
      {{L"", kEnglishUs, L"ko", L"ko_KR"}, L"ko"},
      {{L"", kEnglishUs, L"pt", L"pt_BR"}, L"pt"},
      {{L"de", 0x0407, L"de", L"de_DE"}, L"zh_CN"},
      {{L"", kEnglishUs, L"", L""}, L"zh_CN"},
  };
  // A supported stored code wins exactly as written. Otherwise a Chinese PRC UI language gives
  // zh_CN, and then a supported language-country code or bare language code is used. zh_CN is the
  // final fallback.
  for (const Case& c : cases) EXPECT_EQ(PickLanguage(c.sources), c.expected) << c.sources.langCountry;
}

TEST(LanguageTest, FirstRunSettlesOnTheEditionsLanguage) {
  struct Case {
    const wchar_t* detected;
    int32_t international;
    const char* pkgName;
    const wchar_t* language;
    bool partner;
  } cases[] = {
      {L"ko", 0, "", L"zh_CN", false},  // the domestic edition speaks Simplified Chinese whatever the system
      {L"zh_CN", 1, "", L"en", false},
      {L"ZH_cn", 1, "", L"en", false},
      {L"ko", 1, "", L"ko", false},
      {L"de", 1, "", L"en", false},
      {L"ko", 1, "com.ostra.arenamobile", L"vi", true},
      {L"ko", 0, "COM.Ostra.ArenaMobile", L"zh_CN", true},
      {L"ko", 1, "com.ostra.arenamobile2", L"ko", false},
  };
  // International flag 0 forces zh_CN. Otherwise a detected Simplified Chinese code in any letter
  // case, or an unsupported code, becomes en. The partner package name, matched exactly but
  // ignoring case, sets partnerEdition, and in the international edition it forces vi.
  for (const Case& c : cases) {
    const LanguageSetting s = SettleLanguage(c.detected, c.international, c.pkgName);
    EXPECT_EQ(s.language, c.language) << c.detected << " " << c.international << " " << c.pkgName;
    EXPECT_EQ(s.partnerEdition, c.partner) << c.pkgName;
  }
}

}  // namespace
