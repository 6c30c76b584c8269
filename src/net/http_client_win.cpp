// HttpRequest on WinHTTP.
//
// The session runs in WinHTTP's asynchronous mode although Send is synchronous for its caller: the
// calling thread waits for each completion together with the cancellation event. A request that is
// blocked on a silent server can so be given up at once; closing a synchronous request's handle from
// another thread does not interrupt a pending read (it runs into the receive timeout first).
#include "net/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <optional>

#include "net/http_resume.h"
#include "net/http_text.h"
#include "net/http_url.h"
#include "orvo_settings.h"
#include "util/scoped_handle_win.h"

namespace {

// Certificate errors a request tolerates. Only a build made with ORVO_INSECURE_TLS=ON ignores any.
constexpr DWORD kIgnoredCertificateErrors =
    ORVO_INSECURE_TLS ? (SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                         SECURITY_FLAG_IGNORE_CERT_CN_INVALID)
                      : 0;
static_assert(!ORVO_INSECURE_TLS || kIgnoredCertificateErrors == 0x3100);

constexpr int kAttempts = 3;
constexpr DWORD kFirstReadBuffer = 10240;
constexpr DWORD kMaxReadChunk = 1 << 20;
// Text responses are held in memory whole; a server cannot make this 32-bit process run out of it.
constexpr uint64_t kMaxTextBody = 64u << 20;
// How much of a file download's body is kept for ResponseText (an error page, usually).
constexpr size_t kFileTextHead = 4096;

struct InternetHandleTraits {
  using Type = HINTERNET;
  static HINTERNET Invalid() { return nullptr; }
  static bool IsValid(HINTERNET h) { return h != nullptr; }
  static void Close(HINTERNET h) { ::WinHttpCloseHandle(h); }
};
using InternetHandle = ScopedResource<InternetHandleTraits>;

// The completion state of one request handle, shared with WinHTTP's threads. Two references: the
// request's owner, and the handle itself until its closing notification. So a completion that arrives
// after a cancelled Send has returned still lands in memory that is alive, and the read buffer and the
// request body, which WinHTTP may still touch, live here too.
class AsyncCall {
 public:
  AsyncCall() : done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  AsyncCall(const AsyncCall&) = delete;
  AsyncCall& operator=(const AsyncCall&) = delete;

  bool Valid() const { return done_.Valid(); }
  HANDLE Done() const { return done_.Get(); }
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  void Complete(DWORD status, DWORD error, DWORD bytes) {
    status_ = status;
    error_ = error;
    bytes_ = bytes;
    ::SetEvent(done_.Get());
  }
  DWORD Status() const { return status_; }
  DWORD Error() const { return error_; }
  DWORD Bytes() const { return bytes_; }

  std::string buffer;
  std::string body;

 private:
  ~AsyncCall() = default;
  ScopedHandle done_;
  std::atomic<int> refs_{2};
  DWORD status_ = 0;
  DWORD error_ = 0;
  DWORD bytes_ = 0;
};

void CALLBACK OnRequestStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* call = reinterpret_cast<AsyncCall*>(context);
  if (call == nullptr) return;  // the session's and connection's own notifications
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      call->Complete(status, 0, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      call->Complete(status, 0, *static_cast<DWORD*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      call->Complete(status, 0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
      DWORD error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      call->Complete(status, error != 0 ? error : ERROR_WINHTTP_INTERNAL_ERROR, 0);
      break;
    }
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      call->Release();
      break;
    default:
      break;
  }
}

constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;

std::optional<std::wstring> DecodeCodePage(uint32_t codePage, std::string_view bytes, bool strict) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  DWORD flags = strict ? MB_ERR_INVALID_CHARS : (codePage == CP_ACP ? MB_PRECOMPOSED : 0);
  int length = static_cast<int>(bytes.size());
  int chars = ::MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (chars <= 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(chars), L'\0');
  if (::MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), chars) != chars) return std::nullopt;
  return text;
}

