// Native stand-in: no system to describe outside Windows.
#include "report/report_header.h"

namespace KxReportMgr {

HeaderSystemFacts ReadHeaderSystemFacts() { return {}; }

}  // namespace KxReportMgr
