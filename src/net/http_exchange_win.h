// One Send of an HttpRequest on WinHTTP: its attempts, each on a request handle of its own.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <optional>
#include <string>

#include "net/http_async_win.h"
#include "net/http_client.h"
#include "net/http_download_file_win.h"
#include "net/http_text.h"
#include "net/http_url.h"

// One Send: the attempts, each on a request handle of its own.
class HttpExchange {
 public:
  // RetryAtOnce: the request found a better way (a proxy, a fresh start of the file) and goes again
  // without counting as an attempt, once per Send.
  enum class Outcome { Completed, Retry, RetryAtOnce, Stop };

  HttpExchange(HttpRequest& request, const std::wstring& verb, const HttpUrl& url, const CancelSignal& cancel,
               DownloadFile* file)
      : r_(request), verb_(verb), url_(url), cancel_(cancel), file_(file) {}

  DWORD Connect() {
    connection_.Reset(::WinHttpConnect(static_cast<HINTERNET>(r_.session_), url_.host.c_str(), url_.port, 0));
    return connection_ ? 0 : ::GetLastError();
  }

  Outcome RunAttempt();

 private:
  Outcome Fail(DWORD error, Outcome outcome) {
    r_.lastError_ = error;
    return outcome;
  }
  static Outcome RetryUnlessCancelled(DWORD error) {
    return error == kHttpErrorCancelled ? Outcome::Stop : Outcome::Retry;
  }

  // Waits for the pending operation of the current request handle, or for a cancel. 0 on the expected
  // completion, else the error.
  DWORD Await(DWORD expected, DWORD* bytes);

  DWORD SendAndWait(HINTERNET request);

  // The direct send failed: take the proxy of the user's Internet Explorer settings. An automatic
  // configuration script names this address's proxy and the request goes again through it at once; a
  // fixed proxy is used from the next attempt on. Without either the attempt has simply failed.
  Outcome TakeInternetExplorerProxy();

  static std::wstring QueryText(HINTERNET request, DWORD what);

  // Reads the body into memory or the file, reporting progress at the start, per block and at the end.
  // A connection that breaks, or ends before the announced length, is no complete response.
  Outcome ReadBody(HINTERNET request, uint64_t base, std::optional<uint64_t> announced);
  DWORD Consume(const char* data, DWORD size, uint64_t base, std::string& head);

  HttpRequest& r_;
  const std::wstring& verb_;
  const HttpUrl& url_;
  InternetHandle connection_;
  const CancelSignal& cancel_;
  DownloadFile* file_;
  AsyncCall* call_ = nullptr;
  TruncatedHtmlScanner scanner_;
};
