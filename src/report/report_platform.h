// What the report channel needs from the platform: the OS version, the machine identifier and a
// system random source. Windows in report_platform_win.cpp; report_platform_host.cpp for native builds.
#pragma once

#include <cstdint>
#include <string>

struct NtVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;  // the build number without its flag bits
};

// All zero when Ntdll's RtlGetNtVersionNumbers is not available.
NtVersion ReadNtVersionNumbers();

// The machine identifier as 32 lower-case hex digits.
std::string ReadMachineGuid();

// One 32-bit draw from the operating system's random source.
uint32_t DrawSystemRandom();
