/*
 * Picks the interface language from a fixed order of sources: the user's own choice, a Simplified
 * Chinese interface, the language with country, the plain language, and finally zh_CN. Matching
 * against kSupportedLanguages ignores ASCII case. The winning source is returned as spelled, not
 * in its listed form.
 */
#include "ui/language.h"

namespace {

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != L'\0'; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  // Both strings must end together, so a prefix such as "zh" does not match "zh_CN".
  return i == a.size() && b[i] == L'\0';
}

}  // namespace

bool IsSupportedLanguage(const std::wstring& code) {
  for (const wchar_t* supported : kSupportedLanguages) {
    if (EqualsIgnoringCase(code, supported)) return true;
  }
  return false;
}

std::wstring PickLanguage(const LanguageSources& sources) {
  if (!sources.userLanguage.empty() && IsSupportedLanguage(sources.userLanguage)) return sources.userLanguage;
  // A Simplified Chinese interface decides even when the regional settings say otherwise.
  if (sources.uiLanguage == kUiLanguageChinesePrc) return L"zh_CN";
  if (!sources.langCountry.empty() && IsSupportedLanguage(sources.langCountry)) return sources.langCountry;
  if (!sources.lang.empty() && IsSupportedLanguage(sources.lang)) return sources.lang;
  return L"zh_CN";
}
