/*
 * Turns the text of a settings file into a DrSettings and back. ParseDrSettings first reads every
 * "key = value" line into one map. It then walks the numbered host keys and the per-slot time
 * keys. FormatDrSettings writes the host index lines first, then each host's address list, then
 * the slot times. Host names that look like index or slot keys are refused on writing, because
 * reading them back would confuse them with those keys.
 */
#include "report/component/dr_settings.h"

#include <charconv>
#include <limits>
#include <unordered_map>

#include "util/ascii_text.h"
#include "util/ini_text.h"

namespace dr {
namespace {

// The old reader's default for a missing slot; a stored 123 therefore means "none".
constexpr long long kMissingTime = 123;

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s) { return TrimBlanks(s, kBlanks); }

std::unordered_map<std::string, std::string> ReadEntries(std::string_view text) {
  std::unordered_map<std::string, std::string> entries;
  ForEachIniLine(text, kBlanks, [&entries](const IniLine& line) {
    // The first entry of a key wins, as a profile reader would find it.
    if (line.hasEquals && !line.key.empty()) entries.emplace(line.key, line.value);
    return true;
  });
  return entries;
}

std::vector<std::string> SplitAddresses(std::string_view value) {
  std::vector<std::string> out;
  while (!value.empty()) {
    const size_t end = value.find(',');
    const std::string_view item = Trim(value.substr(0, end));
    if (!item.empty()) out.emplace_back(item);
    // npos means the last piece was just taken. Without this break, remove_prefix(npos + 1) wraps
    // to remove_prefix(0) and the loop never ends.
    if (end == std::string_view::npos) break;
    value.remove_prefix(end + 1);
  }
  return out;
}

// A host is written only when it is non-empty, has no outer blanks, and holds none of '=', CR, LF
// or ','. Each of these would split the key, the line or the address list on reading.
bool WritableHost(const std::string& host) {
  if (host.empty() || host != Trim(host)) return false;
  for (char c : host) {
    if (c == '=' || c == '\n' || c == '\r' || c == ',') return false;
  }
  return host.rfind("domain_name_", 0) != 0 && host.rfind("c_", 0) != 0;
}

}  // namespace

DrSettings ParseDrSettings(std::string_view text, uint32_t now) {
  const auto entries = ReadEntries(text);
  DrSettings settings;
  for (size_t i = 0;; ++i) {
    const auto host = entries.find("domain_name_" + std::to_string(i));
    if (host == entries.end()) break;
    // An empty host value, or a host with no list entry, skips that index but does not end the
    // walk; only a missing index key ends it.
    if (host->second.empty()) continue;
    const auto list = entries.find(host->second);
    if (list == entries.end()) continue;
    auto addresses = SplitAddresses(list->second);
    if (!addresses.empty()) settings.hostAddresses[host->second] = std::move(addresses);
  }
  for (size_t slot = 0; slot < kServiceSlots; ++slot) {
    const auto entry = entries.find("c_" + std::to_string(slot));
    if (entry == entries.end()) continue;
    long long value = kMissingTime;
    const char* first = entry->second.data();
    const char* last = first + entry->second.size();
    // from_chars reads a leading decimal and does not need the whole value consumed, so "170 x"
    // gives 170. A value with no leading number, or one out of range, is skipped.
    if (std::from_chars(first, last, value).ec != std::errc{}) continue;
    // With now = 1000, 999 is kept and 1000 is not. Since value < now ≤ UINT32_MAX, the cast
    // cannot truncate.
    if (value == kMissingTime || value <= 0 || value >= static_cast<long long>(now)) continue;
    settings.deliveryTimes[slot] = static_cast<uint32_t>(value);
  }
  return settings;
}

// Index numbers count only written hosts, so skipped hosts leave no gap for the reader's walk,
// which stops at the first missing index. Hosts come out in map order, sorted by name.
std::string FormatDrSettings(const DrSettings& settings) {
  std::string text;
  size_t index = 0;
  std::string lists;
  for (const auto& [host, addresses] : settings.hostAddresses) {
    if (addresses.empty() || !WritableHost(host)) continue;
    text += "domain_name_" + std::to_string(index++) + " = " + host + "\r\n";
    lists += host + " = ";
    for (const auto& address : addresses) lists += address + ", ";
    lists += "\r\n";
  }
  text += lists;
  for (size_t slot = 0; slot < kServiceSlots; ++slot) {
    const uint32_t t = settings.deliveryTimes[slot];
    // Written as a signed number; a time past 2038 or the reader's "missing" value is not kept.
    if (t == 0 || t == kMissingTime || t > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) continue;
    text += "c_" + std::to_string(slot) + " = " + std::to_string(t) + "\r\n";
  }
  return text;
}

}  // namespace dr
