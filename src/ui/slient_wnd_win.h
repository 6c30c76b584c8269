// The window of a silent run: hidden from its first layout, it starts the install at once, finishes it
// by itself on success and closes itself on failure. Everything else is the main window's.
#pragma once

#include "ui/main_wnd_win.h"

class CSlientWnd : public CMainWnd {
 public:
  using CMainWnd::CMainWnd;
  ~CSlientWnd() override;

  // Hides the window, prepares it as the main window does, then begins the install.
  void OnPrepare() override;
  // Any thread: the finishing step (market, shortcut, close) on the window thread.
  void ShowComplete() override;
  // Any thread: step report 1001 with the error code, then the window closes with 1.
  void ShowError() override;
  // Nobody is asked in a silent run: a close from outside leaves as a confirmed exit does.
  bool OnCloseRequest() override;
  // Keeps the window from ever being shown, so a silent run does not flash it on the screen before
  // its first layout.
  LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
};
