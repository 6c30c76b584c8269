/*
 * Reads the processor brand string from the CPUID extended leaves on x86 builds. On other builds
 * ReadCpuBrand leaves the brand empty and returns false.
 */
#include "machineid/cpu_brand.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace KxMacID {

std::string BrandFromLeaves(const unsigned int registers[12]) {
  // The 49 zeroed bytes keep a NUL after the 48 copied ones, so the text ends at the first NUL or
  // at byte 48.
  char bytes[49] = {};
  std::memcpy(bytes, registers, 48);
  return std::string(bytes);
}

bool ReadCpuBrand(std::string* brand) {
  brand->clear();
#if defined(__i386__) || defined(__x86_64__)
  // Processors without the extended leaves return whatever their highest leaf holds for them.
  if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000004u) return false;
  unsigned int registers[12];
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    __cpuid(0x80000002u + leaf, registers[leaf * 4], registers[leaf * 4 + 1], registers[leaf * 4 + 2],
            registers[leaf * 4 + 3]);
  }
  *brand = BrandFromLeaves(registers);
#endif
  return !brand->empty();
}

}  // namespace KxMacID
