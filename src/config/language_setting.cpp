/*
 * Picks a first run's language from the detected one, the international flag and the package name,
 * and marks the partner package edition.
 */
#include "config/language_setting.h"

#include "language/language.h"
#include "util/ascii_text.h"

LanguageSetting SettleLanguage(const std::wstring& detected, int32_t international, const std::string& pkgName) {
  LanguageSetting setting{detected, false};
  if (!IsSupportedLanguage(setting.language)) setting.language = international != 0 ? L"en" : L"zh";
  if (EqualsIgnoringAsciiCase(pkgName, kPartnerPackage)) {
    setting.language = L"vi";
    setting.partnerEdition = true;
  }
  // International runs turn zh or zh_CN into en, whether detected or not; a partner package's vi
  // stays vi.
  if (international != 0) {
    if (EqualsIgnoringAsciiCase(setting.language, L"zh_CN") || EqualsIgnoringAsciiCase(setting.language, L"zh")) {
      setting.language = L"en";
    }
  } else {
    // The domestic edition always speaks Simplified Chinese, the partner package included.
    setting.language = L"zh_CN";
  }
  return setting;
}
