// The component's own 16-byte machine identity, for a caller that has none of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace dr {

// A digest of the system volume's serial number, the installation's machine GUID and the computer name:
// stable for one machine, different between machines. Nothing when no source could be read or the
// digest could not be made.
std::optional<std::array<uint8_t, 16>> ComputeMachineGuid();

}  // namespace dr
