// The pipeline's values in the program: the process configuration and the deployment settings.
#include "config/global_config.h"
#include "orvo_settings.h"
#include "ui/main_wnd_win.h"
#include "util/text_convert.h"

PipelineSettings PipelineSettingsFromConfig() {
  const GlobalConfig& config = GlobalConfig::Instance();
  PipelineSettings settings;
  settings.supplyId = config.supplyId();
  settings.international = config.international();
  settings.pkgName = config.pkgName();
  settings.marketExternParams = config.marketExternParams();
  settings.gameName = config.gameName();
  settings.silentMode = config.silentMode();
  settings.createMarketIcon = config.createMarketIcon();
  settings.tempPath = config.tempPath();
  settings.installPath = config.installPath();
  settings.switches.installMarket = config.installMarket();
  settings.switches.installUI = config.installUI();
  settings.switches.installVDI = config.installVDI();
  settings.switches.installVDI71 = config.installVDI71();
  settings.switches.installRootfs = config.installRootfs();
  settings.switches.installVmbox = config.installVmbox();
  settings.catalogueUrl = WideToUtf8(ORVO_CATALOGUE_URL);
  settings.catalogueFallbackUrl = WideToUtf8(ORVO_CATALOGUE_FALLBACK_URL);
  return settings;
}
