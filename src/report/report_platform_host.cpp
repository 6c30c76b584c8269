// Native stand-ins: no OS version or machine identity to report outside Windows.
#include <random>

#include "report/report_platform.h"

NtVersion ReadNtVersionNumbers() { return {}; }

std::string ReadMachineGuid() { return {}; }

uint32_t DrawSystemRandom() {
  static thread_local std::random_device device;
  return device();
}
