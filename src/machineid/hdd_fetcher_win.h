// The identity of the machine's first disk that answers an identify query.
#pragma once

#include <string>

namespace KxMacID {

class CHddFetcher {
 public:
  CHddFetcher() = default;
  virtual ~CHddFetcher() = default;
  CHddFetcher(const CHddFetcher&) = delete;
  CHddFetcher& operator=(const CHddFetcher&) = delete;

  // Tries SMART with the IDE device map, the SCSI miniport, the storage property query and plain
  // SMART, in that order, each on devices 0 to 15; true when some disk answered.
  bool Fetch(std::string& serial, std::string& model, std::string& firmware);
};

}  // namespace KxMacID
