/*
 * Reads the running system's version by calling RtlGetNtVersionNumbers from ntdll, loaded through
 * LoadSystemLibrary, and gives nothing when either the library or the function cannot be found;
 * the 32-bit build value is split into its low and high halves.
 */
#include "util/os_version_win.h"

#include <windows.h>

#include "util/system_library_win.h"

std::optional<OsVersionNumbers> ReadOsVersionNumbers() {
  const ScopedModule ntdll = LoadSystemLibrary(L"ntdll.dll");
  if (!ntdll) return std::nullopt;
  using RtlGetNtVersionNumbersFunction = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  const auto getVersion = reinterpret_cast<RtlGetNtVersionNumbersFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll.Get(), "RtlGetNtVersionNumbers")));
  if (getVersion == nullptr) return std::nullopt;
  DWORD major = 0, minor = 0, build = 0;
  getVersion(&major, &minor, &build);
  return OsVersionNumbers{major, minor, static_cast<uint16_t>(build), static_cast<uint16_t>(build >> 16)};
}
