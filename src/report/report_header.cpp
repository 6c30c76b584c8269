/*
 * Builds the pieces of the per-run header record: the packed browser version, the identity text,
 * and the record itself from the channel values and the system facts.
 */
#include "report/report_header.h"

namespace KxReportMgr {

uint64_t PackBrowserVersion(std::string_view text) {
  uint64_t packed = 0;
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return 0;
      ++pos;
    }
    // Like "%u": leading blanks are skipped, then at least one digit. Parts wrap at 32 bits as the
    // conversion does, and only their low 16 bits are kept.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    // A part with no digit, as in "1..2.3", makes the whole result 0.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return 0;
    uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
      ++pos;
    }
    // Each part shifts in below the earlier ones, so "11.0.19041.1" gives 0x000B00004A610001. A
    // part of 70000 keeps 70000 & 0xFFFF = 4464. Text after the fourth part is ignored, and
    // "1.2.3" gives 0.
    packed = (packed << 16) | (value & 0xFFFFu);
  }
  return packed;
}

std::string HeaderIdentity(const std::string& guid, DrGetGuidFn getGuid) {
  if (!guid.empty()) return guid;
  unsigned char bytes[16] = {};
  if (getGuid == nullptr || !getGuid(bytes)) return std::string(32, '0');
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (const unsigned char b : bytes) {
    // High nibble first, so byte 0xA5 becomes "a5".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

HeaderRecord BuildHeaderRecord(std::string identity, uint64_t clientVersion, uint32_t supplyId,
                               const HeaderSystemFacts& facts) {
  // reserved0 to reserved3 keep their zero and empty defaults.
  HeaderRecord header;
  header.identity = std::move(identity);
  header.clientVersion = clientVersion;
  header.supplyId = supplyId;
  header.osMajor = facts.osMajor;
  header.osMinor = facts.osMinor;
  header.osBuild = facts.osBuild;
  header.osBuildFlags = facts.osBuildFlags;
  header.processorArchitecture = facts.processorArchitecture;
  header.language = facts.language;
  header.browserVersion = facts.browserVersion;
  return header;
}

}  // namespace KxReportMgr
