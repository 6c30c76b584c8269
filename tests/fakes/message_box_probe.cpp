// Shows the program's message box for the Wine tests and prints how it ended.
//
//   message_box_probe.exe SKIN_MODULE CONTENT TITLE YES NO [--owner]
//
// SKIN_MODULE is a program carrying the skin archive as resource "ZIPRES" 133 (OrvoDownloader.exe).
// With --owner the box is owned by a plain window titled "ProbeOwner", and the probe prints
// "owner-enabled-while-open 0|1" from a timer while the box runs. Last line: "result <n>"; the result
// is also the exit code.
#include <windows.h>

#include <cstdio>
#include <string>

#include "resources/resource_ids.h"
#include "toolkit/skin_resources_win.h"
#include "ui/message_box_win.h"

namespace {

HWND g_owner = nullptr;

void CALLBACK ReportOwner(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  std::printf("owner-enabled-while-open %d\n", ::IsWindowEnabled(g_owner) ? 1 : 0);
  std::fflush(stdout);
}

HWND MakeOwner() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ProbeOwnerClass";
  ::RegisterClassW(&windowClass);
  return ::CreateWindowExW(0, L"ProbeOwnerClass", L"ProbeOwner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600, 400,
                           nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: message_box_probe SKIN_MODULE CONTENT TITLE YES NO [--owner]\n");
    return 2;
  }
  HMODULE skin = ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (skin == nullptr || !toolkit::SkinResources::Instance().OpenArchiveFromResource(skin, IDR_SKIN_ZIP, L"ZIPRES")) {
    std::printf("cannot open skin\n");
    return 3;
  }
  if (argc > 6 && std::wstring(argv[6]) == L"--owner") {
    g_owner = MakeOwner();
    ::SetTimer(nullptr, 0, 1500, ReportOwner);
  }
  const UINT result = ShowMessageBox(g_owner, argv[2], argv[3], argv[4], argv[5]);
  std::printf("result %u\n", result);
  std::fflush(stdout);
  return static_cast<int>(result);
}
