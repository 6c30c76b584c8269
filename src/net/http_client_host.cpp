// Native builds have no WinHTTP: a request fails as "not supported".
#include "net/http_client.h"

HttpRequest::~HttpRequest() = default;

bool HttpRequest::Send(const std::wstring&) {
  constexpr uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
  lastError_ = url_.empty() ? kHttpErrorNoUrl : kNotSupported;
  return false;
}
