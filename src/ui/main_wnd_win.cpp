#include "ui/main_wnd_win.h"

#include <objbase.h>

#include <sstream>
#include <utility>

#include "app/app_instance_win.h"
#include "app/log/run_log.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "util/reg_key.h"

namespace {

constexpr wchar_t kTaskWindowClass[] = L"OrvoMainWndTasks";

// The worker starts programs and makes shortcuts through the shell, which wants COM on its thread.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (initialised_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool initialised_;
};

// At most three significant digits, as a decimal stream writes them: 0, 7.5, 45.7, 100.
std::wstring PercentText(double percent) {
  std::wostringstream text;
  text.precision(3);
  text << percent << L'%';
  return text.str();
}

}  // namespace

CMainWnd::CMainWnd(PipelineSettingsSource settings) : pipeline_(*this, std::move(settings)) {
  GetNeedInstallComponentLocalInfo();
}

CMainWnd::~CMainWnd() {
  EndInstallWorker();
  if (installState() != install_state::kFinished && !pipeline_.AllInstalled()) ClearRuntimeRegistryKeys();
  Report(report_event::kWindowDestroyed, static_cast<uint64_t>(installState()), 0, 0, 0);

  const HWND window = hwnd_.load();
  if (window != nullptr && ::IsWindow(window)) ::DestroyWindow(window);
}

void CMainWnd::EndInstallWorker() {
  // The worker is asked to stop and waited for, never cut off: it holds no lock of ours when it ends,
  // and a program it started is left to finish on its own.
  pipeline_.RequestStop();
  if (workerThread.joinable()) workerThread.join();
}

void CMainWnd::ClearRuntimeRegistryKeys() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    RegKey vendor;
    if (vendor.Open(root, L"Software\\Corvane", KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
      vendor.DeleteSubKeyTree(L"Kelvara");
    }
  }
  RUN_LOG(LogLevel::Info, "MainWnd") << L"install failed. clear all runtime register key.";
}

// --- the window ------------------------------------------------------------------------------------

HWND CMainWnd::Create() {
  static const ATOM registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &CMainWnd::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTaskWindowClass;
    return ::RegisterClassExW(&windowClass);
  }();
  if (registered == 0) return nullptr;
  const HWND window = ::CreateWindowExW(0, kTaskWindowClass, L"OrvoDownloader", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        ::GetModuleHandleW(nullptr), this);
  hwnd_.store(window);
  return window;
}

UINT CMainWnd::ShowModal() {
  MSG message;
  while (hwnd_.load() != nullptr) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return result_.load();
}

void CMainWnd::Close(UINT result) {
  result_.store(result);
  const HWND window = hwnd_.load();
  if (window != nullptr) ::PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK CMainWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMainWnd* self = reinterpret_cast<CMainWnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<CMainWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    self->hwnd_.store(nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  bool handled = false;
  const LRESULT result = self->HandleCustomMessage(message, wParam, lParam, handled);
  return handled ? result : ::DefWindowProcW(window, message, wParam, lParam);
}

// --- the task queue --------------------------------------------------------------------------------

void CMainWnd::PostToUi(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(uiTasksLock);
    uiTasks.push_back(std::move(task));
  }
  // Without a window the task stays queued and goes with the window object.
  const HWND window = hwnd_.load();
  if (window != nullptr && ::IsWindow(window)) ::PostMessageW(window, kUiTaskMessage, 0, 0);
}

LRESULT CMainWnd::HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) {
  if (message != kUiTaskMessage) return 0;
  handled = true;
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(uiTasksLock);
    if (uiTasks.empty()) return 0;
    task = std::move(uiTasks.front());
    uiTasks.pop_front();
  }
  // Outside the lock: a task may post further tasks.
  task();
  return 0;
}

// --- worker requests ---------------------------------------------------------------------------------

void CMainWnd::SetInstallProgress(int value) {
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
  SetProgressValue(static_cast<int>(percent));
  SetProgressText(PercentText(percent));
  pipeline_.Samples().Append(speedSample);
}

void CMainWnd::ShowComplete() {
  PostToUi([this] { ShowCompletePage(); });
}

void CMainWnd::ShowError() {
  PostToUi([this] { ShowErrorPage(); });
}

void CMainWnd::ShowErrorPage() {
  Report(report_event::kErrorShown, static_cast<uint64_t>(errorCode()), 0, 0, 0);
}

// --- control hooks -------------------------------------------------------------------------------------

void CMainWnd::SetProgressValue(int) {}
void CMainWnd::SetProgressText(const std::wstring&) {}
void CMainWnd::StartStatusTimer() {}
void CMainWnd::StopStatusTimer() {}
// The check box is selected when the page is built.
bool CMainWnd::IsCreateIconChecked() { return true; }
void CMainWnd::ShowCompletePage() {}

// --- the pipeline --------------------------------------------------------------------------------------

void CMainWnd::BeginInstall() {
  if (pipeline_.AllInstalled()) {
    ShowComplete();
    return;
  }
  if (workerThread.joinable()) return;
  workerThread = std::thread([this] {
    ComScope com;
    DoInstallComponent();
  });
}

std::wstring CMainWnd::DownloadComponentXml() { return pipeline_.DownloadComponentXml(); }
bool CMainWnd::ParseComponentXml(const std::wstring& path) { return pipeline_.ParseComponentXml(path); }
bool CMainWnd::ParseChannelComponent(const pugi::xml_node& otherConfig) {
  return pipeline_.ParseChannelComponent(otherConfig);
}
void CMainWnd::GetNeedInstallComponentLocalInfo() { pipeline_.GetNeedInstallComponentLocalInfo(); }
void CMainWnd::GetNeedInstallComponentItems() { pipeline_.GetNeedInstallComponentItems(); }
bool CMainWnd::DownloadComponent() { return pipeline_.DownloadComponent(); }
bool CMainWnd::InstallComponent() { return pipeline_.InstallComponent(); }
void CMainWnd::DoInstallComponent() { pipeline_.DoInstallComponent(); }
void CMainWnd::RecordDownloadAverageSpeed() { pipeline_.RecordDownloadAverageSpeed(); }

void CMainWnd::FinishInstall() {
  if (pipeline_.FinishInstall(IsCreateIconChecked(), AppInstance())) Close(1);
}
