// The session's proxy: direct first, the user's Internet Explorer proxy after a failed send.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Opens a session for the request: direct (with the system's default proxy
// settings) until a failed send made the request take the user's Internet Explorer proxy. The proxy is a
// property of the session, not of each request: request-level proxies are not honoured everywhere
// (Wine ignores them), and every later send of the request goes the same way.
DWORD OpenSession(const std::wstring& userAgent, const std::wstring& proxy, const std::wstring& bypass,
                  const int32_t (&timeouts)[4], void** session);
