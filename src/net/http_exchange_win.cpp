/*
 * Runs one attempt of a WinHTTP exchange. Each attempt opens a request handle, attaches an
 * AsyncCall as its context, adds headers (Range and If-Range when a part can be continued), sends,
 * waits for the headers, decides how a file download resumes, and then pumps the body. Await turns
 * each asynchronous step into a blocking wait that races the call's completion event against the
 * cancel event. Consume sends body blocks either to the DownloadFile or to a memory buffer capped
 * at kMaxTextBody. Every result lands in the HttpRequest through r_, and the returned Outcome
 * tells the caller to stop, retry, or retry at once.
 */
#include "net/http_exchange_win.h"

#include <algorithm>
#include <climits>
#include <new>

#include "net/http_resume.h"

namespace {

// The certificate errors a request tolerates when it accepts any server certificate.
constexpr DWORD kIgnoredCertificateErrors =
    SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
static_assert(kIgnoredCertificateErrors == 0x3100);

// Text responses are held in memory whole; a server cannot make this 32-bit process run out of it.
constexpr uint64_t kMaxTextBody = 64u << 20;
// How often a body that has stalled looks for a cancel.
constexpr DWORD kCancelPollMs = 100;
// How much of a file download's body is kept for ResponseText (an error page, usually).
constexpr size_t kFileTextHead = 4096;

std::optional<std::wstring> DecodeCodePage(uint32_t codePage, std::string_view bytes, bool strict) {
  // MultiByteToWideChar takes an int length, so larger inputs are refused.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  // Strict decoding fails on invalid bytes; lenient decoding of the ANSI code page asks for
  // precomposed characters.
  DWORD flags = strict ? MB_ERR_INVALID_CHARS : (codePage == CP_ACP ? MB_PRECOMPOSED : 0);
  int length = static_cast<int>(bytes.size());
  // The first call measures and the second converts into a buffer of that size. Zero characters,
  // as for empty input, yields nothing.
  int chars = ::MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (chars <= 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(chars), L'\0');
  if (::MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), chars) != chars) return std::nullopt;
  return text;
}

}  // namespace

