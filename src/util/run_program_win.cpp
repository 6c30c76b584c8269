// Starting a program through the shell, optionally waiting for its exit code.
#include <windows.h>
#include <shellapi.h>

#include "util/run_program.h"
#include "util/scoped_handle_win.h"

bool RunProgram(const std::wstring& file, const std::wstring& parameters, bool hidden, uint32_t* exitCode) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = hidden ? SW_HIDE : SW_SHOW;
  if (!::ShellExecuteExW(&info)) return false;

  // The handle is ours whether or not the caller waits: closing it never stops the program.
  ScopedHandle process(info.hProcess);
  if (process && exitCode != nullptr) {
    ::WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.Get(), &code)) *exitCode = code;
  }
  return true;
}
