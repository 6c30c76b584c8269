// The install pipeline of one window: the component tables, the run's state and the steps that fetch
// the catalogue, probe what is installed, download, verify and install the packages and finish the run.
// The window owns one and calls it from thin members of the same names; the pipeline reaches the window
// only through PipelineHost.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "pipeline/component_item.h"
#include "pipeline/component_table.h"
#include "pipeline/download_speed.h"
#include "pipeline/install_orchestrator.h"
#include "pipeline/install_state.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_settings.h"
#include "util/file_ops.h"
#include "util/scoped_handle_win.h"

class HttpCancellation;

namespace pugi {
class xml_node;
}

class InstallPipeline : public InstallSteps {
 public:
  InstallPipeline(PipelineHost& host, PipelineSettingsSource settings);
  ~InstallPipeline() override;
  InstallPipeline(const InstallPipeline&) = delete;
  InstallPipeline& operator=(const InstallPipeline&) = delete;

  // --- the steps, in the order of a run (worker thread unless said otherwise) ---
  // Window construction: which wanted components are installed.
  void GetNeedInstallComponentLocalInfo();
  // The catalogue into a new file below "%TEMP%\OrvoDownload\"; its path, or empty (errorCode set).
  std::wstring DownloadComponentXml() override;
  bool ParseComponentXml(const std::wstring& path) override;
  bool ParseChannelComponent(const pugi::xml_node& otherConfig);
  void GetNeedInstallComponentItems() override;
  bool DownloadComponent() override;
  bool InstallComponent() override;
  // The whole run; never throws.
  void DoInstallComponent();
  // Stores the mean of the speed samples as "DownloadSpeed".
  void RecordDownloadAverageSpeed();
  // Starts the market and makes the desktop shortcut asked for. Runs once: false, and nothing done,
  // when it already ran. `gameIcon` is the icon the shortcut shows.
  bool FinishInstall(bool createIcon, const EmbeddedResource& gameIcon);

  // Any thread: ends the run at its next check, cancels a download in progress and stops waiting for a
  // program (which is left to finish on its own). Sticky.
  void RequestStop();

  // --- state shared with the window ---
  InstallRunState& State() { return state_; }
  const InstallRunState& State() const { return state_; }
  const LocalInfoTable& LocalInfo() const { return localInfoTable_; }
  bool AllInstalled() const { return AllComponentsInstalled(localInfoTable_); }
  SpeedSamples& Samples() { return speedSamples_; }
  const InstallList& Items() const { return installList_; }
  const CatalogueItems& Catalogue() const { return catalogueItems_; }
  const ChannelItems& Channel() const { return channelItems_; }

 private:
  PipelineSettings Settings() const { return settings_(); }
  void ThrowIfStopRequested() const;
  // wholeAgain: the second fetch after a continued download failed the MD5 check.
  bool DownloadOne(ComponentItem& item, const std::wstring& tempPath, ScopedFileHandle* held, bool wholeAgain = false);
  bool InstallOne(const ComponentItem& item, const PipelineSettings& settings, ScopedFileHandle* held);
  void PostProgress(double percent, uint32_t sample);
  void WriteCatalogueRecord();
  void DeleteCatalogueRecord();

  PipelineHost& host_;
  PipelineSettingsSource settings_;
  InstallRunState state_;
  CatalogueItems catalogueItems_;
  ChannelItems channelItems_;
  LocalInfoTable localInfoTable_;
  InstallList installList_;
  // One per item of installList_: the verified package, held from its hash until its run.
  std::vector<ScopedFileHandle> heldPackages_;
  // The catalogue as received; the file below "%TEMP%\OrvoDownload\" is a record of it only, removed
  // when the run ends.
  std::string catalogueText_;
  std::wstring catalogueFile_;
  SpeedSamples speedSamples_;
  ScopedHandle stopEvent_;  // set by RequestStop; waited on together with the programs the run starts
  std::shared_ptr<HttpCancellation> cancellation_;
  std::atomic<bool> finishStarted_{false};
};
