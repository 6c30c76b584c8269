/*
 * Implements the two common GET helpers on top of HttpRequest and keeps the process-wide
 * certificate setting. Each helper builds one request, attaches the caller's cancellation, calls
 * Send once with GET and copies the status, the body or file outcome and the last error into an
 * HttpResult.
 */
#include "net/http_client.h"

#include <atomic>

#include "net/http_text.h"
#include "util/text_convert.h"

namespace {
std::atomic<bool> g_acceptAnyCertificate{false};
}

void AcceptAnyServerCertificate(bool accept) { g_acceptAnyCertificate = accept; }

bool AcceptsAnyServerCertificate() { return g_acceptAnyCertificate; }

HttpResult HttpGetText(const std::string& url, const std::wstring& charset,
                       std::shared_ptr<HttpCancellation> cancellation) {
  HttpResult result;
  HttpRequest request(Utf8ToWide(url));
  request.SetCharset(charset);
  request.SetCancellation(std::move(cancellation));
  result.ok = request.Send(L"GET");
  if (result.ok) {
    // The status is parsed only after a successful Send; otherwise it stays 0.
    result.status = ParseStatusCode(request.StatusText());
    result.body = WideToUtf8(request.ResponseText());
  }
  // Copied even on success, because a Send that succeeded on a later attempt keeps the error of
  // the earlier one.
  result.error = request.LastError();
  return result;
}

HttpResult HttpGetFile(const std::wstring& url, const std::wstring& localFile, ProgressCallback progress,
                       std::shared_ptr<HttpCancellation> cancellation) {
  HttpResult result;
  HttpRequest request(url, std::move(progress));
  request.SetResponseFile(localFile);
  request.SetCancellation(std::move(cancellation));
  if (request.Send(L"GET")) {
    result.status = ParseStatusCode(request.StatusText());
    // An empty body leaves no file behind, and is no download.
    result.ok = request.BodyLength() > 0;
  }
  result.error = request.LastError();
  return result;
}
