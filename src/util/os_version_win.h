// The system's own version numbers, as the kernel reports them (GetVersionEx answers what the program's
// manifest claims to support instead).
#pragma once

#include <cstdint>
#include <optional>

struct OsVersionNumbers {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint16_t build = 0;
  uint16_t buildFlags = 0;  // the upper half of the kernel's build number (0xF000 on release builds)
};

// Nothing when the kernel's version call cannot be reached.
std::optional<OsVersionNumbers> ReadOsVersionNumbers();
