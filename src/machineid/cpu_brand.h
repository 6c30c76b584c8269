// The processor brand string, from the extended CPUID leaves.
#pragma once

#include <string>

namespace KxMacID {

// Leaves 0x80000002 to 0x80000004 (EAX, EBX, ECX, EDX each) up to the first NUL, leading spaces kept.
// True when the brand is not empty.
bool ReadCpuBrand(std::string* brand);

// The 48 bytes of the three leaves turned into the brand text.
std::string BrandFromLeaves(const unsigned int registers[12]);

}  // namespace KxMacID
