// Drives the HTTP client for the Wine tests and the download benchmark; prints one JSON object.
//
//   http_probe text URL [CHARSET]                     HttpGetText
//   http_probe file URL LOCALFILE                     HttpGetFile
//   http_probe post URL BODY [CONTENT-TYPE]           a POST as the report channel sends it
// Options (after the arguments):
//   --cancel-after-ms N      cancel from another thread N ms after the start
//   --receive-timeout-ms N   a shorter receive timeout (the request is then driven directly)
//   --accept-any-certificate what a build made with ORVO_INSECURE_TLS=ON does
//   --progress-sleep-ms N    a progress callback that takes N ms (a window slow to take the reports)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "util/text_convert.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text.push_back(kDigits[c >> 4]);
    text.push_back(kDigits[c & 15]);
  }
  return text;
}

struct Progress {
  size_t count = 0;
  double first = -1;
  double last = -1;
  bool monotonic = true;
  bool Record(double percent) {
    if (count > 0 && percent < last) monotonic = false;
    if (count == 0) first = percent;
    last = percent;
    ++count;
    return true;
  }
};

int Usage() {
  std::fwprintf(stderr, L"usage: http_probe text|file|post URL [ARG...] [--cancel-after-ms N] [--receive-timeout-ms N] [--progress-sleep-ms N] [--accept-any-certificate]\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args;
  int cancelAfterMs = -1;
  int receiveTimeoutMs = -1;
  int progressSleepMs = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--cancel-after-ms" && i + 1 < argc) {
      cancelAfterMs = _wtoi(argv[++i]);
    } else if (arg == L"--receive-timeout-ms" && i + 1 < argc) {
      receiveTimeoutMs = _wtoi(argv[++i]);
    } else if (arg == L"--progress-sleep-ms" && i + 1 < argc) {
      progressSleepMs = _wtoi(argv[++i]);
    } else if (arg == L"--accept-any-certificate") {
      AcceptAnyServerCertificate(true);
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() < 2) return Usage();
  const std::wstring& command = args[0];
  const std::wstring& url = args[1];

  auto cancellation = std::make_shared<HttpCancellation>();
  ULONGLONG cancelledAt = 0;
  std::thread canceller;
  if (cancelAfterMs >= 0) {
    canceller = std::thread([&] {
      ::Sleep(static_cast<DWORD>(cancelAfterMs));
      cancelledAt = ::GetTickCount64();
      cancellation->Cancel();
    });
  }

  Progress progress;
  HttpResult result;
  std::wstring charset;
  const ULONGLONG start = ::GetTickCount64();
  if (command == L"text") {
    result = HttpGetText(WideToUtf8(url), args.size() > 2 ? args[2] : L"", cancellation);
  } else if (command == L"file" && args.size() > 2) {
    ProgressCallback onProgress = [&](double percent) {
      if (progressSleepMs > 0) ::Sleep(static_cast<DWORD>(progressSleepMs));
      return progress.Record(percent);
    };
    if (receiveTimeoutMs < 0) {
      result = HttpGetFile(url, args[2], onProgress, cancellation);
    } else {
      HttpRequest request(url, onProgress);
      request.SetResponseFile(args[2]);
      request.SetCancellation(cancellation);
      request.SetTimeouts(0, 60000, 30000, receiveTimeoutMs);
      if (request.Send(L"GET")) {
        result.status = _wtoi(request.StatusText().c_str());
        result.ok = request.BodyLength() > 0;
      }
      result.error = request.LastError();
    }
  } else if (command == L"post" && args.size() > 2) {
    // What the report channel does with HttpRequest.
    std::string body = WideToUtf8(args[2]);
    std::wstring type = args.size() > 3 ? args[3] : L"";
    HttpRequest request(url);
    request.SetCancellation(cancellation);
    request.SetBody(body);
    request.SetExtraHeaders(L"Content-Length: " + std::to_wstring(body.size()) + L"\r\nContent-Type: " + type + L"\r\n");
    result.ok = request.Send(L"POST");
    if (result.ok) {
      result.status = _wtoi(request.StatusText().c_str());
      result.body = WideToUtf8(request.ResponseText());
    }
    result.error = request.LastError();
  } else {
    return Usage();
  }
  const ULONGLONG end = ::GetTickCount64();
  if (canceller.joinable()) canceller.join();

  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof(memory);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));

  std::printf(
      "{\"ok\": %s, \"status\": %d, \"error\": %u, \"body_hex\": \"%s\", \"progress_count\": %u, "
      "\"progress_first\": %.3f, \"progress_last\": %.3f, \"progress_monotonic\": %s, \"elapsed_ms\": %llu, "
      "\"cancel_to_return_ms\": %lld, \"peak_pagefile_bytes\": %lu, \"peak_working_set_bytes\": %lu, \"acp\": %u}\n",
      result.ok ? "true" : "false", static_cast<int>(result.status), static_cast<unsigned>(result.error),
      Hex(result.body).c_str(), static_cast<unsigned>(progress.count), progress.first, progress.last,
      progress.monotonic ? "true" : "false", end - start,
      cancelledAt != 0 ? static_cast<long long>(end) - static_cast<long long>(cancelledAt) : -1LL,
      static_cast<unsigned long>(memory.PeakPagefileUsage), static_cast<unsigned long>(memory.PeakWorkingSetSize),
      ::GetACP());
  std::fflush(stdout);
  return result.ok ? 0 : 1;
}
