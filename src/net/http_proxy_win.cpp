/*
 * Opens the asynchronous WinHTTP session, with a named proxy or with the default settings, and
 * implements the exchange's fallback to the current user's Internet Explorer proxy. The fallback
 * finds a proxy either through an automatic configuration script, looked up on a separate
 * synchronous session, or from the fixed setting. It then opens a new session with that proxy and
 * replaces the request's session and proxy fields. Finally it reconnects this exchange, so the
 * following attempts go through the proxy.
 */
#include "net/http_proxy_win.h"

#include "net/http_async_win.h"
#include "net/http_exchange_win.h"

#include <utility>

DWORD OpenSession(const std::wstring& userAgent, const std::wstring& proxy, const std::wstring& bypass,
                  const int32_t (&timeouts)[4], void** session) {
  // The bypass list is passed only with a named proxy; otherwise WinHTTP's default proxy settings
  // apply.
  const bool named = !proxy.empty();
  InternetHandle opened(::WinHttpOpen(
      userAgent.c_str(), named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
      named ? proxy.c_str() : WINHTTP_NO_PROXY_NAME, named && !bypass.empty() ? bypass.c_str() : WINHTTP_NO_PROXY_BYPASS,
      WINHTTP_FLAG_ASYNC));
  if (!opened) return ::GetLastError();
  // Request handles of this session report the kNotifications statuses to OnRequestStatus.
  if (::WinHttpSetStatusCallback(opened.Get(), OnRequestStatus, kNotifications, 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    return ::GetLastError();
  }
  ::WinHttpSetTimeouts(opened.Get(), timeouts[0], timeouts[1], timeouts[2], timeouts[3]);
  *session = opened.Take();
  return 0;
}

HttpExchange::Outcome HttpExchange::TakeInternetExplorerProxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return Fail(::GetLastError(), Outcome::Retry);
  // The texts are the caller's to free.
  const ScopedGlobalMemory<LPWSTR> autoConfigUrl(config.lpszAutoConfigUrl);
  const ScopedGlobalMemory<LPWSTR> configProxy(config.lpszProxy);
  const ScopedGlobalMemory<LPWSTR> configBypass(config.lpszProxyBypass);

  Outcome outcome = Outcome::Retry;
  std::wstring proxy;
  std::wstring bypass;
  // A script takes precedence over a fixed proxy, and only a script's result retries at once.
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
    // A failed script lookup counts as an ordinary failed attempt.
    if (!lookup || !::WinHttpGetProxyForUrl(lookup.Get(), r_.url_.c_str(), &options, &info)) {
      return Fail(::GetLastError(), Outcome::Retry);
    }
    const ScopedGlobalMemory<LPWSTR> infoProxy(info.lpszProxy);
    const ScopedGlobalMemory<LPWSTR> infoBypass(info.lpszProxyBypass);
    if (info.lpszProxy != nullptr) proxy = info.lpszProxy;
    if (info.lpszProxyBypass != nullptr) bypass = info.lpszProxyBypass;
    outcome = Outcome::RetryAtOnce;
  } else if (config.lpszProxy != nullptr) {
    proxy = config.lpszProxy;
    if (config.lpszProxyBypass != nullptr) bypass = config.lpszProxyBypass;
  }
  // When no proxy is found the attempt is an ordinary failure, and the request stays direct.
  if (proxy.empty()) return Outcome::Retry;

  void* session = nullptr;
  // If the new session cannot be opened the Send stops, and the old session is kept.
  if (DWORD error = OpenSession(r_.userAgent_, proxy, bypass, r_.timeouts_, &session)) return Fail(error, Outcome::Stop);
  // The connection belongs to the old session, so it is closed before that session is replaced.
  connection_.Reset();
  CloseSession(r_.session_);
  r_.session_ = session;
  r_.proxyServer_ = std::move(proxy);
  r_.proxyBypass_ = std::move(bypass);
  if (DWORD error = Connect()) return Fail(error, Outcome::Stop);
  return outcome;
}
