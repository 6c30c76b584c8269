/*
 * CMainWnd joins the skin's pages to InstallPipeline. The constructor checks which components are
 * already installed. InitResource must run before Create so that texts exist, and OnPrepare then
 * shows either the start page or the completion page. BeginInstall starts the worker thread, whose
 * requests reach the controls through PostToUi or RunOnUi. The destructor joins the worker before
 * anything else.
 */
#include "ui/main_wnd_win.h"

#include <objbase.h>

#include <utility>

#include "config/global_config.h"
#include "log/log_modules.h"
#include "log/run_log.h"
#include "pipeline/install_rules.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "toolkit/controls_win.h"
#include "toolkit/dpi_awareness_win.h"
#include "toolkit/skin_resources_win.h"
#include "ui/folder_dialog_win.h"
#include "ui/locale_texts.h"
#include "ui/message_box_win.h"
#include "ui/page_logic.h"
#include "ui/program_resources_win.h"
#include "util/paths.h"
#include "util/reg_key.h"
#include "util/secure_files_win.h"
#include "util/text_convert.h"

namespace {

// The background image changes every 5 seconds, and the installing text gains a dot every second.
constexpr UINT kBackgroundPeriodMs = 5000;
constexpr UINT kInstallStatusPeriodMs = 1000;
// HideAllPages hides exactly these named controls, so a page missing from the list would stay
// visible beside another.
constexpr const wchar_t* kPages[] = {L"start", L"custom_install", L"installing", L"complete", L"error"};

// The worker starts programs and makes shortcuts through the shell, which wants COM on its thread.
class ComScope {
 public:
  // Uninitialise is called only when initialisation succeeded. A thread already in another
  // apartment mode gets a failure and is left alone.
  ComScope() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (initialised_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// True when every character has its own place in the system's ANSI code page. The component programs
// take their folders as ANSI text, and a character the code page lacks arrives there as "?".
bool FitsAnsiCodePage(const std::wstring& path) {
  // An empty path passes, and so does any path under a UTF-8 code page, where every character has
  // a place.
  if (path.empty() || ::GetACP() == CP_UTF8) return true;
  BOOL usedDefault = FALSE;
  // This only measures the length. WC_NO_BEST_FIT_CHARS makes a character the code page lacks set
  // usedDefault instead of being mapped to a look-alike, so under code page 1252 a CJK character
  // fails the check.
  const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, &usedDefault);
  return length > 0 && !usedDefault;
}

void ShowPathWarning(const wchar_t* contentId) {
  // No owner: the warning may come from the folder dialog's loop as well as from the window.
  ShowMessageBox(nullptr, GetText(contentId), GetText(L"error_wnd_title"), GetText(L"text_ok"), std::wstring());
}

}  // namespace

CMainWnd::CMainWnd() : CMainWnd(PipelineSettingsFromConfig) {}

CMainWnd::CMainWnd(PipelineSettingsSource settings)
    : pipeline_(*this, std::move(settings)) {
  // The probe runs here, before any window exists, so OnPrepare can already decide between the
  // start and completion pages.
  SetSkinFile(L"orvodownloader.xml");
  toolkit::RequestSystemDpiAwareness();
  GetNeedInstallComponentLocalInfo();
}

CMainWnd::~CMainWnd() {
  // The worker is joined first because it calls back into this window.
  EndInstallWorker();
  if (background_ != nullptr) background_->KillTimer(kBackgroundTimer);
  // Keys are removed only when the run neither finished nor found everything already installed.
  if (installState() != install_state::kFinished && !pipeline_.AllInstalled()) ClearRuntimeRegistryKeys();
  Report(report_event::kWindowDestroyed, static_cast<uint64_t>(installState()), 0, 0, 0);
}

void CMainWnd::EndInstallWorker() {
  // The worker is asked to stop and waited for, never cut off: it holds no lock of ours when it ends,
  // and a program it started is left to finish on its own.
  pipeline_.RequestStop();
  // After one join the thread is no longer joinable, so a second call does nothing.
  if (workerThread_.joinable()) workerThread_.join();
}

void CMainWnd::ClearRuntimeRegistryKeys() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    RegKey vendor;
    // A root that cannot be opened for writing, for example machine keys without rights, is
    // skipped.
    if (vendor.Open(root, L"Software\\Corvane", KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
      vendor.DeleteSubKeyTree(L"Kelvara");
    }
  }
  RUN_LOG(LogLevel::Info, log_module::kWindow) << L"install failed. clear all runtime register key.";
}