std::wstring ToUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// The cancellation event of one Send: set by HttpCancellation::Cancel from any thread.
class CancelSignal {
 public:
  explicit CancelSignal(HttpCancellation* cancellation) : cancellation_(cancellation) {
    if (cancellation_ == nullptr) return;
    event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) {
      error_ = ::GetLastError();
      return;
    }
    HANDLE event = event_.Get();
    cancellation_->Arm([event] { ::SetEvent(event); });
  }
  ~CancelSignal() {
    if (cancellation_ != nullptr) cancellation_->Disarm();
  }
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  DWORD Error() const { return error_; }
  HANDLE Event() const { return event_.Get(); }
  bool Fired() const { return event_ && ::WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }

 private:
  HttpCancellation* cancellation_;
  ScopedHandle event_;
  DWORD error_ = 0;
};

// Where a file download's body goes: localFile + ".part" for the resource itself (renamed to localFile
// when complete, resumed when a later attempt or run finds it), or localFile straight away for an error
// page, which leaves the ".part" to a later resume.
class DownloadFile {
 public:
  explicit DownloadFile(std::wstring target) : target_(std::move(target)), part_(target_ + L".part") {}

  // A ".part" left earlier: its size is where the download goes on, its text feeds the page check.
  void Prepare() {
    partSize_ = 0;
    partScanner_.Reset();
    ScopedFileHandle file(::CreateFileW(part_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size)) return;
    partSize_ = static_cast<uint64_t>(size.QuadPart);
    std::string chunk(64 * 1024, '\0');
    DWORD read = 0;
    while (!partScanner_.Finished() && ::ReadFile(file.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read,
                                                  nullptr) &&
           read > 0) {
      partScanner_.Feed(std::string_view(chunk.data(), read));
    }
  }

  uint64_t PartSize() const { return partSize_; }

