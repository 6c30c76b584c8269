// The component's settings file "dr.ini": the addresses learned per server host and the time of the last
// successful delivery per service slot. One "key = value" entry per line.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dr {

inline constexpr size_t kServiceSlots = 256;

struct DrSettings {
  // Host name -> its addresses in dotted form, in the order they are tried.
  std::map<std::string, std::vector<std::string>> hostAddresses;
  // Seconds since 1970 of the last successful delivery per slot (service number mod 256); 0 for none.
  std::array<uint32_t, kServiceSlots> deliveryTimes{};
};

// Reads the text of a settings file. Hosts are taken from "domain_name_0", "domain_name_1", … up to the
// first missing number; a delivery time is kept only when it is later than 0 and earlier than `now`.
DrSettings ParseDrSettings(std::string_view text, uint32_t now);

// The text of a settings file. Hosts without addresses, and host names that would break the line format,
// are left out; slots without a delivery are not written.
std::string FormatDrSettings(const DrSettings& settings);

}  // namespace dr
