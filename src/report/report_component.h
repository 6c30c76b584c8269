// The report component as the program sees it: the module's five exports, the loader that brings it in,
// and the test that decides whether a copy already on disk is the one this build carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/component/report_client_interface.h"

namespace KxReportMgr {

inline constexpr wchar_t kComponentFileName[] = L"dr.dll";
// The oldest component version the program works with.
inline constexpr wchar_t kComponentMinimumVersion[] = L"6.4.1782.202";
inline constexpr uint16_t kReportServiceNumber = 6949;
inline constexpr int kComponentInitFlag = 1;
inline constexpr int kComponentClientFlag = 1;
inline constexpr int kComponentUnInitTimeoutMs = 10000;

// The five exports; a module lacking any of them is not used.
struct ComponentExports {
  DrInitFn init = nullptr;
  DrCreateIReportClientFn createClient = nullptr;
  DrReleaseIReportClientFn releaseClient = nullptr;
  DrGetGuidFn getGuid = nullptr;
  DrUnInitFn unInit = nullptr;
};

// Brings one component module in and out. Windows: report_component_loader_win.h.
class ComponentLoader {
 public:
  virtual ~ComponentLoader() = default;
  // Loads the module at path (or keeps the one already loaded) and fills in all five exports.
  virtual bool Load(const std::wstring& path, ComponentExports* exports) = 0;
  virtual void Unload() = 0;
};

// Two digests as hex text, compared without regard to letter case. Empty text never matches.
bool SameDigest(std::wstring_view a, std::wstring_view b);

// A copy on disk is kept only when it exists, is at least the minimum version and has the accepted
// digest; anything else is replaced from the program's resources.
bool IsAcceptedComponentCopy(bool exists, bool versionAtLeastMinimum, std::wstring_view digest,
                             std::wstring_view acceptedDigest);

}  // namespace KxReportMgr
