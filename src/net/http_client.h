// The program's one HTTP client: a synchronous exchange per HttpRequest, on the calling thread, with
// up to three attempts, a fall back to the user's Internet Explorer proxy when the first send fails,
// charset decoding of the body and progress reports. HttpGetText and HttpGetFile cover the common GETs.
//
// This header includes no Windows header so portable callers (report channel, pipeline) can use it;
// the WinHTTP implementation lives in the http_*_win.cpp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// Receives the percentage of the body read so far (may exceed 100 when the server announced too little).
// The returned value is ignored: a download is stopped with HttpCancellation, not from here.
using ProgressCallback = std::function<bool(double percent)>;

// lastError of a request stopped through HttpCancellation (the value of ERROR_WINHTTP_OPERATION_CANCELLED).
inline constexpr uint32_t kHttpErrorCancelled = 12017;
// lastError values the client sets itself.
inline constexpr uint32_t kHttpErrorNoUrl = 3;              // ERROR_PATH_NOT_FOUND: empty address
inline constexpr uint32_t kHttpErrorIncompleteHtml = 13;    // ERROR_INVALID_DATA: "<html>" without "</html>"
inline constexpr uint32_t kHttpErrorBadVerb = 87;           // ERROR_INVALID_PARAMETER: neither GET nor POST

// Lets another thread stop requests in progress: a window that closes during a download cancels, and
// the worker's blocked call returns promptly with false and lastError kHttpErrorCancelled instead of
// the thread being killed. Cancelling is sticky: every later request using this handle fails at once.
// Share one handle between the owner (who cancels) and the requests (who watch it).
class HttpCancellation {
 public:
  HttpCancellation() = default;
  HttpCancellation(const HttpCancellation&) = delete;
  HttpCancellation& operator=(const HttpCancellation&) = delete;

  void Cancel();  // any thread; safe to call more than once
  bool IsCancelled() const;

  // Used by the request while a platform call may block: the action (e.g. closing the connection's
  // handles) runs at Cancel(), or at once when already cancelled. Returns false when already cancelled.
  // The action runs under this object's lock and must not call back into it.
  bool Arm(std::function<void()> onCancel);
  void Disarm();

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> onCancel_;
};

// Whether requests accept a server certificate nobody they trust issued, with a name or dates that do not
// fit: a deployment setting, handed over by the entry before the first request (off unless a build asks
// for the old, unsafe behaviour).
void AcceptAnyServerCertificate(bool accept);
bool AcceptsAnyServerCertificate();

// The outcome of HttpGetText / HttpGetFile (and of the report channel's HttpPostText).
struct HttpResult {
  bool ok = false;      // the response was received completely (for files: and written)
  int32_t status = 0;   // HTTP status, 0 when there was no response
  uint32_t error = 0;   // the request's lastError
  std::string body;     // the response as UTF-8 text; empty for HttpGetFile
};

class HttpRequest {
 public:
  explicit HttpRequest(std::wstring url, ProgressCallback progress = nullptr);
  ~HttpRequest();  // closes the session
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Expected charset of the body; a charset named by the response replaces it.
  void SetCharset(std::wstring charset) { charset_ = std::move(charset); }
  void SetBody(const void* data, size_t length);  // copied; sent by POST
  void SetBody(const std::string& body) { SetBody(body.data(), body.size()); }
  // Request headers, CR LF separated, e.g. L"Content-Type: text/plain\r\n".
  void SetExtraHeaders(std::wstring headers) { extraHeaders_ = std::move(headers); }
  void SetUserAgent(std::wstring userAgent) { userAgent_ = std::move(userAgent); }
  // Milliseconds; 0 means no limit. Defaults: resolve 0, connect 60000, send 30000, receive 30000.
  void SetTimeouts(int32_t resolveMs, int32_t connectMs, int32_t sendMs, int32_t receiveMs);
  void SetCancellation(std::shared_ptr<HttpCancellation> cancellation) { cancellation_ = std::move(cancellation); }
  // Streams a GET's body into localFile + ".part" instead of memory and renames it to localFile once
  // complete. Beside the ".part" a record (net/part_record.h) keeps what it belongs to: the address,
  // the expected MD5 and the server's validator. A ".part" left by an earlier attempt or run is resumed
  // with a Range request carrying the validator in If-Range, and only when its record matches this
  // download; any other ".part" is discarded first (206 appends, 200 starts over). The body of an error
  // status goes to localFile directly and leaves the ".part" for a later resume. An empty body leaves no
  // file. ResponseBytes() stays empty; ResponseText() holds at most the first few KiB.
  void SetResponseFile(std::wstring localFile) { responseFile_ = std::move(localFile); }
  // The MD5 (hex, any letter case) the whole file is expected to have: a ".part" recorded for another
  // one belongs to another version of the file and is not resumed.
  void SetExpectedMd5(std::wstring md5) { expectedMd5_ = std::move(md5); }

  // verb: "GET" or "POST" in any letter case. True when a response was received completely.
  bool Send(const std::wstring& verb);

  const std::wstring& Url() const { return url_; }
  const std::wstring& Host() const { return host_; }
  const std::wstring& ResponseHeaders() const { return responseHeaders_; }
  const std::wstring& ResponseText() const { return responseText_; }
  const std::wstring& Charset() const { return charset_; }
  const std::string& ResponseBytes() const { return responseBytes_; }
  uint64_t ContentLength() const { return contentLength_; }  // full length of the resource, 0 when unknown
  uint64_t BodyLength() const { return bodyLength_; }        // bytes of the body (in memory or in the file)
  // Bytes of the file that an earlier attempt or run had left in the ".part"; 0 when the whole body
  // came in the response that completed.
  uint64_t ResumedFrom() const { return resumedFrom_; }
  // The error of the last failing call; a Send that succeeded on a later attempt keeps the earlier one.
  uint32_t LastError() const { return lastError_; }
  const std::wstring& StatusText() const { return statusText_; }

 private:
  friend class HttpExchange;  // one Send on the platform's side
  void ReportProgress(uint64_t bytes) const;

  void* session_ = nullptr;  // HINTERNET, opened at the first send, reused by later ones
  std::wstring url_;
  std::wstring host_;
  std::wstring responseHeaders_;
  std::wstring responseText_;
  std::wstring charset_;
  std::string responseBytes_;
  ProgressCallback progress_;
  uint64_t contentLength_ = 0;
  uint64_t bodyLength_ = 0;
  std::string body_;
  std::wstring extraHeaders_;
  uint32_t lastError_ = 0;
  std::wstring statusText_;
  std::wstring userAgent_ = L"OrvoDownloader";
  int32_t timeouts_[4] = {0, 60000, 30000, 30000};
  std::shared_ptr<HttpCancellation> cancellation_;
  std::wstring responseFile_;
  std::wstring expectedMd5_;
  uint64_t resumedFrom_ = 0;
  std::wstring proxyServer_;  // the Internet Explorer proxy taken after a failed send, used from then on
  std::wstring proxyBypass_;
};

// GET into memory. url is UTF-8; body of the result is the decoded text as UTF-8. The status is not
// judged: a 404 page counts as received.
HttpResult HttpGetText(const std::string& url, const std::wstring& charset,
                       std::shared_ptr<HttpCancellation> cancellation = nullptr);

// GET into localFile (see HttpRequest::SetResponseFile). ok only when a non-empty body was received
// completely and is in localFile; the status is not judged (the caller's MD5 check decides).
HttpResult HttpGetFile(const std::wstring& url, const std::wstring& localFile, ProgressCallback progress,
                       std::shared_ptr<HttpCancellation> cancellation = nullptr);
