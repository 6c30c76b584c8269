// Takes the installer's single-instance mutex and holds it until the given file exists (or 60 s pass),
// so a test can start the real installer as a second copy. Prints "holding" once it owns the mutex.
#include <windows.h>

#include <cstdio>

#include "app/singleton_win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  ScopedHandle mutex;
  if (!CheckSingleton(&mutex)) return 3;
  std::printf("holding\n");
  std::fflush(stdout);
  for (int i = 0; i < 600 && ::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(100);
  return 0;
}