// --- the window base ------------------------------------------------------------------------------------

UINT CMainWnd::GetClassStyle() const { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS; }

void CMainWnd::OnFinalMessage(HWND) {}

UINT CMainWnd::GetSkinResourceId() const { return GetProgramResources().skinArchiveId; }

HWND CMainWnd::Create() { return Create(nullptr, L"OrvoDownloader", kWindowStyle, WS_EX_WINDOWEDGE); }

void CMainWnd::InitResource() {
  toolkit::SkinResources& skin = toolkit::SkinResources::Instance();
  const ProgramResources program = GetProgramResources();
  // When no archive can be opened, no reader or language is set up, and GetText then returns each
  // id unchanged.
  if (!skin.HasArchive() && !skin.OpenArchiveFromResource(program.module, program.skinArchiveId, L"ZIPRES")) return;
  skin.SetResourceFolder(WithTrailingBackslash(GetProgramFolder()));
  SetLocaleFileReader([](const std::wstring& name, std::vector<uint8_t>* bytes) {
    return toolkit::SkinResources::Instance().ReadFile(name, bytes);
  });
  skin.SetTextLookup([](const std::wstring& id) { return GetText(id); });
  // Language X is loaded from "locale/X.xml" in the archive.
  LoadLanguage(L"locale/" + GlobalConfig::Instance().language() + L".xml");
}

void CMainWnd::OnPrepare() {
  Report(report_event::kPrepareStart, 0, 0, 0, 0);
  const GlobalConfig& config = GlobalConfig::Instance();
  if (toolkit::Control* title = FindControl(L"title_label")) title->SetText(config.title());

  background_ = FindControl(L"bkg_layout");
  // The default background set is used when the skin lacks the language's probe file.
  useDefaultBackground_ = !toolkit::SkinResources::Instance().HasFile(LanguageBackgroundProbe(config.language()));
  RotateBackground();
  if (background_ != nullptr) background_->SetTimer(kBackgroundTimer, kBackgroundPeriodMs);

  // Here progress_ and status_ stay null, so the control-work methods do nothing.
  if (pipeline_.AllInstalled()) {
    pipeline_.State().SetInstallState(install_state::kFinished);
    RUN_LOG(LogLevel::Info, log_module::kWindow) << L"all needed component installed.";
    Report(report_event::kAllInstalled, 0, 0, 0, 0);
    ShowComplete();
    return;
  }
  progress_ = FindControl<toolkit::ProgressBar>(L"installing_progress");
  status_ = FindControl(L"install_status_text");
  HideAllPages();
  ShowPage(L"start");
}

void CMainWnd::Notify(toolkit::Notification& notification) {
  // Each click is reported before it is acted on.
  if (notification.type == toolkit::kNotifyClick) {
    const std::wstring& name = notification.senderName;
    if (name == L"install_btn") {
      DataReport::Instance().ReportClick(report_button::kInstall);
      OnInstallClick();
    } else if (name == L"custom_install_btn") {
      DataReport::Instance().ReportClick(report_button::kCustomInstall);
      if (toolkit::Control* box = FindControl(L"install_path_edit")) {
        // The custom page opens with the configured path filled in.
        box->SetText(GlobalConfig::Instance().installPath());
      }
      HideAllPages();
      ShowPage(L"custom_install");
    } else if (name == L"browser_btn") {
      DataReport::Instance().ReportClick(report_button::kBrowse);
      BrowseInstallFolder();
    } else if (name == L"complete_btn") {
      DataReport::Instance().ReportClick(report_button::kComplete);
      FinishInstall();
    } else if (name == L"minimum_btn") {
      DataReport::Instance().ReportClick(report_button::kMinimize);
      ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"close_btn") {
      DataReport::Instance().ReportClick(report_button::kClose);
      ConfirmExit();
    }
  } else if (notification.type == toolkit::kNotifyTimer) {
    // The two timers live on different controls and are told apart only by their ids.
    if (notification.timerId == kBackgroundTimer) {
      RotateBackground();
    } else if (notification.timerId == kInstallStatusTimer) {
      AnimateInstallStatus();
    }
  }
  // The base class sees every notification, whether it was handled here or not.
  SkinWindow::Notify(notification);
}

