// The per-run header record that precedes every report the component sends: who is reporting (the
// machine identity, the channel's client version and supply id) and on what system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/component/report_client_interface.h"
#include "report/record_encoding.h"

namespace KxReportMgr {

// What the header says about the system. Read on Windows by ReadHeaderSystemFacts; zero elsewhere.
struct HeaderSystemFacts {
  uint16_t osMajor = 0;
  uint16_t osMinor = 0;
  uint16_t osBuild = 0;       // low half of the build-number word
  uint16_t osBuildFlags = 0;  // high half (0xF000 on release builds of Windows)
  uint16_t processorArchitecture = 0;
  uint16_t language = 0;  // the system default language id
  uint64_t browserVersion = 0;
};

HeaderSystemFacts ReadHeaderSystemFacts();

// "a.b.c.d" (as "%u.%u.%u.%u" reads it) packed as a<<48 | b<<32 | c<<16 | d, each part cut to 16 bits;
// 0 unless four numbers are there.
uint64_t PackBrowserVersion(std::string_view text);

// The identity the header carries: the configured guid when there is one, else the component's own
// machine identity as 32 lower-case hex digits, else 32 "0" digits.
std::string HeaderIdentity(const std::string& guid, DrGetGuidFn getGuid);

HeaderRecord BuildHeaderRecord(std::string identity, uint64_t clientVersion, uint32_t supplyId,
                               const HeaderSystemFacts& facts);

}  // namespace KxReportMgr
