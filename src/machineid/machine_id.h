// The machine identifier: 16 bytes that stay the same for one computer across runs. It is an MD5
// digest over the preferred network adapter address and the first disk's identity, kept in a profile
// file that the maker's other programs share, and computed at most once while any copy of this
// executable runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KxMacID {

constexpr size_t kMachineIdSize = 16;

// The front. Every caller, in every running copy of the executable, gets the same bytes; the first
// one computes them and the others wait for it.
class CSeqIDGenerator {
 public:
  CSeqIDGenerator() = default;
  virtual ~CSeqIDGenerator() = default;
  CSeqIDGenerator(const CSeqIDGenerator&) = delete;
  CSeqIDGenerator& operator=(const CSeqIDGenerator&) = delete;

  // Always true: every hardware source has a fallback, so an identifier always exists.
  bool GetId(uint8_t id[kMachineIdSize]);
};

// 32 lower-case hexadecimal digits, two per byte, in byte order.
std::string FormatMachineId(const uint8_t id[kMachineIdSize]);

// The identifier as reports carry it ("guid"): CSeqIDGenerator::GetId written by FormatMachineId.
std::string GetMachineIdHex();

}  // namespace KxMacID
