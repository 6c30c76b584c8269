// Asks a top-level window to close the way the system does: posts WM_SYSCOMMAND SC_CLOSE (what Alt+F4,
// the system menu and the taskbar send) or, with "wm_close", a bare WM_CLOSE as another program would.
//   post_close.exe <window name> [syscommand|wm_close]
// Exit code 0 when posted, 1 when no such window exists.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 1;
  const bool bare = argc > 2 && std::wcscmp(argv[2], L"wm_close") == 0;
  const BOOL posted = bare ? ::PostMessageW(window, WM_CLOSE, 0, 0) : ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return posted ? 0 : 3;
}
