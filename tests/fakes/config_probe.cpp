// Builds the global configuration the way the installer does, with usage events going to a given
// report address, and waits until every event has been sent.
//   config_probe.exe URL
// Stamp a parameter block onto a copy of this program to give it channel values.
#include <windows.h>

#include "app/configuration_handover_win.h"
#include "log/run_log.h"
#include "log/run_log_shutdown.h"
#include "minilib/worker_pool.h"
#include "report/data_report.h"
#include "util/text_convert.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  DataReport& report = DataReport::Instance();
  report.SetReportUrl(WideToUtf8(argv[1]));
  report.UseHttpPath();

  SettleConfiguration();

  minilib::WorkerPool& pool = minilib::WorkerPool::Instance();
  for (int waited = 0; pool.QueuedCount() != 0 && waited < 60000; waited += 10) ::Sleep(10);
  pool.Stop();
  StopRunLog();
  return 0;
}
