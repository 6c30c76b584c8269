#include "report/http_post_text.h"

#include <cwchar>

#include "util/text_convert.h"

HttpResult HttpPostText(const std::string& url, const std::string& body, const std::string& contentType,
                        std::shared_ptr<HttpCancellation> cancellation) {
  HttpResult result;
  HttpRequest request(Utf8ToWide(url));
  request.SetCancellation(std::move(cancellation));
  request.SetBody(body);
  std::wstring headers = L"Content-Length: " + std::to_wstring(body.size()) + L"\r\n";
  // "Content-Type:" with no media type is not a valid header; leave it out rather than send it empty.
  if (!contentType.empty()) headers += L"Content-Type: " + Utf8ToWide(contentType) + L"\r\n";
  request.SetExtraHeaders(headers);

  result.ok = request.Send(L"POST");
  if (result.ok) {
    result.status = static_cast<int32_t>(std::wcstol(request.StatusText().c_str(), nullptr, 10));
    result.body = WideToUtf8(request.ResponseText());
  }
  result.error = request.LastError();
  return result;
}
