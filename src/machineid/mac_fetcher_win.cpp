/*
 * Finds the machine's network adapter address from two sources in turn. The first is the IP helper
 * adapter list, whose entries are ranked by their class under the network class key and then
 * chosen among. The second is NetBIOS adapter status on each enumerated LANA. Both libraries are
 * loaded at run time and their entry points are looked up by name, so a missing library or export
 * only fails that one source. When neither source yields a nonzero address, Fetch copies the
 * fallback address and still reports success.
 */
#include "machineid/mac_fetcher_win.h"

// clang-format off
#include <windows.h>
#include <iphlpapi.h>
#include <nb30.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "machineid/adapter_choice.h"
#include "util/reg_key.h"
#include "util/scoped_handle_win.h"
#include "util/system_library_win.h"
#include "util/text_convert.h"

namespace KxMacID {
namespace {

constexpr const char* kLogTag = log_module::kMachineId;
constexpr const wchar_t* kNetworkClassKey =
    L"System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Room for 16 adapter records; a machine with more gives nothing from this source.
constexpr ULONG kAdapterInfoBufferSize = 10368;
// Size of the buffer given to each NCBASTAT query; the address is read from its first bytes.
constexpr WORD kAdapterStatusBufferSize = 600;

ScopedModule LoadNetworkLibrary(const wchar_t* name) {
  ScopedModule module = LoadSystemLibrary(name);
  if (!module) RUN_LOG(LogLevel::Error, kLogTag) << L"Load " << name << L" failed. error code: " << ::GetLastError();
  return module;
}

bool FetchFromAdapterList(AdapterAddress* address) {
  ScopedModule iphlpapi = LoadNetworkLibrary(L"iphlpapi.dll");
  if (!iphlpapi) return false;
  using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  auto getAdaptersInfo =
      reinterpret_cast<GetAdaptersInfoFn>(reinterpret_cast<void*>(::GetProcAddress(iphlpapi.Get(), "GetAdaptersInfo")));
  if (getAdaptersInfo == nullptr) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Find GetAdaptersInfo failed. error code: " << ::GetLastError();
    return false;
  }

  static_assert(kAdapterInfoBufferSize % sizeof(uint64_t) == 0);
  // Allocated as uint64_t so the adapter records placed in it are suitably aligned, and
  // zero-filled by the trailing parentheses.
  std::unique_ptr<uint64_t[]> buffer(new uint64_t[kAdapterInfoBufferSize / sizeof(uint64_t)]());
  auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
  ULONG size = kAdapterInfoBufferSize;
  // When the records need more than the fixed buffer, the call returns an error, and this source
  // gives nothing.
  const ULONG result = getAdaptersInfo(info, &size);
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"GetAdaptersInfo failed. error code: " << result;
    return false;
  }

  std::vector<AdapterCandidate> candidates;
  for (const IP_ADAPTER_INFO* adapter = info; adapter != nullptr; adapter = adapter->Next) {
    AdapterCandidate candidate;
    // Copies at most the candidate's size, so a longer hardware address is cut short.
    std::memcpy(candidate.address.data(), adapter->Address,
                std::min<size_t>(adapter->AddressLength, candidate.address.size()));
    candidate.type = adapter->Type;
    candidate.rank = ClassifyAdapter(adapter->AdapterName);
    candidates.push_back(candidate);
  }
  *address = ChooseAdapterAddress(candidates);
  // An all-zero choice counts as failure, so NetBIOS gets its turn.
  return !IsAllZero(*address);
}

