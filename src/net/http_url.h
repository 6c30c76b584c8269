// Splitting an absolute http or https address into what a connection and a request need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HttpUrl {
  bool secure = false;       // https
  std::wstring host;         // as written; an IPv6 literal keeps its brackets
  uint16_t port = 0;         // the scheme's default when the address names none
  std::wstring pathAndQuery; // never empty ("/" at least); the fragment is dropped
};

inline constexpr size_t kMaxUrlHostLength = 260;

// Nothing for another scheme, user information, an empty or over-long host, a bad port, or control
// characters anywhere (they could smuggle a header line into the request).
std::optional<HttpUrl> SplitHttpUrl(std::wstring_view url);
