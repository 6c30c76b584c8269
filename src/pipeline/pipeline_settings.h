// The configuration values the install run reads, gathered in one value so that the pipeline does not
// depend on where they come from (the process configuration in the program, a test's own values).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pipeline/component_table.h"

struct PipelineSettings {
  uint32_t supplyId = 0;
  int32_t international = 0;
  std::string pkgName;             // UTF-8
  std::string marketExternParams;  // UTF-8
  std::wstring gameName;
  int32_t silentMode = 0;
  bool createMarketIcon = false;
  std::wstring tempPath;     // download folder, ends with a backslash
  std::wstring installPath;  // install folder, ends with a backslash
  InstallSwitches switches;
  // Catalogue addresses (UTF-8): the deployment settings in the program.
  std::string catalogueUrl;
  std::string catalogueFallbackUrl;
};

// Read at each step, so the install folder the user chose before the run starts is the one used.
using PipelineSettingsSource = std::function<PipelineSettings()>;
