// The language a first run settles on (a stored language always wins and never gets here).
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kPartnerPackage[] = "com.ostra.arenamobile";

struct LanguageSetting {
  std::wstring language;
  bool partnerEdition = false;  // the partner package: "OstraVersion" is to be set
};

// `detected` is what DetectLanguage returned.
LanguageSetting SettleLanguage(const std::wstring& detected, int32_t international, const std::string& pkgName);
