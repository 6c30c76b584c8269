// Sets usage reporting up the way the installer's entry does (InitDataReport, with the installer's own
// embedded component), reports a numbered run of events, and shuts reporting down the way the entry does
// (ShutDownDataReport).
//
//   report_client_probe.exe INSTALLER_EXE COUNT [wait]
//
// The component comes from INSTALLER_EXE's resources. Event i is Report(201, 0, i, 0, 0). With "wait"
// the probe reads one line from its input before shutting down, so a test can first see the events
// arrive. Prints "path client" or "path http", the machine identifier, and the caller's total time in
// Report (microseconds).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "log/run_log.h"
#include "log/run_log_shutdown.h"
#include "orvo_settings.h"
#include "report/data_report.h"
#include "report/init_data_report_win.h"
#include "report/report_events.h"
#include "report/report_manager.h"
#include "resources/resource_ids.h"
#include "util/text_convert.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  HMODULE installer = ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (installer == nullptr) return 3;
  const long count = std::wcstol(argv[2], nullptr, 10);
  const bool wait = argc > 3 && std::wcscmp(argv[3], L"wait") == 0;

  RUN_LOG(LogLevel::Info, "Main") << "report client probe start";
  const bool client = InitDataReport(ReportSetup{EmbeddedResource{installer, IDR_REPORT_DLL},
                                                 WideToUtf8(ORVO_REPORT_URL), ORVO_REPORT_HOST, ORVO_REPORT_PORT});

  // What the global configuration hands over once it is built.
  DataReport& report = DataReport::Instance();
  report.SetClientVersion(0x100000005ull);
  report.SetSupplyId(4000123);
  report.SetCommonString("probe");
  report.SetLanguage(L"zh_CN");
  KxReportMgr::CReportManager& manager = KxReportMgr::CReportManager::Instance();
  manager.SetClientVersion(report.ClientVersion());
  manager.SetSupplyId(static_cast<uint32_t>(report.SupplyId()));
  if (!report.Guid().empty()) manager.SetGuid(report.Guid());

  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  for (long i = 0; i < count; ++i) report.Report(report_event::kDownloadStart, 0, static_cast<uint64_t>(i), 0, 0);
  ::QueryPerformanceCounter(&end);
  const double micros = static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);

  std::printf("path %s\nguid %s\nreport_us %.0f\n", client ? "client" : "http", report.Guid().c_str(), micros);
  std::fflush(stdout);
  if (wait) {
    char line[16];
    std::fgets(line, sizeof(line), stdin);
  }

  ShutDownDataReport();
  RUN_LOG(LogLevel::Info, "Main") << "report client probe end";
  StopRunLog();
  return 0;
}
