#include "app/configuration_handover_win.h"

#include "config/global_config.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "report/report_manager.h"

namespace {

void HandIdentityToReporting(const GlobalConfig& config) {
  DataReport& report = DataReport::Instance();
  report.SetCommonString(config.sourceId());
  report.SetClientVersion(config.buildId());
  report.SetSupplyId(config.supplyId());
  report.SetLanguage(config.language());
  // The report component's header record takes the same identity at the first report.
  KxReportMgr::CReportManager& manager = KxReportMgr::CReportManager::Instance();
  manager.SetClientVersion(report.ClientVersion());
  manager.SetSupplyId(static_cast<uint32_t>(report.SupplyId()));
  if (!report.Guid().empty()) manager.SetGuid(report.Guid());
}

}  // namespace

GlobalConfig& SettleConfiguration() {
  static bool settled = false;
  GlobalConfig& config = GlobalConfig::Instance();
  if (settled) return config;
  settled = true;
  HandIdentityToReporting(config);
  // The probe runs first, but its event waits for the identity: raised earlier, it would race a pool
  // thread reading the identity while it is written, and on the client path it would fix the report
  // header with version and supply id 0 for the whole run.
  if (config.staleInstall()) DataReport::Instance().Report(report_event::kStaleInstallFound, 0, 0, 0, 0);
  return config;
}
