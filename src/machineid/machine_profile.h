// The machine profile "GlobalMgr.db": an INI text the maker's programs share, holding the identifier
// and the fingerprints of the hardware it was derived from. Parsing, the acceptance rules and the
// text written back all live here, apart from any file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machineid/fingerprints.h"

namespace KxMacID {

// What the profile API would hand back for section "Profile": config1 to config4 as read into
// 33-character buffers (so at most 32 characters, missing keys empty), config5 as an integer that
// defaults to 0.
struct ProfileValues {
  std::string config1;
  std::string config2;
  std::string config3;
  std::string config4;
  int config5 = 0;
};

ProfileValues ParseProfile(std::string_view text);

struct ProfileDecision {
  bool accepted = false;        // the identifier below is the machine's
  bool legacy = false;          // derive anew with the processor brand in the source text
  uint8_t id[kMachineIdSize] = {};
};

ProfileDecision ReadProfile(const ProfileValues& values, const Fingerprints& current);

// The six CR LF lines written in one piece.
std::string FormatProfile(const uint8_t id[kMachineIdSize], const Fingerprints& prints);

// The file the profile lives in, as GenerateMachineId needs it.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  virtual bool Existed() const = 0;
  // False when the file could not be read; that counts as a profile that is not accepted.
  virtual bool ReadAll(std::string* text) = 0;
  virtual bool Rewrite(const std::string& text) = 0;
};

// Derives the identifier from the facts and the profile; store is null when there is no profile for
// this run. True when the identifier came from, or was written to, the profile.
bool GenerateMachineId(const HardwareFacts& facts, ProfileStore* store, uint8_t id[kMachineIdSize]);

}  // namespace KxMacID
