// Test program: exit_code_probe.exe <exit code> [<record file> [<milliseconds to wait>]]
// Records how it was asked to show itself, waits if told to, and exits with the given code.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const unsigned long code = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 0;
  if (argc > 2) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    FILE* record = _wfopen(argv[2], L"w");
    if (record) {
      std::fprintf(record, "flags=%lu show=%u", startup.dwFlags & STARTF_USESHOWWINDOW,
                   static_cast<unsigned>(startup.wShowWindow));
      std::fclose(record);
    }
  }
  if (argc > 3) ::Sleep(std::wcstoul(argv[3], nullptr, 10));
  return static_cast<int>(code);
}