  // Opens the destination for a response; returns the system error or 0.
  DWORD Open(ResumeAction action) {
    action_ = action;
    file_.Reset();
    if (action == ResumeAction::DropPartAndRetry) return 0;
    const bool aside = action == ResumeAction::WriteAside;
    const bool append = action == ResumeAction::Append;
    file_.Reset(::CreateFileW(aside ? target_.c_str() : part_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return ::GetLastError();
    if (append) {
      LARGE_INTEGER end{};
      end.QuadPart = static_cast<LONGLONG>(partSize_);
      if (!::SetFilePointerEx(file_.Get(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_.Get())) {
        return ::GetLastError();
      }
      scanner_ = partScanner_;
    } else {
      scanner_.Reset();
      if (!aside) {
        partSize_ = 0;
        partScanner_.Reset();
      }
    }
    return 0;
  }

  DWORD Write(const char* data, DWORD length) {
    DWORD written = 0;
    if (!::WriteFile(file_.Get(), data, length, &written, nullptr)) return ::GetLastError();
    if (written != length) return ERROR_DISK_FULL;
    scanner_.Feed(std::string_view(data, length));
    if (action_ != ResumeAction::WriteAside) {
      partSize_ += length;
      partScanner_ = scanner_;
    }
    return 0;
  }

  const TruncatedHtmlScanner& Scanner() const { return scanner_; }

  // The response did not complete: an error page half written is no use; a part is kept for a resume.
  void Abandon() {
    file_.Reset();
    if (action_ == ResumeAction::WriteAside) ::DeleteFileW(target_.c_str());
  }

  // The response is complete but its content is not wanted (a cut-off page): the next try starts afresh.
  void Discard() {
    file_.Reset();
    if (action_ == ResumeAction::WriteAside) {
      ::DeleteFileW(target_.c_str());
    } else {
      DropPart();
    }
  }

  void DropPart() {
    ::DeleteFileW(part_.c_str());
    partSize_ = 0;
    partScanner_.Reset();
  }

  // The response is complete: the body becomes localFile. An empty body leaves no file.
  DWORD Commit(uint64_t bodyLength) {
    file_.Reset();
    if (bodyLength == 0) {
      Discard();
      return 0;
    }
    if (action_ == ResumeAction::WriteAside) return 0;
    if (!::MoveFileExW(part_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
      return ::GetLastError();
    }
    partSize_ = 0;
    return 0;
  }

 private:
  std::wstring target_;
  std::wstring part_;
  ScopedFileHandle file_;
  ResumeAction action_ = ResumeAction::StartOver;
  uint64_t partSize_ = 0;
  TruncatedHtmlScanner partScanner_;  // state after the bytes now in the part
  TruncatedHtmlScanner scanner_;      // state of the response being written
};

// Opens a session for the request: direct (with the system's default proxy
// settings) until a failed send made the request take the user's Internet Explorer proxy. The proxy is a
// property of the session, not of each request: request-level proxies are not honoured everywhere
// (Wine ignores them), and every later send of the request goes the same way.
DWORD OpenSession(const std::wstring& userAgent, const std::wstring& proxy, const std::wstring& bypass,
                  const int32_t (&timeouts)[4], void** session) {
  const bool named = !proxy.empty();
  HINTERNET opened = ::WinHttpOpen(userAgent.c_str(), named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   named ? proxy.c_str() : WINHTTP_NO_PROXY_NAME,
                                   named && !bypass.empty() ? bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (opened == nullptr) return ::GetLastError();
  if (::WinHttpSetStatusCallback(opened, OnRequestStatus, kNotifications, 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    DWORD error = ::GetLastError();
    ::WinHttpCloseHandle(opened);
    return error;
  }
  ::WinHttpSetTimeouts(opened, timeouts[0], timeouts[1], timeouts[2], timeouts[3]);
  *session = opened;
  return 0;
}

}  // namespace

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

  Outcome RunAttempt() {
    InternetHandle request(::WinHttpOpenRequest(connection_.Get(), verb_.c_str(), url_.pathAndQuery.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                url_.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return Fail(::GetLastError(), Outcome::Stop);

    auto* call = new (std::nothrow) AsyncCall();
    if (call == nullptr || !call->Valid()) {
      if (call != nullptr) {
        call->Release();
        call->Release();
      }
      return Fail(ERROR_NOT_ENOUGH_MEMORY, Outcome::Stop);
    }
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(call);
    if (!::WinHttpSetOption(request.Get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
      DWORD error = ::GetLastError();
      call->Release();
      call->Release();
      return Fail(error, Outcome::Stop);
    }
    // From here the handle owns one reference (released at its closing notification), this scope the other.
    struct Owner {
      AsyncCall* call;
      ~Owner() { call->Release(); }
    } owner{call};
    call_ = call;

    if (url_.secure && kIgnoredCertificateErrors != 0) {
      DWORD flags = kIgnoredCertificateErrors;
      ::WinHttpSetOption(request.Get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
    }
    if (!r_.extraHeaders_.empty() &&
        !::WinHttpAddRequestHeaders(request.Get(), r_.extraHeaders_.c_str(), static_cast<DWORD>(-1L),
                                    WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
      r_.lastError_ = ::GetLastError();
    }
    const uint64_t resumeFrom = file_ != nullptr ? file_->PartSize() : 0;
    if (resumeFrom > 0) {
      std::wstring range = RangeHeaderFrom(resumeFrom);
      if (!::WinHttpAddRequestHeaders(request.Get(), range.c_str(), static_cast<DWORD>(-1L),
                                      WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
        return Fail(::GetLastError(), Outcome::Retry);
      }
    }
    call->body = r_.body_;

    if (DWORD error = SendAndWait(request.Get())) {
      if (error == kHttpErrorCancelled) return Fail(error, Outcome::Stop);
      r_.lastError_ = error;
      if (!r_.proxyServer_.empty()) return Outcome::Retry;
      return TakeInternetExplorerProxy();
    }

    if (!::WinHttpReceiveResponse(request.Get(), nullptr)) return Fail(::GetLastError(), Outcome::Retry);
    if (DWORD e = Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, nullptr)) return Fail(e, RetryUnlessCancelled(e));

    r_.responseHeaders_ = QueryText(request.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF);
    if (std::wstring charset = ExtractCharset(r_.responseHeaders_); !charset.empty()) r_.charset_ = std::move(charset);
    const std::optional<uint64_t> length = ParseContentLength(r_.responseHeaders_);
    r_.statusText_ = QueryText(request.Get(), WINHTTP_QUERY_STATUS_CODE);
    const int32_t status = ParseStatusCode(r_.statusText_);

    uint64_t base = 0;
    if (file_ != nullptr) {
      ResumeDecision decision = DecideResume(resumeFrom, status, r_.responseHeaders_, length);
      if (decision.action == ResumeAction::DropPartAndRetry) {
        // Not the network's fault: asking again for the whole resource does not use up an attempt.
        file_->DropPart();
        return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Outcome::RetryAtOnce);
      }
      if (DWORD e = file_->Open(decision.action)) return Fail(e, Outcome::Stop);
      if (decision.action == ResumeAction::Append) {
        base = resumeFrom;
        r_.contentLength_ = decision.total != 0 ? decision.total : (length ? resumeFrom + *length : 0);
      } else {
        r_.contentLength_ = decision.total;
      }
    } else {
      r_.contentLength_ = length.value_or(0);
    }

    Outcome outcome = ReadBody(request.Get(), base, length);
    if (outcome != Outcome::Completed) {
      if (file_ != nullptr) file_->Abandon();
      return outcome;
    }

    const TruncatedHtmlScanner& scanner = file_ != nullptr ? file_->Scanner() : scanner_;
    if (verb_ == L"GET" && scanner.LooksTruncated()) {
      if (file_ != nullptr) file_->Discard();
      return Fail(kHttpErrorIncompleteHtml, Outcome::Retry);
    }
    if (file_ != nullptr) {
      if (DWORD e = file_->Commit(r_.bodyLength_)) return Fail(e, Outcome::Stop);
    }
    return Outcome::Completed;
  }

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
  DWORD Await(DWORD expected, DWORD* bytes) {
    HANDLE handles[2] = {call_->Done(), cancel_.Event()};
    DWORD count = handles[1] != nullptr ? 2 : 1;
    DWORD wait = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (wait == WAIT_OBJECT_0 + 1) return kHttpErrorCancelled;
    if (wait != WAIT_OBJECT_0) return ::GetLastError();
    if (call_->Status() == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) return call_->Error();
    if (call_->Status() != expected) return ERROR_WINHTTP_INTERNAL_ERROR;
    if (bytes != nullptr) *bytes = call_->Bytes();
    return 0;
  }

  DWORD SendAndWait(HINTERNET request) {
    const DWORD length = static_cast<DWORD>(call_->body.size());
    void* data = length != 0 ? call_->body.data() : WINHTTP_NO_REQUEST_DATA;
    if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length, 0)) {
      return ::GetLastError();
    }
    return Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, nullptr);
  }

  // The direct send failed: take the proxy of the user's Internet Explorer settings. An automatic
  // configuration script names this address's proxy and the request goes again through it at once; a
  // fixed proxy is used from the next attempt on. Without either the attempt has simply failed.
  Outcome TakeInternetExplorerProxy() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return Fail(::GetLastError(), Outcome::Retry);
    struct Free {
      WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& c;
      ~Free() {
        if (c.lpszAutoConfigUrl) ::GlobalFree(c.lpszAutoConfigUrl);
        if (c.lpszProxy) ::GlobalFree(c.lpszProxy);
        if (c.lpszProxyBypass) ::GlobalFree(c.lpszProxyBypass);
      }
    } freeConfig{config};

    Outcome outcome = Outcome::Retry;
    std::wstring proxy;
    std::wstring bypass;
    if (config.lpszAutoConfigUrl != nullptr) {
      // A session of its own: the script lookup is synchronous.
      InternetHandle lookup(::WinHttpOpen(r_.userAgent_.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
      WINHTTP_AUTOPROXY_OPTIONS options{};
      // The detection flags count only together with WINHTTP_AUTOPROXY_AUTO_DETECT; the configured
      // script address serves when detection finds no script.
      options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT | WINHTTP_AUTOPROXY_CONFIG_URL;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
      options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
      options.fAutoLogonIfChallenged = TRUE;
      WINHTTP_PROXY_INFO info{};
      if (!lookup || !::WinHttpGetProxyForUrl(lookup.Get(), r_.url_.c_str(), &options, &info)) {
        return Fail(::GetLastError(), Outcome::Retry);
      }
      if (info.lpszProxy != nullptr) proxy = info.lpszProxy;
      if (info.lpszProxyBypass != nullptr) bypass = info.lpszProxyBypass;
      if (info.lpszProxy) ::GlobalFree(info.lpszProxy);
      if (info.lpszProxyBypass) ::GlobalFree(info.lpszProxyBypass);
      outcome = Outcome::RetryAtOnce;
    } else if (config.lpszProxy != nullptr) {
      proxy = config.lpszProxy;
      if (config.lpszProxyBypass != nullptr) bypass = config.lpszProxyBypass;
    }
    if (proxy.empty()) return Outcome::Retry;

    void* session = nullptr;
    if (DWORD error = OpenSession(r_.userAgent_, proxy, bypass, r_.timeouts_, &session)) return Fail(error, Outcome::Stop);
    connection_.Reset();
    if (r_.session_ != nullptr) ::WinHttpCloseHandle(static_cast<HINTERNET>(r_.session_));
    r_.session_ = session;
    r_.proxyServer_ = std::move(proxy);
    r_.proxyBypass_ = std::move(bypass);
    if (DWORD error = Connect()) return Fail(error, Outcome::Stop);
    return outcome;
  }

  static std::wstring QueryText(HINTERNET request, DWORD what) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                          WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
      return {};
    }
    text.resize(size / sizeof(wchar_t));
    return text;
  }

  // Reads the body into memory or the file, reporting progress before each read and once at the end.
  // A connection that breaks, or ends before the announced length, is no complete response.
  Outcome ReadBody(HINTERNET request, uint64_t base, std::optional<uint64_t> announced) {
    r_.responseBytes_.clear();
    scanner_.Reset();
    std::string head;
    uint64_t received = 0;
    // Only what is there is read: asked for more, WinHTTP (Wine's at least) may block the calling thread
    // until the buffer is full, and then a cancel would wait for the receive timeout.
    call_->buffer.resize(kFirstReadBuffer);
    for (;;) {
      if (!::WinHttpQueryDataAvailable(request, nullptr)) return Fail(::GetLastError(), Outcome::Retry);
      DWORD available = 0;
      if (DWORD e = Await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, &available)) return Fail(e, RetryUnlessCancelled(e));
      r_.bodyLength_ = base + received;
      r_.ReportProgress(base + received);
      if (available == 0) break;
      const DWORD want = std::min(available, kMaxReadChunk);
      if (call_->buffer.size() < want) call_->buffer.resize(std::max<size_t>(want, call_->buffer.size() * 2));
      if (!::WinHttpReadData(request, call_->buffer.data(), want, nullptr)) return Fail(::GetLastError(), Outcome::Retry);
      DWORD got = 0;
      if (DWORD e = Await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, &got)) return Fail(e, RetryUnlessCancelled(e));
      if (got == 0) break;
      const char* data = call_->buffer.data();
      if (file_ != nullptr) {
        if (DWORD e = file_->Write(data, got)) return Fail(e, Outcome::Stop);
        if (base == 0 && head.size() < kFileTextHead) head.append(data, std::min<size_t>(got, kFileTextHead - head.size()));
      } else {
        if (r_.responseBytes_.size() + got > kMaxTextBody) return Fail(ERROR_NOT_ENOUGH_MEMORY, Outcome::Stop);
        r_.responseBytes_.append(data, got);
        scanner_.Feed(std::string_view(data, got));
      }
      received += got;
    }
    r_.bodyLength_ = base + received;
    r_.ReportProgress(base + received);
    if (announced && received != *announced) return Fail(ERROR_WINHTTP_CONNECTION_ERROR, Outcome::Retry);
    r_.responseText_ = DecodeBody(file_ != nullptr ? head : r_.responseBytes_, r_.charset_, DecodeCodePage);
    return Outcome::Completed;
  }

  HttpRequest& r_;
  const std::wstring& verb_;
  const HttpUrl& url_;
  InternetHandle connection_;
  const CancelSignal& cancel_;
  DownloadFile* file_;
  AsyncCall* call_ = nullptr;
  TruncatedHtmlScanner scanner_;
};

HttpRequest::~HttpRequest() {
  if (session_ != nullptr) ::WinHttpCloseHandle(static_cast<HINTERNET>(session_));
}

bool HttpRequest::Send(const std::wstring& verb) {
  responseHeaders_.clear();
  responseText_.clear();
  responseBytes_.clear();
  statusText_.clear();
  contentLength_ = 0;
  bodyLength_ = 0;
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
    CancelSignal cancel(cancellation_.get());
    if (cancel.Error() != 0) {
      lastError_ = cancel.Error();
      return false;
    }
    if (cancel.Fired()) {
      lastError_ = kHttpErrorCancelled;
      return false;
    }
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
    if (!responseFile_.empty() && method == L"GET") {
      file.emplace(responseFile_);
      file->Prepare();
    }
    HttpExchange exchange(*this, method, *url, cancel, file ? &*file : nullptr);
    if (DWORD error = exchange.Connect()) {
      lastError_ = error;
      return false;
    }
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
    return false;
  } catch (const std::bad_alloc&) {
    lastError_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}
