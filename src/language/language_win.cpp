/*
 * Collects the inputs for PickLanguage on Windows: the user's locale language and country names,
 * the per-user stored "UserLanguage" and the default UI language id.
 */
#include <windows.h>

#include "language/language.h"
#include "util/reg_key.h"

namespace {
// A capacity in wide characters, as both GetLocaleInfoW and QueryString take it.
constexpr DWORD kTextCapacity = 260;
}

std::wstring ReadUserLanguage() {
  RegKey key;
  if (key.Open(HKEY_CURRENT_USER, kProductKeyPath, KEY_READ) != ERROR_SUCCESS) return {};
  wchar_t buffer[kTextCapacity] = {};
  DWORD capacity = kTextCapacity;
  if (key.QueryString(L"UserLanguage", buffer, &capacity) != ERROR_SUCCESS) return {};
  return buffer;
}

std::wstring DetectLanguage() {
  LanguageSources sources;
  wchar_t lang[kTextCapacity] = {};
  // The country is asked for only once the language name is known, so langCountry stays empty
  // whenever lang is.
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, lang, kTextCapacity) > 0) {
    sources.lang = lang;
    wchar_t country[kTextCapacity] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, country, kTextCapacity) > 0) {
      sources.langCountry = sources.lang + L"_" + country;
    }
  }
  sources.userLanguage = ReadUserLanguage();
  sources.uiLanguage = ::GetUserDefaultUILanguage();
  return PickLanguage(sources);
}
