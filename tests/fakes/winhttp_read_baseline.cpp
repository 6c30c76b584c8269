// The platform's own speed, for the download benchmark: a bare synchronous WinHTTP GET into a file with
// none of the client's logic, reading 64 KiB at a time. Prints {"ok": ..., "bytes": N, "elapsed_ms": T}.
//
//   winhttp_read_baseline PORT PATH LOCALFILE      (https://127.0.0.1:PORT/PATH)
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const ULONGLONG start = ::GetTickCount64();
  HINTERNET session = ::WinHttpOpen(L"OrvoDownloader", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = session ? ::WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(_wtoi(argv[1])), 0)
                                 : nullptr;
  HINTERNET request = connection ? ::WinHttpOpenRequest(connection, L"GET", argv[2], nullptr, WINHTTP_NO_REFERER,
                                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                                 : nullptr;
  HANDLE file = ::CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = request && file != INVALID_HANDLE_VALUE &&
            ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
            ::WinHttpReceiveResponse(request, nullptr);
  unsigned long long total = 0;
  // The least a WinHTTP client can do: blocks of up to 64 KiB, each written straight to the file.
  std::string buffer(64 * 1024, '\0');
  while (ok) {
    DWORD got = 0;
    DWORD written = 0;
    if (!::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) ok = false;
    if (!ok || got == 0) break;
    if (!::WriteFile(file, buffer.data(), got, &written, nullptr) || written != got) ok = false;
    total += got;
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (request) ::WinHttpCloseHandle(request);
  if (connection) ::WinHttpCloseHandle(connection);
  if (session) ::WinHttpCloseHandle(session);
  std::printf("{\"ok\": %s, \"bytes\": %llu, \"elapsed_ms\": %llu}\n", ok ? "true" : "false", total,
              ::GetTickCount64() - start);
  return ok ? 0 : 1;
}
