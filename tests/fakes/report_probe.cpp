// Sends usage events over the HTTPS report channel, the way the installer does, to a given address.
//   report_probe.exe URL
// The channel identity holds text that only survives when query values are encoded.
#include <windows.h>

#include <cstdio>

#include "log/run_log.h"
#include "log/run_log_shutdown.h"
#include "minilib/worker_pool.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "util/text_convert.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  RUN_LOG(LogLevel::Info, "Main") << "report probe start";

  DataReport& report = DataReport::Instance();
  report.SetReportUrl(WideToUtf8(argv[1]));
  report.SetClientVersion(0x100000005ull);
  report.SetSupplyId(4000123);
  report.SetCommonString(reinterpret_cast<const char*>(u8"a&b=c #100% + d?\u4e2d\u6587"));
  report.SetLanguage(L"zh_CN");
  report.UseHttpPath();

  report.Report(report_event::kDownloadStart, 0, 7, 0, 0);
  report.Report(-1, 0, 0, 0, 0);
  report.ReportClick(report_button::kClose);

  // Stopping drops what no worker has taken yet: wait until every event is in a worker's hands.
  minilib::WorkerPool& pool = minilib::WorkerPool::Instance();
  for (int waited = 0; pool.QueuedCount() != 0 && waited < 60000; waited += 10) ::Sleep(10);
  pool.Stop();

  std::printf("%s\n", report.Guid().c_str());
  RUN_LOG(LogLevel::Info, "Main") << "report probe end";
  StopRunLog();
  return 0;
}