// --- pages ----------------------------------------------------------------------------------------------

void CMainWnd::HideAllPages() {
  for (const wchar_t* page : kPages) {
    if (toolkit::Control* control = FindControl(page)) control->SetVisible(false);
  }
}

void CMainWnd::ShowPage(const wchar_t* name) {
  if (toolkit::Control* page = FindControl(name)) page->SetVisible(true);
}

void CMainWnd::RotateBackground() {
  // The index moves on even without a background control.
  backgroundIndex_ = NextBackgroundIndex(backgroundIndex_, GlobalConfig::Instance().bkgPngNumber());
  if (background_ == nullptr) return;
  background_->SetBkImage(
      BackgroundImagePath(useDefaultBackground_, GlobalConfig::Instance().language(), backgroundIndex_));
}

void CMainWnd::AnimateInstallStatus() {
  dotCount_ = NextDotCount(dotCount_);
  SetProgressText(InstallingStatusText(GetText(L"wnd_installing_status"), dotCount_));
}

void CMainWnd::ShowCompletePage() {
  HideAllPages();
  ShowPage(L"complete");
}

void CMainWnd::ShowErrorPage() {
  HideAllPages();
  const int32_t code = errorCode();
  // The shown text joins the code's message, the "error_code" label and the number.
  if (toolkit::Control* text = FindControl(L"error_text")) {
    text->SetText(ErrorPageText(GetText(ErrorTextId(code)), GetText(L"error_code"), code));
  }
  ShowPage(L"error");
  Report(report_event::kErrorShown, static_cast<uint64_t>(code), 0, 0, 0);
}

// --- clicks ---------------------------------------------------------------------------------------------

void CMainWnd::OnInstallClick() {
  const toolkit::Control* box = FindControl(L"install_path_edit");
  // A missing or empty box keeps the configured path.
  const std::wstring text = box != nullptr ? box->GetText() : std::wstring();
  if (!text.empty()) {
    if (!ValidateInstallPath(text)) return;
    // A refused path returns before this point, with its warning already shown.
    GlobalConfig::Instance().SetInstallPath(WithTrailingBackslash(text));
  }
  BeginInstall();
}

bool CMainWnd::ValidateInstallPath(const std::wstring& path) {
  // The characters first: a refused path leaves no new folder behind.
  if (HasDoubleByteChars(path) || !FitsAnsiCodePage(path)) {
    ShowPathWarning(L"error_invalid_character");
    return false;
  }
  // Programs are later started from here as administrator: a folder made here gets the protected DACL
  // rather than inheriting what the drive root allows every account.
  if (!IsAbsoluteInstallPath(path) || !FitsMaxPath(WithTrailingBackslash(path)) ||
      !CreateProtectedFolderIfMissing(path)) {
    ShowPathWarning(L"error_invalid_path");
    return false;
  }
  return true;
}

void CMainWnd::BrowseInstallFolder() {
  // A refused choice opens the dialog again, and only a cancel ends the loop.
  for (;;) {
    std::wstring path;
    if (!PickFolder(GetHWND(), GetText(L"browser_wnd_title"), &path)) return;
    if (!ValidateInstallPath(path)) continue;
    // The product folder is added after validation, so the longer path is checked for length
    // again. Validation created only the chosen folder.
    path = WithProductFolder(path);
    if (!FitsMaxPath(path)) {
      ShowPathWarning(L"error_invalid_path");
      continue;
    }
    // The configuration keeps the trailing backslash; the box shows the path without it.
    GlobalConfig::Instance().SetInstallPath(WithTrailingBackslash(path));
    if (toolkit::Control* box = FindControl(L"install_path_edit")) box->SetText(path);
    return;
  }
}

void CMainWnd::ConfirmExit() {
  // The message box runs a modal loop, so another close request can arrive during it and is
  // ignored.
  if (askingToLeave_) return;
  askingToLeave_ = true;
  const UINT answer = ShowMessageBox(GetHWND(), GetText(L"sure_to_exit_install"), GetText(L"wnd_exit_title"),
                                     GetText(L"text_yes"), GetText(L"text_no"));
  askingToLeave_ = false;
  // Only answer 1 leaves; any other answer keeps the window open.
  if (answer == 1) Leave();
}

