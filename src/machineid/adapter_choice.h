// Choosing the network adapter whose address identifies the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machineid/fingerprints.h"

namespace KxMacID {

// Adapter classes; a lower rank is preferred.
constexpr int kRankPciWired = 0;
constexpr int kRankWireless = 1;
constexpr int kRankOtherWired = 2;
constexpr int kRankUnknown = 3;

// The class from the adapter's "Connection" values; an absent value is nullopt.
int RankAdapterClass(std::optional<uint32_t> mediaSubType, const std::optional<std::wstring>& pnpInstanceId);

constexpr uint32_t kAdapterTypeEthernet = 6;
constexpr uint32_t kAdapterTypePpp = 23;

struct AdapterCandidate {
  AdapterAddress address{};
  uint32_t type = 0;
  int rank = kRankUnknown;
};

// Walks the adapters in the system's order: the first one with an address is taken whatever its type;
// later only an Ethernet (6) or PPP (23) adapter of a strictly better class replaces it. All zero when
// no adapter has an address.
AdapterAddress ChooseAdapterAddress(const std::vector<AdapterCandidate>& adapters);

}  // namespace KxMacID
