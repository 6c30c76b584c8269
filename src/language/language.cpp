/*
 * Matches codes against the supported list, ignoring letter case, and picks the interface language
 * by a fixed order: the stored choice, a Simplified Chinese interface, language with country, bare
 * language, then zh_CN.
 */
#include "language/language.h"

#include "util/ascii_text.h"

bool IsSupportedLanguage(const std::wstring& code) {
  for (const wchar_t* supported : kSupportedLanguages) {
    if (EqualsIgnoringAsciiCase(code, supported)) return true;
  }
  return false;
}

std::wstring PickLanguage(const LanguageSources& sources) {
  if (!sources.userLanguage.empty() && IsSupportedLanguage(sources.userLanguage)) return sources.userLanguage;
  // A Simplified Chinese interface decides even when the regional settings say otherwise.
  if (sources.uiLanguage == kUiLanguageChinesePrc) return L"zh_CN";
  // The country form comes first: zh with TW gives zh_TW, while en with US is unsupported and
  // falls to en.
  if (!sources.langCountry.empty() && IsSupportedLanguage(sources.langCountry)) return sources.langCountry;
  if (!sources.lang.empty() && IsSupportedLanguage(sources.lang)) return sources.lang;
  return L"zh_CN";
}
