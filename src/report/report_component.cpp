/*
 * Decides whether a component copy on disk is kept: all three tests must pass, and an empty digest
 * never matches.
 */
#include "report/report_component.h"

#include "util/ascii_text.h"

namespace KxReportMgr {

bool SameDigest(std::wstring_view a, std::wstring_view b) {
  return !a.empty() && EqualsIgnoringAsciiCase(a, b);
}

bool IsAcceptedComponentCopy(bool exists, bool versionAtLeastMinimum, std::wstring_view digest,
                             std::wstring_view acceptedDigest) {
  return exists && versionAtLeastMinimum && SameDigest(digest, acceptedDigest);
}

}  // namespace KxReportMgr
