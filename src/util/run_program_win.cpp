// Starting a program through the shell, optionally waiting for its exit code.
#include <windows.h>
#include <shellapi.h>

#include "util/run_program.h"
#include "util/scoped_handle_win.h"

namespace {

// The process handle is ours whether or not the caller waits: closing it never stops the program.
// False when the shell could not start it; the handle may be empty when the shell gave none.
bool StartProgram(const std::wstring& file, const std::wstring& parameters, bool hidden, ScopedHandle* process) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = nullptr;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = hidden ? SW_HIDE : SW_SHOW;
  if (!::ShellExecuteExW(&info)) return false;
  process->Reset(info.hProcess);
  return true;
}

}  // namespace

bool RunProgram(const std::wstring& file, const std::wstring& parameters, bool hidden, uint32_t* exitCode) {
  if (exitCode == nullptr) {
    ScopedHandle process;
    return StartProgram(file, parameters, hidden, &process);
  }
  return RunProgramUntilStopped(file, parameters, hidden, nullptr, exitCode) != ProgramWait::kNotStarted;
}

ProgramWait RunProgramUntilStopped(const std::wstring& file, const std::wstring& parameters, bool hidden,
                                   void* stopEvent, uint32_t* exitCode) {
  ScopedHandle process;
  if (!StartProgram(file, parameters, hidden, &process)) return ProgramWait::kNotStarted;
  if (!process) return ProgramWait::kEnded;  // nothing to wait for: the exit code stays as it was

  const HANDLE handles[] = {process.Get(), static_cast<HANDLE>(stopEvent)};
  const DWORD count = stopEvent != nullptr ? 2 : 1;
  const DWORD signalled = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (signalled == WAIT_OBJECT_0 + 1) return ProgramWait::kStopped;
  // A wait that failed (a stop event that is no event) falls back to the old behaviour: the program's end.
  if (signalled != WAIT_OBJECT_0) ::WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = 0;
  if (exitCode != nullptr && ::GetExitCodeProcess(process.Get(), &code)) *exitCode = code;
  return ProgramWait::kEnded;
}
