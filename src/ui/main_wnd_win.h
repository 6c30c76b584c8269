// The installer's window: five pages drawn from the skin ("orvodownloader.xml") and the install worker
// thread, whose requests reach the window thread through the toolkit's task queue. The pipeline's work
// is InstallPipeline's; the window starts it and shows its progress.
//
//   CMainWnd* window = new CMainWnd();
//   window->InitResource();
//   window->Create();
//   window->CenterWindow();
//   window->ShowModal();
//   delete window;  // stops the worker; an unfinished install leaves no registry keys behind
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "pipeline/install_pipeline_win.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_settings.h"
#include "toolkit/skin_window_win.h"

namespace toolkit {
class Control;
class ProgressBar;
}  // namespace toolkit

// The pipeline's values from the process configuration and the deployment settings.
PipelineSettings PipelineSettingsFromConfig();

class CMainWnd : public toolkit::SkinWindow, private PipelineHost {
 public:
  static constexpr DWORD kWindowStyle = 0x96C80000;  // popup dialog: visible, caption, system menu, clipping
  static constexpr UINT kBackgroundTimer = 0;
  static constexpr UINT kInstallStatusTimer = 1;

  // The program's window: settings from the process configuration.
  CMainWnd();
  // Runs the install-state probe with the settings `settings` gives (tests pass their own).
  explicit CMainWnd(PipelineSettingsSource settings);
  ~CMainWnd() override;

  // --- the window base ---
  UINT GetClassStyle() const override;
  void OnFinalMessage(HWND window) override;
  // Opens the skin archive from the program's resource and loads the texts of the configured language.
  void InitResource() override;
  void OnPrepare() override;
  UINT GetSkinResourceId() const override;
  void Notify(toolkit::Notification& notification) override;
  // Alt+F4, the system menu, the taskbar and other programs' WM_CLOSE: the close button's way (click
  // report, exit question, leaving reports, result 1). The window never closes without the question.
  bool OnCloseRequest() override;

  using toolkit::SkinWindow::Create;
  // No owner, "OrvoDownloader", the popup dialog style, WS_EX_WINDOWEDGE, default position.
  HWND Create();

  // --- the pipeline (the steps themselves are InstallPipeline's, driven by the install orchestrator) ---
  // Window construction: which wanted components are installed already.
  void GetNeedInstallComponentLocalInfo();
  // Worker thread: the whole run, catalogue to installation.
  void DoInstallComponent();
  // Starts the market, makes the shortcut asked for and closes the window (window thread; runs once).
  void FinishInstall();

  // Completion at once when everything is installed, else the installing page and the worker (once).
  void BeginInstall();
  // Any thread: the task runs on the window thread, in posting order; dropped when the window is gone.
  void PostToUi(std::function<void()> task) override;
  // Window thread: the bar, the downloading text with its percentage, one speed sample.
  void OnDownloadProgress(double percent, uint32_t speedSample) override;
  // Any thread. Here: the completion page, and the error page (posted as ShowErrorPage).
  void ShowComplete() override;
  void ShowError() override;
  void ShowErrorPage();

  int32_t installState() const { return pipeline_.State().installState(); }
  int32_t errorCode() const { return pipeline_.State().errorCode(); }
  const InstallPipeline& Pipeline() const { return pipeline_; }
  InstallPipeline& Pipeline() { return pipeline_; }

 protected:
  // Asks the worker to stop and waits for it; idempotent. A derived window calls this first in its
  // destructor, so the worker never calls into a half-destroyed object.
  void EndInstallWorker();
  // Runs `task` now when called on the window thread, else posts it.
  void RunOnUi(std::function<void()> task);

  // The clicks.
  void OnInstallClick();
  void BrowseInstallFolder();
  void ConfirmExit();
  // The user chose to leave: the run is asked to stop, the phase left is reported (205 downloading,
  // 305 installing) and the window closes with 1.
  void Leave();
  // Creates the folder when missing and refuses a path the installers cannot take, with a message box.
  bool ValidateInstallPath(const std::wstring& path);
  void RotateBackground();
  void AnimateInstallStatus();
  void HideAllPages();
  void ShowPage(const wchar_t* name);

  // Control work, on the window thread (tests replace these to watch the pipeline).
  virtual void SetProgressValue(int value);
  virtual void SetProgressText(const std::wstring& text);
  virtual void StartStatusTimer();
  virtual void StopStatusTimer();
  virtual bool IsCreateIconChecked();
  virtual void ShowCompletePage();

 private:
  // Worker requests, taken to the window thread.
  void SetInstallProgress(int value) override;
  void StartInstallStatusTimer() override;
  void StopInstallStatusTimer() override;
  void Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4) override;

  void ClearRuntimeRegistryKeys();

  std::thread workerThread_;
  InstallPipeline pipeline_;

  toolkit::ProgressBar* progress_ = nullptr;  // null when preparation found everything installed
  toolkit::Control* status_ = nullptr;
  toolkit::Control* background_ = nullptr;
  bool useDefaultBackground_ = false;
  int backgroundIndex_ = 1;
  int dotCount_ = 0;
  bool askingToLeave_ = false;  // the exit question is on the screen
};