void CMainWnd::Leave() {
  // Stopped now rather than when the window is destroyed: the run must not move on to another phase
  // than the one reported here, which the window's last event repeats.
  pipeline_.RequestStop();
  // The state is read after the stop request, so the reported phase is the one being left.
  const int32_t state = installState();
  if (state == install_state::kRunning) {
    Report(report_event::kLeaveDuringDownload, 0, 0, 0, 0);
  } else if (state == install_state::kInstalling) {
    Report(report_event::kLeaveDuringInstall, 0, 0, 0, 0);
  }
  Close(1);
}

bool CMainWnd::OnCloseRequest() {
  // A second request while the question is open (another program's WM_CLOSE) waits for its answer.
  if (askingToLeave_) return false;
  DataReport::Instance().ReportClick(report_button::kClose);
  ConfirmExit();
  // The window is never closed by the request itself; only Leave closes it.
  return false;
}

// --- the task queue -------------------------------------------------------------------------------------

void CMainWnd::PostToUi(std::function<void()> task) { PostTask(std::move(task)); }

void CMainWnd::RunOnUi(std::function<void()> task) { RunOnWindowThread(std::move(task)); }

// --- worker requests ------------------------------------------------------------------------------------

void CMainWnd::SetInstallProgress(int value) {
  // The value is captured by copy, so the posted task does not depend on the worker's stack.
  PostToUi([this, value] { SetProgressValue(value); });
}

void CMainWnd::StartInstallStatusTimer() {
  PostToUi([this] { StartStatusTimer(); });
}

void CMainWnd::StopInstallStatusTimer() {
  PostToUi([this] { StopStatusTimer(); });
}

void CMainWnd::Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4) {
  DataReport::Instance().Report(code, value1, value2, value3, value4);
}

void CMainWnd::OnDownloadProgress(double percent, uint32_t speedSample) {
  SetProgressValue(ProgressBarValue(percent));
  SetProgressText(DownloadingStatusText(GetText(L"wnd_downloading_status"), percent));
  // One speed sample is recorded for each progress call.
  pipeline_.Samples().Append(speedSample);
}

void CMainWnd::ShowComplete() {
  // Called from OnPrepare, this shows the page at once; called from the worker, it is posted.
  RunOnUi([this] { ShowCompletePage(); });
}

void CMainWnd::ShowError() {
  // The error page is always posted, even when ShowError is called on the window thread.
  PostToUi([this] { ShowErrorPage(); });
}

// --- control work ---------------------------------------------------------------------------------------

void CMainWnd::SetProgressValue(int value) {
  // The null guards cover the case where OnPrepare stopped before finding these controls.
  if (progress_ != nullptr) progress_->SetValue(value);
}

void CMainWnd::SetProgressText(const std::wstring& text) {
  if (status_ != nullptr) status_->SetText(text);
}

void CMainWnd::StartStatusTimer() {
  if (status_ != nullptr) status_->SetTimer(kInstallStatusTimer, kInstallStatusPeriodMs);
}

void CMainWnd::StopStatusTimer() {
  if (status_ != nullptr) status_->KillTimer(kInstallStatusTimer);
}

bool CMainWnd::IsCreateIconChecked() {
  // Selected in the layout; only a click changes it.
  const auto* option = FindControl<toolkit::Option>(L"create_icon_opt");
  // A layout without the option counts as checked.
  return option == nullptr || option->IsSelected();
}

// --- the pipeline ---------------------------------------------------------------------------------------

void CMainWnd::BeginInstall() {
  if (pipeline_.AllInstalled()) {
    ShowComplete();
    return;
  }
  HideAllPages();
  ShowPage(L"installing");
  // The thread stays joinable after it ends until it is joined, so repeated clicks never start a
  // second run.
  if (workerThread_.joinable()) return;
  workerThread_ = std::thread([this] {
    // COM stays initialised for the whole run and is released when the lambda returns.
    ComScope com;
    DoInstallComponent();
  });
}

void CMainWnd::GetNeedInstallComponentLocalInfo() { pipeline_.GetNeedInstallComponentLocalInfo(); }
void CMainWnd::DoInstallComponent() { pipeline_.DoInstallComponent(); }

void CMainWnd::FinishInstall() {
  const ProgramResources program = GetProgramResources();
  // The window closes only when finishing succeeds; otherwise it stays open on the completion
  // page.
  if (pipeline_.FinishInstall(IsCreateIconChecked(), EmbeddedResource{program.module, program.gameIconId})) Close(1);
}
