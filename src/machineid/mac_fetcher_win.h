// The network adapter address of the machine identifier.
#pragma once

#include <cstdint>

namespace KxMacID {

// Rank of an adapter's class from its "Connection" values in the network class key (lower is
// preferred); 3 when the key or a value is missing.
int ClassifyAdapter(const char* adapterName);

class CMacFetcher {
 public:
  CMacFetcher() = default;
  virtual ~CMacFetcher() = default;
  CMacFetcher(const CMacFetcher&) = delete;
  CMacFetcher& operator=(const CMacFetcher&) = delete;

  // The preferred adapter's address, else the first NetBIOS adapter address, else the fallback
  // address; therefore always true.
  bool Fetch(uint8_t address[6]);
};

}  // namespace KxMacID
