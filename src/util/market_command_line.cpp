// The market application's command line. The package switches go together: the market opens a package
// only when it also knows the name to show for it.
#include "util/market_command_line.h"

#include "util/text_convert.h"

std::wstring BuildMarketCommandLine(const MarketLaunchParams& params) {
  std::string line;
  if (!params.pkg.empty() && !params.displayName.empty()) {
    line += " -pkg " + params.pkg;
    line += " -apksupplyid " + std::to_string(params.apkSupplyId);
    line += " -displayname " + params.displayName;
  }
  line += " " + params.extraParams;
  return AnsiToWide(line);
}
