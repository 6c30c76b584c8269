#include "config/language_setting.h"

#include "ui/language.h"

namespace {

template <typename Char>
bool EqualsIgnoringAsciiCase(const std::basic_string<Char>& a, const Char* b) {
  auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c; };
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

LanguageSetting SettleLanguage(const std::wstring& detected, int32_t international, const std::string& pkgName) {
  LanguageSetting setting{detected, false};
  if (!IsSupportedLanguage(setting.language)) setting.language = international != 0 ? L"en" : L"zh";
  if (EqualsIgnoringAsciiCase(pkgName, kPartnerPackage)) {
    setting.language = L"vi";
    setting.partnerEdition = true;
  }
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
