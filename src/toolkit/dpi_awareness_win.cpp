#include "toolkit/dpi_awareness_win.h"

#include <windows.h>

#include <string>

#include "app/log/run_log.h"

namespace toolkit {
namespace {

constexpr int kProcessSystemDpiAware = 1;  // PROCESS_SYSTEM_DPI_AWARE

// Only from the system folder: a copy of Shcore.dll beside the program must never be loaded instead.
HMODULE LoadShcore() {
  std::wstring path(MAX_PATH, L'\0');
  const UINT length = ::GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  if (length == 0 || length >= path.size()) return nullptr;
  path.resize(length);
  path += L"\\Shcore.dll";
  return ::LoadLibraryW(path.c_str());
}

}  // namespace

bool RequestSystemDpiAwareness() {
  if (HMODULE shcore = LoadShcore()) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto set = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(::GetProcAddress(shcore, "SetProcessDpiAwareness")));
    const HRESULT result = set != nullptr ? set(kProcessSystemDpiAware) : E_NOTIMPL;
    ::FreeLibrary(shcore);
    if (SUCCEEDED(result) || result == E_ACCESSDENIED) return true;  // E_ACCESSDENIED: already set
    if (set != nullptr) {
      RUN_LOG(LogLevel::Warn, "Toolkit") << L"SetProcessDpiAwareness failed. error code: "
                                         << static_cast<unsigned long>(result);
    }
  }
  using SetAware = BOOL(WINAPI*)();
  const auto setAware = reinterpret_cast<SetAware>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")));
  if (setAware == nullptr || !setAware()) {
    RUN_LOG(LogLevel::Warn, "Toolkit") << L"SetProcessDPIAware failed. error code: " << ::GetLastError();
    return false;
  }
  return true;
}

}  // namespace toolkit
