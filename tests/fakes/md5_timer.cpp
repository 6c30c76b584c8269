// Benchmark program: md5_timer.exe <file>  ->  "<digest> <milliseconds>" for one GetFileHexMd5 call.
#include <windows.h>

#include <cstdio>

#include "util/md5_file_win.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: md5_timer <file>\n");
    return 2;
  }
  // The performance counter brackets only the GetFileHexMd5 call, so argument handling and
  // printing fall outside the timing.
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  const std::wstring digest = GetFileHexMd5(argv[1]);
  ::QueryPerformanceCounter(&end);
  // Ticks divided by ticks per second, times 1000: for example 2,500,000 ticks at 10,000,000 per
  // second gives 250 ms.
  const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  std::printf("%ls %.3f\n", digest.c_str(), ms);
  // An empty digest is treated as failure and gives exit code 1.
  return digest.empty() ? 1 : 0;
}
