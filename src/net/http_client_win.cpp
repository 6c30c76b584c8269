// HttpRequest on WinHTTP: the attempts of one Send. The exchange, its asynchronous plumbing, the
// download file and the proxy fallback live in the http_*_win files beside this one.
#include "net/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <new>
#include <optional>

#include "net/http_async_win.h"
#include "net/http_download_file_win.h"
#include "net/http_exchange_win.h"
#include "net/http_proxy_win.h"
#include "net/http_url.h"

namespace {

// Number of counted attempts per Send; one RetryAtOnce outcome may add a single uncounted pass.
constexpr int kAttempts = 3;

// Uppercases ASCII letters only, so "get" becomes "GET" and any non-ASCII character is left as it
// is.
std::wstring ToUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

}  // namespace

HttpRequest::~HttpRequest() {
  CloseSession(session_);
}

bool HttpRequest::Send(const std::wstring& verb) {
  // Results of an earlier Send are cleared first, so a failed Send leaves no stale headers, text
  // or lengths.
  responseHeaders_.clear();
  responseText_.clear();
  responseBytes_.clear();
  statusText_.clear();
  contentLength_ = 0;
  bodyLength_ = 0;
  resumedFrom_ = 0;
  if (url_.empty()) {
    lastError_ = kHttpErrorNoUrl;
    return false;
  }
  const std::wstring method = ToUpper(verb);
  if (method != L"GET" && method != L"POST") {
    lastError_ = kHttpErrorBadVerb;
    return false;
  }
  try {
    // A nonzero Error means the cancel signal could not be set up at all.
    CancelSignal cancel(cancellation_.get());
    if (cancel.Error() != 0) {
      lastError_ = cancel.Error();
      return false;
    }
    if (cancel.Fired()) {
      lastError_ = kHttpErrorCancelled;
      return false;
    }
    // The session is opened once and reused by later Sends. A reused session is given the current
    // timeouts, which may have changed since it was opened.
    if (session_ == nullptr) {
      if (DWORD error = OpenSession(userAgent_, proxyServer_, proxyBypass_, timeouts_, &session_)) {
        lastError_ = error;
        return false;
      }
    } else {
      ::WinHttpSetTimeouts(static_cast<HINTERNET>(session_), timeouts_[0], timeouts_[1], timeouts_[2], timeouts_[3]);
    }

    const std::optional<HttpUrl> url = SplitHttpUrl(url_);
    if (!url) {
      lastError_ = ERROR_WINHTTP_INVALID_URL;
      return false;
    }
    host_ = url->host;

    std::optional<DownloadFile> file;
    // Only a GET with a response file downloads to disk; a POST response stays in memory even when
    // a file is named.
    if (!responseFile_.empty() && method == L"GET") {
      file.emplace(responseFile_, url_, expectedMd5_);
      file->Prepare();
    }
    HttpExchange exchange(*this, method, *url, cancel, file ? &*file : nullptr);
    if (DWORD error = exchange.Connect()) {
      lastError_ = error;
      return false;
    }
    // extraTry allows one RetryAtOnce per Send: decrementing attempt makes that pass uncounted, so
    // at most four passes run, for example a proxy switch on pass 0 followed by pass 0 again.
    bool extraTry = true;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const HttpExchange::Outcome outcome = exchange.RunAttempt();
      if (outcome == HttpExchange::Outcome::Completed) return true;
      if (outcome == HttpExchange::Outcome::Stop) return false;
      if (cancel.Fired()) {
        lastError_ = kHttpErrorCancelled;
        return false;
      }
      if (outcome == HttpExchange::Outcome::RetryAtOnce && extraTry) {
        extraTry = false;
        --attempt;
      }
    }
    // After the counted attempts run out, lastError_ holds the error the last attempt recorded.
    return false;
  } catch (const std::bad_alloc&) {
    lastError_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}
