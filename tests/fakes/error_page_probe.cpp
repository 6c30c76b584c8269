// The program's main window with an error code of the test's choosing on its error page, for codes the
// pipeline never sets (the page's fallback text).
//
//   error_page_probe.exe CODE
//
// Reads the skin from OrvoDownloader.exe beside it, loads the texts of the configured language as the
// program does, prepares the window and then fails the run with CODE. Ends when the window is closed.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>

#include "log/run_log_shutdown.h"
#include "skin_beside_probe.h"
#include "ui/main_wnd_win.h"
#include "ui/program_resources_win.h"

namespace {

class ErrorPageWnd : public CMainWnd {
 public:
  explicit ErrorPageWnd(int32_t code) : code_(code) {}

  void OnPrepare() override {
    CMainWnd::OnPrepare();
    Pipeline().State().SetErrorCode(code_);
    ShowError();
  }

 private:
  int32_t code_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  SetProgramResources(ProgramResources{::GetModuleHandleW(nullptr), IDR_SKIN_ZIP, IDR_GAME_ICON});
  if (!OpenSkinBesideProbe()) return 3;
  {
    ErrorPageWnd window(static_cast<int32_t>(std::wcstol(argv[1], nullptr, 10)));
    window.InitResource();
    window.Create();
    window.CenterWindow();
    window.ShowModal();
  }
  StopRunLog();
  ::CoUninitialize();
  return 0;
}
