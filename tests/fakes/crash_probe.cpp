// Installs the installer's crash filter and then crashes: the product itself has no crash switch.
#include <windows.h>

#include "app/crash_dump_win.h"

int wmain() {
  ::SetUnhandledExceptionFilter(CrashDumpFilter);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
