/*
 * Makes the process aware of the system DPI. It tries Shcore's call first and falls back to the
 * older user32 call when Shcore cannot be loaded, lacks the export, or its call fails with
 * anything but access denied.
 */
#include "toolkit/dpi_awareness_win.h"

#include <windows.h>

#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/system_library_win.h"

namespace toolkit {
namespace {

constexpr int kProcessSystemDpiAware = 1;  // PROCESS_SYSTEM_DPI_AWARE

}  // namespace

bool RequestSystemDpiAwareness() {
  // Only from the system folder: a copy of Shcore.dll beside the program must never be loaded instead.
  if (ScopedModule shcore = LoadSystemLibrary(L"Shcore.dll")) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto set = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(::GetProcAddress(shcore.Get(), "SetProcessDpiAwareness")));
    const HRESULT result = set != nullptr ? set(kProcessSystemDpiAware) : E_NOTIMPL;
    // The function pointer is not used after this, so the library is released before the result is
    // checked.
    shcore.Reset();
    if (SUCCEEDED(result) || result == E_ACCESSDENIED) return true;  // E_ACCESSDENIED: already set
    // A missing export is not logged; only a real failure is.
    if (set != nullptr) {
      RUN_LOG(LogLevel::Warn, log_module::kToolkit) << L"SetProcessDpiAwareness failed. error code: "
                                         << static_cast<unsigned long>(result);
    }
  }
  using SetAware = BOOL(WINAPI*)();
  const auto setAware = reinterpret_cast<SetAware>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")));
  // GetModuleHandleW does not load user32; the process, which creates windows, already has it.
  if (setAware == nullptr || !setAware()) {
    RUN_LOG(LogLevel::Warn, log_module::kToolkit) << L"SetProcessDPIAware failed. error code: " << ::GetLastError();
    return false;
  }
  return true;
}

}  // namespace toolkit
