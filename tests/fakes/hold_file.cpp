// Holds a file open for reading without write or delete sharing until the given flag file exists (or
// 60 s pass), so nothing else can replace it. Prints "holding" once it has the file.
//
//   hold_file.exe FILE FLAG
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  std::printf("holding\n");
  std::fflush(stdout);
  for (int i = 0; i < 600 && ::GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(100);
  ::CloseHandle(file);
  return 0;
}
