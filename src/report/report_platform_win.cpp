#define _CRT_RAND_S  // rand_s, the CRT's front for the system's random generator
#include <stdlib.h>

#include <windows.h>

#include <random>

#include "machineid/machine_id.h"
#include "report/report_platform.h"
#include "util/os_version_win.h"

NtVersion ReadNtVersionNumbers() {
  NtVersion version;
  if (const std::optional<OsVersionNumbers> numbers = ReadOsVersionNumbers()) {
    version.major = numbers->major;
    version.minor = numbers->minor;
    version.build = numbers->build;  // without the release flags
  }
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
