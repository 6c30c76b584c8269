// The pipeline's values in the program: the process configuration, deployment settings included.
#include "config/global_config.h"
#include "ui/main_wnd_win.h"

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
  settings.catalogueUrl = config.catalogueUrl();
  settings.catalogueFallbackUrl = config.catalogueFallbackUrl();
  return settings;
}
