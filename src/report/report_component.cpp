#include "report/report_component.h"

namespace KxReportMgr {
namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool SameDigest(std::wstring_view a, std::wstring_view b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsAcceptedComponentCopy(bool exists, bool versionAtLeastMinimum, std::wstring_view digest,
                             std::wstring_view acceptedDigest) {
  return exists && versionAtLeastMinimum && SameDigest(digest, acceptedDigest);
}

}  // namespace KxReportMgr
