#include "ui/slient_wnd_win.h"

#include "report/data_report.h"
#include "report/report_events.h"

CSlientWnd::~CSlientWnd() {
  // The worker calls this class's overrides; it must be gone before they are.
  EndInstallWorker();
}

void CSlientWnd::OnPrepare() {
  ShowWindow(false);
  CMainWnd::OnPrepare();
  BeginInstall();
}

void CSlientWnd::ShowComplete() {
  // Reads the shortcut check box, a control of the window thread. When everything was installed at
  // the start, preparation and the install's start both ask for this; the finishing step runs once.
  RunOnUi([this] { FinishInstall(); });
}

void CSlientWnd::ShowError() {
  DataReport::Instance().Report(report_event::kErrorShown, static_cast<uint64_t>(errorCode()), 0, 0, 0);
  Close(1);
}

bool CSlientWnd::OnCloseRequest() {
  Leave();
  return false;
}

LRESULT CSlientWnd::HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (message == WM_WINDOWPOSCHANGING) {
    auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
    position->flags &= ~SWP_SHOWWINDOW;
  }
  return CMainWnd::HandleCustomMessage(message, wParam, lParam, handled);
}
