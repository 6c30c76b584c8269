#define _CRT_RAND_S  // rand_s, the CRT's front for the system's random generator
#include <stdlib.h>

#include <windows.h>

#include <random>

#include "machineid/machine_id.h"
#include "report/report_platform.h"

NtVersion ReadNtVersionNumbers() {
  NtVersion version;
  HMODULE ntdll = ::LoadLibraryW(L"Ntdll.dll");
  if (ntdll == nullptr) return version;
  using RtlGetNtVersionNumbersFunction = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  auto getVersion = reinterpret_cast<RtlGetNtVersionNumbersFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
  if (getVersion != nullptr) {
    DWORD major = 0, minor = 0, build = 0;
    getVersion(&major, &minor, &build);
    version.major = major;
    version.minor = minor;
    version.build = build & 0xFFFF;  // the upper half holds release flags (0xF000 on release builds)
  }
  ::FreeLibrary(ntdll);
  return version;
}

std::string ReadMachineGuid() { return KxMacID::GetMachineIdHex(); }

uint32_t DrawSystemRandom() {
  unsigned int value = 0;
  if (rand_s(&value) == 0) return value;
  // rand_s only fails when the system generator is missing; a weaker draw still keeps reports flowing.
  static thread_local std::mt19937 fallback(static_cast<uint32_t>(::GetTickCount()) ^ ::GetCurrentThreadId());
  return fallback();
}
