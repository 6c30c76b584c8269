// The market application's command line (always begins with a blank).
#pragma once

#include <cstdint>
#include <string>

struct MarketLaunchParams {
  uint64_t apkSupplyId = 0;
  std::string pkg;
  std::string displayName;  // system ANSI code page
  std::string extraParams;
};

std::wstring BuildMarketCommandLine(const MarketLaunchParams& params);
