// Test program: pipeline_probe.exe <settings.json> <result.json>
//
// Runs the install pipeline of a main window (a skinned window: the skin is read from OrvoDownloader.exe
// beside the probe, and a display is needed) the way the silent window does: the probe at construction,
// then, when everything is installed, the completion at once (twice, as preparation and the start of
// the install both ask for it), else the worker; success runs FinishInstall, failure reports 1001 and
// closes. The window's control hooks and the usage events are recorded and written to result.json with
// the run's state when the window is gone.
//
// settings.json: the channel values and folders by name ("switches" holds the six install switches), and
//   "createIconChecked": the check box (default true)
//   "stopAfterMs", "stopWhen": close the window that many ms after the first download progress above 0
//     ("progress") or after the installing animation started ("installing"); the result then tells how
//     long the worker took to end ("stopJoinMs").
#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "log/run_log_shutdown.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "skin_beside_probe.h"
#include "ui/main_wnd_win.h"
#include "ui/program_resources_win.h"
#include "util/text_convert.h"

namespace {

using nlohmann::json;

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PipelineSettings SettingsFrom(const json& j) {
  PipelineSettings s;
  LaunchParams& c = s.channel;
  c.supplyId = j.value("supplyId", 0u);
  c.international = j.value("international", 0);
  c.pkgName = j.value("pkgName", "");
  c.marketExternParams = j.value("marketExternParams", "");
  c.gameName = j.value("gameName", "");
  c.silentMode = j.value("silentMode", 0);
  c.createMarketIcon = j.value("createMarketIcon", false);
  const json switches = j.value("switches", json::object());
  c.installMarket = switches.value("installMarket", true);
  c.installUI = switches.value("installUI", false);
  c.installVDI = switches.value("installVDI", false);
  c.installVDI71 = switches.value("installVDI71", false);
  c.installRootfs = switches.value("installRootfs", false);
  c.installVmbox = switches.value("installVmbox", false);
  s.gameName = Utf8ToWide(c.gameName);
  s.tempPath = Utf8ToWide(j.value("tempPath", ""));
  s.installPath = Utf8ToWide(j.value("installPath", ""));
  s.catalogueUrl = j.value("catalogueUrl", "");
  s.catalogueFallbackUrl = j.value("catalogueFallbackUrl", "");
  return s;
}

class ProbeWnd : public CMainWnd {
 public:
  ProbeWnd(PipelineSettingsSource settings, const json& options)
      : CMainWnd(std::move(settings)),
        createIconChecked_(options.value("createIconChecked", true)),
        stopAfterMs_(options.value("stopAfterMs", -1)),
        stopWhen_(options.value("stopWhen", "progress")) {}
  ~ProbeWnd() override {
    EndInstallWorker();
    if (closer_.joinable()) closer_.join();
  }

  // The probe drives the pipeline itself; the pages stay as they are.
  void OnPrepare() override {}

  // Like the silent window: success finishes at once, failure reports and closes.
  void ShowComplete() override {
    ++completeCalls;
    FinishInstall();
  }
  void ShowError() override {
    ++errorCalls;
    DataReport::Instance().Report(report_event::kErrorShown, static_cast<uint64_t>(errorCode()), 0, 0, 0);
    Close(1);
  }

  // Times how long the worker takes to end once asked.
  double EndWorkerTimed() {
    const auto start = std::chrono::steady_clock::now();
    EndInstallWorker();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::vector<int> progress;
  std::vector<std::string> progressTexts;
  int timerStarts = 0;
  int timerStops = 0;
  int completeCalls = 0;
  int errorCalls = 0;
  bool stopScheduled = false;

 protected:
  void SetProgressValue(int value) override {
    progress.push_back(value);
    if (value > 0 && stopWhen_ == "progress") ScheduleStop();
  }
  void SetProgressText(const std::wstring& text) override {
    if (progressTexts.size() < 8) progressTexts.push_back(WideToUtf8(text));
  }
  void StartStatusTimer() override {
    ++timerStarts;
    if (stopWhen_ == "installing") ScheduleStop();
  }
  void StopStatusTimer() override { ++timerStops; }
  bool IsCreateIconChecked() override { return createIconChecked_; }

 private:
  void ScheduleStop() {
    if (stopAfterMs_ < 0 || stopScheduled) return;
    stopScheduled = true;
    closer_ = std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs_));
      Close(2);
    });
  }

  bool createIconChecked_;
  int stopAfterMs_;
  std::string stopWhen_;
  std::thread closer_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SetProgramResources(ProgramResources{::GetModuleHandleW(nullptr), IDR_SKIN_ZIP, IDR_GAME_ICON});
  if (!OpenSkinBesideProbe()) return 3;
  const json options = json::parse(ReadFile(argv[1]));
  const PipelineSettings settings = SettingsFrom(options);

  std::mutex eventsLock;
  json events = json::array();
  DataReport::Instance().SetDispatch([&](json event) {
    std::lock_guard<std::mutex> lock(eventsLock);
    events.push_back(json::array({event["ireserve1"], event["ireserve5"], event["ireserve6"], event["ireserve7"],
                                  event["ireserve8"]}));
  });

  json result;
  {
    ProbeWnd window([settings] { return settings; }, options);
    window.Create();
    result["installedAtStart"] = window.Pipeline().AllInstalled();
    if (window.Pipeline().AllInstalled()) {
      window.Pipeline().State().SetInstallState(install_state::kFinished);
      DataReport::Instance().Report(report_event::kAllInstalled, 0, 0, 0, 0);
      window.ShowComplete();
    }
    window.BeginInstall();
    result["closeResult"] = window.ShowModal();
    const double joinMs = window.EndWorkerTimed();
    if (window.stopScheduled) result["stopJoinMs"] = joinMs;

    const InstallRunState& state = window.Pipeline().State();
    result["installState"] = state.installState();
    result["errorCode"] = state.errorCode();
    result["stopReason"] = state.stopReason();
    result["progress"] = window.progress;
    result["progressTexts"] = window.progressTexts;
    result["timerStarts"] = window.timerStarts;
    result["timerStops"] = window.timerStops;
    result["completeCalls"] = window.completeCalls;
    result["errorCalls"] = window.errorCalls;
    json local = json::object();
    for (const auto& [id, info] : window.Pipeline().LocalInfo()) {
      local[std::to_string(id)] = {{"installed", info.installed}, {"path", WideToUtf8(info.path)},
                                   {"version", WideToUtf8(info.version)}};
    }
    result["localInfo"] = local;
    json items = json::array();
    for (const ComponentItem& item : window.Pipeline().Items()) {
      items.push_back({{"id", item.id}, {"name", WideToUtf8(item.name)}, {"localFile", WideToUtf8(item.localFile)}});
    }
    result["items"] = items;
  }  // the window's destruction: registry clean-up of an unfinished install, event 1003

  {
    std::lock_guard<std::mutex> lock(eventsLock);
    result["events"] = events;
  }
  std::ofstream(argv[2], std::ios::binary) << result.dump(1);
  StopRunLog();
  ::CoUninitialize();
  return 0;
}
