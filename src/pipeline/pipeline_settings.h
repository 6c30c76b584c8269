// The configuration values the install run reads, gathered in one value so that the pipeline does not
// depend on where they come from (the process configuration in the program, a test's own values).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/launch_params.h"

struct PipelineSettings {
  LaunchParams channel;      // the channel's values as the parameter block set them
  std::wstring gameName;     // the channel's game name, decoded
  std::wstring tempPath;     // download folder, ends with a backslash
  std::wstring installPath;  // install folder, ends with a backslash
  // Catalogue addresses (UTF-8): the deployment settings in the program.
  std::string catalogueUrl;
  std::string catalogueFallbackUrl;
};

// Read at each step, so the install folder the user chose before the run starts is the one used.
using PipelineSettingsSource = std::function<PipelineSettings()>;
