// The hardware facts an identifier is derived from, their fingerprints, and the derivation itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "machineid/machine_id.h"

namespace KxMacID {

using AdapterAddress = std::array<uint8_t, 6>;

// Used when neither the adapter list nor NetBIOS yields an address, so the adapter part never fails.
constexpr AdapterAddress kFallbackAdapterAddress = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};

struct DiskIdentity {
  std::string serial;
  std::string model;
  std::string firmware;
};

struct HardwareFacts {
  AdapterAddress adapter = kFallbackAdapterAddress;
  std::optional<DiskIdentity> disk;     // empty when no disk answered
  std::optional<std::string> cpuBrand;  // empty when the processor has no brand string
};

// 32 lower-case hex digits each, or empty when the source is unavailable.
struct Fingerprints {
  std::string adapter;
  std::string disk;
  std::string processor;
};

std::string Md5HexOf(const std::string& text);
std::string AdapterAddressHex(const AdapterAddress& address);  // 12 lower-case hex digits
bool IsAllZero(const AdapterAddress& address);

Fingerprints MakeFingerprints(const HardwareFacts& facts);

// The text the identifier is the MD5 of: adapter address, then the disk identity when there is one,
// then the processor brand only for the legacy case a profile reading can ask for.
std::string BuildSourceText(const HardwareFacts& facts, bool appendCpuBrand);

}  // namespace KxMacID
