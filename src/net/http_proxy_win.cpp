#include "net/http_proxy_win.h"

#include "net/http_async_win.h"
#include "net/http_exchange_win.h"

#include <utility>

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

HttpExchange::Outcome HttpExchange::TakeInternetExplorerProxy() {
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
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP;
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
