// The interface languages and how the user's language is detected. The order of the detection rules
// is portable (PickLanguage); gathering its inputs from the registry and the system is Windows-only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr std::array<const wchar_t*, 10> kSupportedLanguages = {
    L"en", L"zh_CN", L"pt", L"ru", L"tr", L"vi", L"id", L"ko", L"th", L"zh_TW"};

inline constexpr uint16_t kUiLanguageChinesePrc = 0x0804;

// True when the code is one of kSupportedLanguages, letter case ignored.
bool IsSupportedLanguage(const std::wstring& code);

// What detection looks at.
struct LanguageSources {
  std::wstring userLanguage;  // the stored "UserLanguage", empty when missing
  uint16_t uiLanguage = 0;    // the user's default UI language id
  std::wstring lang;          // ISO 639 name, empty when unknown
  std::wstring langCountry;   // lang + "_" + ISO 3166 name, empty when the country is unknown
};
// Always one of kSupportedLanguages (a stored value is returned as stored, in its own letter case).
std::wstring PickLanguage(const LanguageSources& sources);

#ifdef _WIN32
// "UserLanguage" under HKEY_CURRENT_USER "Software\Corvane\Kelvara", read-only; empty when missing.
std::wstring ReadUserLanguage();
std::wstring DetectLanguage();
#endif
