// Loading libraries without trusting the search path. The program runs elevated from a downloads folder,
// where anyone may have left a DLL under a system library's name: every library it loads at run time
// comes from the system folder by full path, and a library of its own is loaded while it is held
// against replacement.
#pragma once

#include <windows.h>

#include <string>

#include "util/scoped_handle_win.h"

// Loads the system library `name` ("winhttp.dll") from the system folder by full path; its own
// dependencies are looked up from the system folder first too. Empty on failure, with the last error set.
// Uses no C++ runtime state, so it may run before static construction.
ScopedModule LoadSystemLibrary(const wchar_t* name);

// Opens `path` for reading while denying everyone else write, rename and delete access: as long as the
// handle lives, the bytes a check reads through the path are the bytes a later load maps. An invalid
// handle on failure, with the last error set (ERROR_SHARING_VIOLATION while someone writes the file).
ScopedFileHandle HoldFileForLoading(const std::wstring& path);

// Holds `path`, runs `check` on it, and loads it only when the check passes, still holding it. The
// library's own dependencies come from the system folder. nullptr with *error set when the file cannot
// be held, fails the check (kHeldLibraryRejected) or cannot be loaded.
constexpr DWORD kHeldLibraryRejected = 577;  // ERROR_INVALID_IMAGE_HASH

template <typename Check>
ScopedModule LoadHeldLibrary(const std::wstring& path, Check&& check, DWORD* error);

// --- implementation -------------------------------------------------------------------------------------

ScopedModule LoadHeldLibraryNow(const std::wstring& path, DWORD* error);  // with the file held by the caller

template <typename Check>
ScopedModule LoadHeldLibrary(const std::wstring& path, Check&& check, DWORD* error) {
  ScopedFileHandle held = HoldFileForLoading(path);
  if (!held) {
    *error = ::GetLastError();
    return ScopedModule();
  }
  if (!check(path)) {
    *error = kHeldLibraryRejected;
    return ScopedModule();
  }
  return LoadHeldLibraryNow(path, error);
}
