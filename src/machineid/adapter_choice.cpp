/*
 * Picks the network adapter address that identifies the machine. RankAdapterClass gives each
 * candidate a class rank, and ChooseAdapterAddress keeps the first address it sees unless a later
 * Ethernet or PPP adapter ranks strictly lower.
 */
#include "machineid/adapter_choice.h"

namespace KxMacID {

int RankAdapterClass(std::optional<uint32_t> mediaSubType, const std::optional<std::wstring>& pnpInstanceId) {
  if (!mediaSubType) return kRankUnknown;
  if (*mediaSubType == 2) return kRankWireless;
  if (*mediaSubType == 1 && pnpInstanceId) {
    return pnpInstanceId->rfind(L"PCI", 0) == 0 ? kRankPciWired : kRankOtherWired;
  }
  return kRankUnknown;
}

AdapterAddress ChooseAdapterAddress(const std::vector<AdapterCandidate>& adapters) {
  AdapterAddress chosen{};
  int bestRank = kRankUnknown;
  for (const AdapterCandidate& adapter : adapters) {
    // An all-zero address does not hold the place, so the next candidate of any type takes it.
    if (IsAllZero(chosen)) {
      chosen = adapter.address;
      bestRank = adapter.rank;
    } else if ((adapter.type == kAdapterTypeEthernet || adapter.type == kAdapterTypePpp) &&
               adapter.rank < bestRank) {
      chosen = adapter.address;
      bestRank = adapter.rank;
    }
  }
  return chosen;
}

}  // namespace KxMacID
