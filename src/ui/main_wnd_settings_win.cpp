// The pipeline's values in the program: the process configuration, deployment settings included.
#include "config/global_config.h"
#include "ui/main_wnd_win.h"

PipelineSettings PipelineSettingsFromConfig() {
  const GlobalConfig& config = GlobalConfig::Instance();
  PipelineSettings settings;
  settings.channel = config.launchParams();
  settings.gameName = config.gameName();
  settings.tempPath = config.tempPath();
  settings.installPath = config.installPath();
  settings.catalogueUrl = config.catalogueUrl();
  settings.catalogueFallbackUrl = config.catalogueFallbackUrl();
  return settings;
}
