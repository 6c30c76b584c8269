// The end of a run: the average download speed, the market start and the desktop shortcut.
#include <windows.h>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "pipeline/install_pipeline_win.h"
#include "util/file_ops.h"
#include "util/market_command_line.h"
#include "util/paths.h"
#include "util/reg_key.h"
#include "util/run_program.h"
#include "util/shortcuts.h"
#include "util/text_convert.h"

namespace {

constexpr wchar_t kGameDownloadKey[] = L"Software\\Corvane\\Kelvara\\GameDownload";

// Writes the game icon below the market folder; its path, or empty (the shortcut then has no icon).
std::wstring MakeGameIconFile(const std::wstring& marketFolder, const std::wstring& pkg,
                              const EmbeddedResource& gameIcon) {
  const std::wstring folder = marketFolder + L"\\Icons\\" + pkg;
  CreateFolderIfMissing(folder);
  const std::wstring file = folder + L"\\Game.Ico";
  return ExtractCustomResource(gameIcon, file) ? file : std::wstring();
}

}  // namespace

void InstallPipeline::RecordDownloadAverageSpeed() {
  uint32_t mean = 0;
  if (!speedSamples_.Mean(&mean)) return;
  RegKey key;
  if (key.Create(HKEY_CURRENT_USER, kGameDownloadKey) != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, log_module::kComponent) << L"record average speed failed: can't open user reg path";
    return;
  }
  key.SetDword(L"DownloadSpeed", mean);
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"record download average speed [" << mean << L" kb/s] success";
}

bool InstallPipeline::FinishInstall(bool createIcon, const EmbeddedResource& gameIcon) {
  // Both the preparation and the start of an install that finds everything in place ask for it.
  if (finishStarted_.exchange(true)) return false;

  const PipelineSettings settings = Settings();
  const auto market = localInfoTable_.find(component_id::kMercato);
  const std::wstring marketFolder = market != localInfoTable_.end() ? market->second.path : std::wstring();
  if (marketFolder.empty()) {
    // Neither installed now nor found installed: there is no market to start or to link to.
    RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"mercato install folder is unknown: market not started, no desktop icon.";
    return true;
  }
  const std::wstring marketProgram = marketFolder + L"\\Mercato.exe";

  MarketLaunchParams params;
  params.apkSupplyId = settings.channel.supplyId;
  params.pkg = settings.channel.pkgName;
  params.displayName = WideToAnsi(settings.gameName);
  params.extraParams = settings.channel.marketExternParams;
  const std::wstring commandLine = BuildMarketCommandLine(params);
  RunProgram(marketProgram, commandLine, false);
  RUN_LOG(LogLevel::Info, log_module::kComponent) << L"start mercato in command line: " << commandLine;

  if (!createIcon) return true;
  if (!settings.channel.pkgName.empty()) {
    const std::wstring pkg = Utf8ToWide(settings.channel.pkgName);
    const std::wstring iconFile = MakeGameIconFile(marketFolder, pkg, gameIcon);
    const long result = CreateGameDesktopLink(marketFolder, pkg, settings.gameName,
                                              Utf8ToWide(settings.channel.marketExternParams),
                                              iconFile.empty() ? nullptr : iconFile.c_str());
    RUN_LOG(LogLevel::Info, log_module::kComponent) << L"create game: " << settings.channel.pkgName << L" desktop icon result:[" << result
                                   << L"]";
  } else {
    const long result = CreateBrandDesktopLink(marketProgram, settings.channel.international == 1);
    RUN_LOG(LogLevel::Info, log_module::kComponent) << L"create market desktop icon result:[" << result << L"]";
  }
  return true;
}
