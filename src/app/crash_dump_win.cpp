#include "app/crash_dump_win.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <ctime>
#include <string>

#include "report/data_report.h"
#include "report/report_events.h"
#include "util/scoped_handle_win.h"

// Runs on the crashing thread with the process in an unknown state: it allocates little, touches only
// what was set before it was installed, and always lets the system's own handling follow.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception) {
  DataReport::Instance().Report(report_event::kCrash, 0, 0, 0, 0);

  wchar_t appData[MAX_PATH] = {};
  ::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_LOCAL_APPDATA, TRUE);
  std::wstring folder = std::wstring(appData) + L"\\downloader_dumps\\";
  ::CreateDirectoryW(folder.c_str(), nullptr);

  const std::wstring path = folder + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L".dmp";
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = ::GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = FALSE;
    ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                        exception != nullptr ? &info : nullptr, nullptr, nullptr);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