bool FetchFromNetbios(AdapterAddress* address) {
  ScopedModule netapi = LoadNetworkLibrary(L"netapi32.dll");
  if (!netapi) return false;
  using NetbiosFn = UCHAR(APIENTRY*)(PNCB);
  auto netbios = reinterpret_cast<NetbiosFn>(reinterpret_cast<void*>(::GetProcAddress(netapi.Get(), "Netbios")));
  if (netbios == nullptr) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Find Netbios failed. error code: " << ::GetLastError();
    return false;
  }

  LANA_ENUM lanas = {};
  NCB enumerate = {};
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
  enumerate.ncb_length = sizeof(lanas);
  const UCHAR enumResult = netbios(&enumerate);
  if (enumResult != NRC_GOODRET) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"Netbios NCBENUM failed. error code: " << static_cast<unsigned>(enumResult);
    return false;
  }

  // Clamping to the array size keeps a bad length from reading past lana.
  const int count = std::min<int>(lanas.length, sizeof(lanas.lana));
  // Walks the LANAs from last to first; the first nonzero address found wins.
  for (int i = count - 1; i >= 0; --i) {
    NCB reset = {};
    reset.ncb_command = NCBRESET;
    reset.ncb_lana_num = lanas.lana[i];
    // Resets the LANA before the status query; the reset's result is not checked.
    netbios(&reset);

    uint8_t status[kAdapterStatusBufferSize] = {};
    NCB query = {};
    query.ncb_command = NCBASTAT;
    query.ncb_lana_num = lanas.lana[i];
    // A call name of '*' followed by blanks asks for the local adapter's status.
    std::memset(query.ncb_callname, ' ', NCBNAMSZ);
    query.ncb_callname[0] = '*';
    query.ncb_buffer = status;
    query.ncb_length = sizeof(status);
    const UCHAR queryResult = netbios(&query);
    if (queryResult != NRC_GOODRET) {
      RUN_LOG(LogLevel::Debug, kLogTag) << L"Netbios NCBASTAT on lana " << static_cast<unsigned>(lanas.lana[i])
                                        << L" failed. error code: " << static_cast<unsigned>(queryResult);
      continue;
    }
    AdapterAddress found;
    // The adapter status block begins with the adapter address.
    std::memcpy(found.data(), status, found.size());
    if (!IsAllZero(found)) {
      *address = found;
      return true;
    }
  }
  return false;
}

std::optional<uint32_t> QueryDword(const RegKey& key, const wchar_t* name) {
  DWORD value = 0;
  if (key.QueryDword(name, &value) != ERROR_SUCCESS) return std::nullopt;
  return value;
}

std::optional<std::wstring> QueryText(const RegKey& key, const wchar_t* name) {
  wchar_t buffer[512];
  DWORD capacity = static_cast<DWORD>(std::size(buffer));
  if (key.QueryString(name, buffer, &capacity) != ERROR_SUCCESS) return std::nullopt;
  return std::wstring(buffer);
}

}  // namespace

int ClassifyAdapter(const char* adapterName) {
  // Read-only lookups in the system's network class key: asking for write access there would only
  // make them fail for no gain.
  RegKey networkClass;
  // Any key that fails to open yields kRankUnknown rather than an error.
  if (networkClass.Open(HKEY_LOCAL_MACHINE, kNetworkClassKey, KEY_READ) != ERROR_SUCCESS) return kRankUnknown;
  RegKey connection;
  const std::wstring subkey = AnsiToWide(adapterName) + L"\\Connection";
  if (connection.Open(networkClass.Handle(), subkey.c_str(), KEY_READ) != ERROR_SUCCESS) return kRankUnknown;
  // The adapter name plus \Connection names the subkey; a missing value reaches RankAdapterClass
  // as nullopt.
  return RankAdapterClass(QueryDword(connection, L"MediaSubType"), QueryText(connection, L"PnpInstanceID"));
}

bool CMacFetcher::Fetch(uint8_t address[6]) {
  AdapterAddress chosen{};
  // NetBIOS runs only when the list gave no nonzero address. It writes chosen only on success;
  // otherwise the fallback overwrites whatever the list left there.
  if (!FetchFromAdapterList(&chosen) && !FetchFromNetbios(&chosen)) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"No network adapter address, using the fallback address.";
    chosen = kFallbackAdapterAddress;
  }
  std::memcpy(address, chosen.data(), chosen.size());
  return true;
}

}  // namespace KxMacID
