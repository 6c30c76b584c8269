// IPv4 addresses as the component keeps them: a.b.c.d held as a<<24 | b<<16 | c<<8 | d.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dr {

using Ipv4 = uint32_t;

// Strict dotted form: four decimal numbers of 0 to 255 (at most three digits each), nothing else.
std::optional<Ipv4> ParseIpv4(std::string_view text);
std::string FormatIpv4(Ipv4 address);

// A ';'-separated list of dotted addresses (the build's fallbacks); blanks around entries are ignored,
// entries that do not parse and repeats are dropped.
std::vector<Ipv4> ParseIpv4List(std::string_view text);

}  // namespace dr
