// The install run in its fixed order: catalogue, parse, selection, downloads, installation. The steps
// set the error code before they fail; the run turns a failure into a stop reason, records the phase
// and hands over to the window's ShowComplete or ShowError.
#pragma once

#include <string>

#include "pipeline/install_state.h"
#include "pipeline/pipeline_host.h"

class InstallSteps {
 public:
  virtual ~InstallSteps() = default;
  virtual std::wstring DownloadComponentXml() = 0;  // empty on failure
  virtual bool ParseComponentXml(const std::wstring& path) = 0;
  virtual void GetNeedInstallComponentItems() = 0;
  virtual bool DownloadComponent() = 0;
  virtual bool InstallComponent() = 0;
};

// Runs once on the worker thread. Never throws.
void RunInstall(InstallSteps& steps, InstallRunState& state, PipelineHost& host);