HttpExchange::Outcome HttpExchange::RunAttempt() {
  InternetHandle request(::WinHttpOpenRequest(connection_.Get(), verb_.c_str(), url_.pathAndQuery.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              url_.secure ? WINHTTP_FLAG_SECURE : 0));
  // Without a request handle the Send stops instead of retrying.
  if (!request) return Fail(::GetLastError(), Outcome::Stop);

  auto* call = new (std::nothrow) AsyncCall();
  // At this point both references still belong to this scope, so both are released before giving
  // up.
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
    // The handle never took its reference, so both references are dropped here.
    call->Release();
    return Fail(error, Outcome::Stop);
  }
  // From here the handle owns one reference (released at its closing notification), this scope the other.
  struct Owner {
    AsyncCall* call;
    ~Owner() { call->Release(); }
  } owner{call};
  // call_ gives Await and ReadBody this attempt's call; Owner keeps it alive until the attempt
  // returns.
  call_ = call;

  // The relaxed certificate flags are set only on secure URLs, and only when any server
  // certificate is accepted.
  if (url_.secure && AcceptsAnyServerCertificate()) {
    DWORD flags = kIgnoredCertificateErrors;
    ::WinHttpSetOption(request.Get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
  }
  // A failure to add the caller's extra headers is recorded in lastError_, but the attempt goes
  // on.
  if (!r_.extraHeaders_.empty() &&
      !::WinHttpAddRequestHeaders(request.Get(), r_.extraHeaders_.c_str(), static_cast<DWORD>(-1L),
                                  WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
    r_.lastError_ = ::GetLastError();
  }
  // resumeFrom is 0 for memory requests and for parts without a validator. For example, a
  // 10000-byte part with an ETag sends "Range: bytes=10000-" plus If-Range.
  const uint64_t resumeFrom = file_ != nullptr ? file_->PartSize() : 0;
  if (resumeFrom > 0) {
    // If-Range: a server whose file changed since the part was written sends all of the new one (200).
    std::wstring range = RangeHeaderFrom(resumeFrom) + IfRangeHeader(file_->Validator());
    if (!::WinHttpAddRequestHeaders(request.Get(), range.c_str(), static_cast<DWORD>(-1L),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return Fail(::GetLastError(), Outcome::Retry);
    }
  }
  // The body is held by the call, which the handle's reference keeps alive past this scope, so the
  // data given to the asynchronous send stays valid.
  call->Body() = r_.body_;

  // A cancel during the send stops. Other errors retry, except that the first failure without a
  // proxy switches to the Internet Explorer proxy.
  if (DWORD error = SendAndWait(request.Get())) {
    if (error == kHttpErrorCancelled) return Fail(error, Outcome::Stop);
    r_.lastError_ = error;
    if (!r_.proxyServer_.empty()) return Outcome::Retry;
    return TakeInternetExplorerProxy();
  }

  if (!::WinHttpReceiveResponse(request.Get(), nullptr)) return Fail(::GetLastError(), Outcome::Retry);
  // A cancel while waiting for the headers stops; any other error retries.
  if (DWORD e = Await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, nullptr)) return Fail(e, RetryUnlessCancelled(e));

  r_.responseHeaders_ = QueryText(request.Get(), WINHTTP_QUERY_RAW_HEADERS_CRLF);
  // A charset named in the headers replaces the current one; otherwise the earlier charset stays.
  if (std::wstring charset = ExtractCharset(r_.responseHeaders_); !charset.empty()) r_.charset_ = std::move(charset);
  const std::optional<uint64_t> length = ParseContentLength(r_.responseHeaders_);
  r_.statusText_ = QueryText(request.Get(), WINHTTP_QUERY_STATUS_CODE);
  const int32_t status = ParseStatusCode(r_.statusText_);

  // base is the body's starting offset in the file: resumeFrom for an append, otherwise 0.
  uint64_t base = 0;
  if (file_ != nullptr) {
    ResumeDecision decision = DecideResume(resumeFrom, status, r_.responseHeaders_, length,
                                           resumeFrom > 0 ? std::wstring_view(file_->Validator()) : std::wstring_view());
    if (decision.action == ResumeAction::DropPartAndRetry) {
      // Not the network's fault: asking again for the whole resource does not use up an attempt.
      file_->DropPart();
      return Fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE, Outcome::RetryAtOnce);
    }
    if (DWORD e = file_->Open(decision.action, r_.responseHeaders_)) return Fail(e, Outcome::Stop);
    if (decision.action == ResumeAction::Append) {
      base = resumeFrom;
      // The total is the Content-Range total when given, else the part plus this response's
      // length, else 0 for unknown. For example, a 10000-byte part plus a 5000-byte body with a
      // "*" total gives 15000.
      r_.contentLength_ = decision.total != 0 ? decision.total : (length ? resumeFrom + *length : 0);
    } else {
      r_.contentLength_ = decision.total;
    }
  } else {
    r_.contentLength_ = length.value_or(0);
  }

  // ReadBody reports progress against contentLength_, so contentLength_ must be set before this
  // call.
  Outcome outcome = ReadBody(request.Get(), base, length);
  if (outcome != Outcome::Completed) {
    // Abandon keeps a part for resuming and deletes only a half-written target.
    if (file_ != nullptr) file_->Abandon();
    return outcome;
  }

  const TruncatedHtmlScanner& scanner = file_ != nullptr ? file_->Scanner() : scanner_;
  // Only GET responses are checked for a cut-off page. The file's scanner also covers resumed
  // bytes, while the memory scanner covers only this body.
  if (verb_ == L"GET" && scanner.LooksTruncated()) {
    if (file_ != nullptr) file_->Discard();
    return Fail(kHttpErrorIncompleteHtml, Outcome::Retry);
  }
  if (file_ != nullptr) {
    if (DWORD e = file_->Commit(r_.bodyLength_)) return Fail(e, Outcome::Stop);
    // resumedFrom_ tells the caller how many bytes came from an earlier part.
    r_.resumedFrom_ = base;
  }
  return Outcome::Completed;
}

DWORD HttpExchange::Await(DWORD expected, DWORD* bytes) {
  // Without a cancel event, only the completion event is waited on.
  HANDLE handles[2] = {call_->Done(), cancel_.Event()};
  DWORD count = handles[1] != nullptr ? 2 : 1;
  DWORD wait = ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  if (wait == WAIT_OBJECT_0 + 1) return kHttpErrorCancelled;
  if (wait != WAIT_OBJECT_0) return ::GetLastError();
  // A request error carries its own code; any other unexpected notification counts as an internal
  // error.
  if (call_->Status() == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) return call_->Error();
  if (call_->Status() != expected) return ERROR_WINHTTP_INTERNAL_ERROR;
  if (bytes != nullptr) *bytes = call_->Bytes();
  return 0;
}

