// The main window's install pipeline: the worker thread, the task queue that brings the worker's
// requests to the window thread, and the pipeline steps as members.
//
// The window is, for now, a plain hidden window that only carries the task messages; the skinned
// window base will take its place, and with it the controls that the protected hooks below will drive
// (the install progress bar, the status text and its timer, the "create_icon_opt" check box).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pipeline/install_pipeline_win.h"
#include "pipeline/pipeline_host.h"
#include "pipeline/pipeline_settings.h"

namespace pugi {
class xml_node;
}

// The pipeline's values from the process configuration and the deployment settings.
PipelineSettings PipelineSettingsFromConfig();

class CMainWnd : private PipelineHost {
 public:
  static constexpr UINT kUiTaskMessage = WM_USER + 100;

  // Runs the install-state probe with the settings `settings` gives (the program passes the global
  // configuration's values, tests their own).
  explicit CMainWnd(PipelineSettingsSource settings);
  ~CMainWnd() override;
  CMainWnd(const CMainWnd&) = delete;
  CMainWnd& operator=(const CMainWnd&) = delete;

  // --- the window (window thread) ---
  HWND Create();
  HWND GetHWND() const { return hwnd_.load(); }
  // Runs messages until the window is gone; the code given to Close.
  UINT ShowModal();
  // Any thread.
  void Close(UINT result);

  // --- the pipeline ---
  std::wstring DownloadComponentXml();
  bool ParseComponentXml(const std::wstring& path);
  bool ParseChannelComponent(const pugi::xml_node& otherConfig);
  void GetNeedInstallComponentLocalInfo();
  void GetNeedInstallComponentItems();
  bool DownloadComponent();
  bool InstallComponent();
  void DoInstallComponent();
  void RecordDownloadAverageSpeed();
  void FinishInstall();

  // Completion at once when everything is installed, else the worker thread starts (once).
  void BeginInstall();
  // Any thread: the task runs on the window thread, in posting order.
  void PostToUi(std::function<void()> task) override;
  // Window thread.
  void OnDownloadProgress(double percent, uint32_t speedSample) override;
  // The worker's success and failure. Here: the completion is posted to the window thread; the error
  // page is posted as ShowErrorPage.
  void ShowComplete() override;
  void ShowError() override;
  void ShowErrorPage();

  int32_t installState() const { return pipeline_.State().installState(); }
  int32_t errorCode() const { return pipeline_.State().errorCode(); }
  const InstallPipeline& Pipeline() const { return pipeline_; }
  InstallPipeline& Pipeline() { return pipeline_; }

 protected:
  // Asks the worker to stop and waits for it; idempotent. A derived window whose hooks use members of
  // its own calls this first in its destructor, so the worker never calls into a half-destroyed object.
  void EndInstallWorker();

  // Runs the queued tasks; every other message goes on to the default handling.
  virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

  // Control work, on the window thread.
  virtual void SetProgressValue(int value);
  virtual void SetProgressText(const std::wstring& percentText);  // "45.7%"
  virtual void StartStatusTimer();
  virtual void StopStatusTimer();
  virtual bool IsCreateIconChecked();
  virtual void ShowCompletePage();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Worker requests, taken to the window thread.
  void SetInstallProgress(int value) override;
  void StartInstallStatusTimer() override;
  void StopInstallStatusTimer() override;
  void Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4) override;

  void ClearRuntimeRegistryKeys();

  std::atomic<HWND> hwnd_{nullptr};
  std::atomic<UINT> result_{0};
  std::mutex uiTasksLock;
  std::deque<std::function<void()>> uiTasks;
  std::thread workerThread;
  InstallPipeline pipeline_;
};
