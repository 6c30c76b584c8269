// The system facts of the header record.
#include <windows.h>

#include <iterator>

#include "report/report_header.h"
#include "util/os_version_win.h"
#include "util/reg_key.h"
#include "util/text_convert.h"

namespace KxReportMgr {
namespace {

// Leaves all four fields zero when the numbers cannot be read; major and minor are cut to 16 bits.
void ReadNtVersion(HeaderSystemFacts& facts) {
  if (const std::optional<OsVersionNumbers> numbers = ReadOsVersionNumbers()) {
    facts.osMajor = static_cast<uint16_t>(numbers->major);
    facts.osMinor = static_cast<uint16_t>(numbers->minor);
    facts.osBuild = numbers->build;
    facts.osBuildFlags = numbers->buildFlags;
  }
}

// The native architecture, not the one a 32-bit process is shown under emulation.
uint16_t ReadProcessorArchitecture() {
  SYSTEM_INFO info = {};
  using GetNativeSystemInfoFunction = void(WINAPI*)(SYSTEM_INFO*);
  // GetNativeSystemInfo is looked up at run time, so the process never imports it; where it is
  // absent, GetSystemInfo answers instead.
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  auto getNative = kernel32 == nullptr ? nullptr
                                       : reinterpret_cast<GetNativeSystemInfoFunction>(reinterpret_cast<void*>(
                                             ::GetProcAddress(kernel32, "GetNativeSystemInfo")));
  if (getNative != nullptr) {
    getNative(&info);
  } else {
    ::GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

uint64_t ReadBrowserVersion() {
  RegKey key;
  // Read only: the value belongs to the system.
  if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", KEY_READ) != ERROR_SUCCESS) return 0;
  wchar_t text[128] = {};
  // The capacity starts as the array's 128 elements.
  DWORD capacity = static_cast<DWORD>(std::size(text));
  if (key.QueryString(L"Version", text, &capacity) != ERROR_SUCCESS) return 0;
  // A missing key or value gives 0, and so does any text that is not four dotted numbers.
  return PackBrowserVersion(WideToUtf8(text));
}

}  // namespace

// Only the version and browser reads can fail, and a failure leaves just their own fields zero.
HeaderSystemFacts ReadHeaderSystemFacts() {
  HeaderSystemFacts facts;
  ReadNtVersion(facts);
  facts.processorArchitecture = ReadProcessorArchitecture();
  // A 16-bit LANGID, such as 0x0409 for US English.
  facts.language = ::GetSystemDefaultLangID();
  facts.browserVersion = ReadBrowserVersion();
  return facts;
}

}  // namespace KxReportMgr