DWORD HttpExchange::SendAndWait(HINTERNET request) {
  const DWORD length = static_cast<DWORD>(call_->Body().size());
  // An empty body is sent as WINHTTP_NO_REQUEST_DATA. The total length equals this block's length,
  // so the whole body goes with the send.
  void* data = length != 0 ? call_->Body().data() : WINHTTP_NO_REQUEST_DATA;
  if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length, 0)) {
    return ::GetLastError();
  }
  return Await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, nullptr);
}

std::wstring HttpExchange::QueryText(HINTERNET request, DWORD what) {
  // The sizing query with no buffer fails with ERROR_INSUFFICIENT_BUFFER and sets size in bytes;
  // any other result is treated as an absent header.
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // On success size is the text's length in bytes without the terminator, so the resize drops the
  // spare characters.
  text.resize(size / sizeof(wchar_t));
  return text;
}

HttpExchange::Outcome HttpExchange::ReadBody(HINTERNET request, uint64_t base, std::optional<uint64_t> announced) {
  r_.responseBytes_.clear();
  scanner_.Reset();
  std::string head;
  uint64_t received = 0;
  BodyPump& pump = call_->Pump();
  if (DWORD e = pump.Prepare()) return Fail(e, Outcome::Stop);
  // However this ends, nothing more is asked of the request before its handle closes.
  struct Stopper {
    BodyPump& pump;
    ~Stopper() { pump.Stop(); }
  } stopper{pump};
  // Progress starts from base, so a resumed download reports 40% at once for 4000 of 10000 bytes.
  r_.bodyLength_ = base;
  r_.ReportProgress(base);
  pump.Start(request);
  for (;;) {
    // WaitReady returns every kCancelPollMs, so even a stalled body checks for a cancel.
    if (cancel_.Requested()) {
      // What arrived before the cancel goes to the file all the same: a later run resumes from it.
      pump.Stop();
      // Once stopped, blocks already delivered are drained without waiting; a failing write ends
      // the drain.
      for (BodyPump::Ready rest = pump.WaitReady(0); rest.data != nullptr; rest = pump.WaitReady(0)) {
        if (Consume(rest.data, rest.size, base, head) != 0) break;
        pump.Release();
        received += rest.size;
      }
      r_.bodyLength_ = base + received;
      return Fail(kHttpErrorCancelled, Outcome::Stop);
    }
    const BodyPump::Ready ready = pump.WaitReady(kCancelPollMs);
    if (ready.data != nullptr) {
      if (DWORD e = Consume(ready.data, ready.size, base, head)) return Fail(e, Outcome::Stop);
      pump.Release();
      received += ready.size;
      r_.bodyLength_ = base + received;
      r_.ReportProgress(base + received);
      continue;
    }
    if (ready.state == BodyPump::State::Ended) break;
    if (ready.state == BodyPump::State::Failed) {
      // A failure to issue a read retries; other failures retry unless they are a cancel.
      return Fail(ready.error, ready.issueFailed ? Outcome::Retry : RetryUnlessCancelled(ready.error));
    }
  }
  r_.bodyLength_ = base + received;
  r_.ReportProgress(base + received);
  // Only this response's bytes are compared, because a 206 response announces just its own range.
  // A short or overlong body is retried.
  if (announced && received != *announced) return Fail(ERROR_WINHTTP_CONNECTION_ERROR, Outcome::Retry);
  // A file download decodes only the head it kept, and keeps one only when the response starts the
  // file; a memory response decodes its whole body.
  r_.responseText_ = DecodeBody(file_ != nullptr ? head : r_.responseBytes_, r_.charset_, DecodeCodePage);
  return Outcome::Completed;
}

// One block of the body into the file or memory; the system error or 0.
DWORD HttpExchange::Consume(const char* data, DWORD size, uint64_t base, std::string& head) {
  if (file_ != nullptr) {
    if (DWORD e = file_->Write(data, size)) return e;
    // Only a response starting at offset 0 fills head. For example, blocks of 3000 and 2000 bytes
    // fill it to 4096, taking 1096 bytes of the second block.
    if (base == 0 && head.size() < kFileTextHead) head.append(data, std::min<size_t>(size, kFileTextHead - head.size()));
    return 0;
  }
  // The cap is checked before appending, so an in-memory body never exceeds 64 MiB.
  if (r_.responseBytes_.size() + size > kMaxTextBody) return ERROR_NOT_ENOUGH_MEMORY;
  r_.responseBytes_.append(data, size);
  scanner_.Feed(std::string_view(data, size));
  return 0;
}
