#include "app/crash_dump_win.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <ctime>
#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "report/data_report.h"
#include "report/report_events.h"
#include "util/scoped_handle_win.h"
#include "util/secure_files_win.h"

// Runs on the crashing thread with the process in an unknown state: it allocates little, touches only
// what was set before it was installed, and always lets the system's own handling follow.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception) {
  // The dump first: reporting takes the report manager's locks, and a crash while one of them is held
  // would leave the filter waiting there for good with nothing written.
  wchar_t appData[MAX_PATH] = {};
  ::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_LOCAL_APPDATA, TRUE);
  std::wstring folder = std::wstring(appData) + L"\\downloader_dumps\\";
  const std::wstring path = folder + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L".dmp";

  // The folder is the user's: through a link the dump would be an administrator's write elsewhere.
  const std::wstring link = FindLinkBeforeWrite(path);
  if (!link.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"write dump " << path << L" skipped: " << link << L" is a link. error code: "
                                     << static_cast<unsigned long>(ERROR_CANT_ACCESS_FILE);
  } else {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file) {
      MINIDUMP_EXCEPTION_INFORMATION info = {};
      info.ThreadId = ::GetCurrentThreadId();
      info.ExceptionPointers = exception;
      info.ClientPointers = FALSE;
      ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                          exception != nullptr ? &info : nullptr, nullptr, nullptr);
    }
  }

  DataReport::Instance().Report(report_event::kCrash, 0, 0, 0, 0);
  return EXCEPTION_CONTINUE_SEARCH;
}
