// The binder behind the run-time binding tables of cmake/runtime_imports.cmake: the first call of a
// function from a system library that the program does not import at start lands here. The library is
// loaded from the system folder by full path, never through the search path, and the function's slot is
// bound so that later calls go straight to it.
#include <windows.h>

#include "util/system_library_win.h"

namespace {

// One per library, laid out by the generated tables.
struct BoundLibrary {
  const char* name;  // "winhttp.dll"
  HMODULE module;    // set once, on the first call of any of its functions
};

// What a missing library or function raises, as with the platform's own delay-load binder: the crash
// filter writes a dump. A system without one of its own libraries cannot run the program anyway.
constexpr DWORD kBindFailure = 0xC06D0000;  // VcppException(ERROR_SEVERITY_ERROR, 0)

[[noreturn]] void RaiseBindFailure(DWORD code, const char* library, const char* function) {
  const ULONG_PTR arguments[] = {reinterpret_cast<ULONG_PTR>(library), reinterpret_cast<ULONG_PTR>(function)};
  ::RaiseException(kBindFailure | code, EXCEPTION_NONCONTINUABLE, 2, arguments);
  ::TerminateProcess(::GetCurrentProcess(), code);  // not reached
  for (;;) {
  }
}

HMODULE BoundModule(BoundLibrary* library) {
  HMODULE module = reinterpret_cast<HMODULE>(
      ::InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(&library->module), nullptr, nullptr));
  if (module != nullptr) return module;
  // Library names in the tables are plain ASCII.
  wchar_t name[MAX_PATH];
  size_t i = 0;
  for (; library->name[i] != '\0' && i + 1 < MAX_PATH; ++i) name[i] = static_cast<unsigned char>(library->name[i]);
  name[i] = L'\0';
  ScopedModule loaded = LoadSystemLibrary(name);
  if (!loaded) RaiseBindFailure(ERROR_MOD_NOT_FOUND, library->name, nullptr);
  // Two threads may bind the same library at once: one reference is kept, the other given back.
  HMODULE earlier = reinterpret_cast<HMODULE>(
      ::InterlockedCompareExchangePointer(reinterpret_cast<PVOID*>(&library->module), loaded.Get(), nullptr));
  if (earlier != nullptr) return earlier;
  return loaded.Take();  // kept for the rest of the process
}

}  // namespace

// Called from the generated stubs (cdecl, the caller's arguments untouched on the stack above).
extern "C" void* __cdecl OrvoBindImport(BoundLibrary* library, void** slot, const char* function) {
  void* address = reinterpret_cast<void*>(::GetProcAddress(BoundModule(library), function));
  if (address == nullptr) RaiseBindFailure(ERROR_PROC_NOT_FOUND, library->name, function);
  ::InterlockedExchangePointer(slot, address);
  return address;
}
