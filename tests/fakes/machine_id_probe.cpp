// Prints this machine's identifier as reports carry it. With a file path, it then keeps running (and
// so keeps the shared identity cell alive) until that file exists or 60 s pass.
#include <windows.h>

#include <cstdio>

#include "machineid/machine_id.h"

int wmain(int argc, wchar_t** argv) {
  const std::string id = KxMacID::GetMachineIdHex();
  std::printf("%s\n", id.c_str());
  std::fflush(stdout);
  if (argc >= 2) {
    for (int i = 0; i < 600 && ::GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES; ++i) ::Sleep(100);
  }
  return 0;
}
