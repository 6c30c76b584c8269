/*
 * Converts between dotted IPv4 text and the packed 32-bit form, and reads a ';'-separated list
 * into unique packed values in first-seen order.
 */
#include "report/component/ipv4_address.h"

#include <algorithm>

#include "util/ascii_text.h"

namespace dr {
namespace {

std::string_view Trim(std::string_view s) { return TrimBlanks(s, " \t"); }

}  // namespace

std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 address = 0;
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    size_t digits = 0;
    unsigned value = 0;
    // Three digits at most per part: "0001.2.3.4" stops after "000" and then fails the dot check,
    // while "010" reads as decimal ten.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::string FormatIpv4(Ipv4 address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::vector<Ipv4> ParseIpv4List(std::string_view text) {
  std::vector<Ipv4> out;
  while (!text.empty()) {
    const size_t end = text.find(';');
    const auto entry = ParseIpv4(Trim(text.substr(0, end)));
    if (entry && std::find(out.begin(), out.end(), *entry) == out.end()) out.push_back(*entry);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace dr
