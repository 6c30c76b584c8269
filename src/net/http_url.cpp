/*
 * Splits an absolute http or https address in one pass. The scheme sets secure and the default
 * port; the authority, up to the first '/', '?' or '#', gives the host and an optional port; and
 * the remainder, without its fragment, becomes the request target. Any rejected part returns
 * nothing rather than a partial HttpUrl.
 */
#include "net/http_url.h"

#include <algorithm>

#include "util/ascii_text.h"

namespace {

// Only text is lowered, so prefix must already be in lower case.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool HasControlChar(std::wstring_view text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

std::optional<HttpUrl> SplitHttpUrl(std::wstring_view url) {
  HttpUrl parts;
  if (StartsWithIgnoringCase(url, L"https://")) {
    parts.secure = true;
    url.remove_prefix(8);
  } else if (StartsWithIgnoringCase(url, L"http://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  if (HasControlChar(url)) return std::nullopt;

  // find_first_of gives npos when there is no path, and min turns that into the whole remainder.
  const size_t authorityEnd = std::min(url.find_first_of(L"/?#"), url.size());
  std::wstring_view authority = url.substr(0, authorityEnd);
  std::wstring_view rest = url.substr(authorityEnd);
  if (authority.find(L'@') != std::wstring_view::npos) return std::nullopt;

  std::wstring_view host;
  std::wstring_view port;
  // A bracketed literal may hold colons, so the port is looked for only after the ']'.
  if (!authority.empty() && authority.front() == L'[') {
    size_t close = authority.find(L']');
    if (close == std::wstring_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::wstring_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != L':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    // Without brackets the first colon splits; "h:1:2" leaves port "1:2", which the digit check
    // rejects.
    size_t colon = authority.find(L':');
    host = authority.substr(0, colon);
    if (colon != std::wstring_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
  }
  if (host.empty() || host.size() > kMaxUrlHostLength || host.find_first_of(L" \\") != std::wstring_view::npos) {
    return std::nullopt;
  }

  uint32_t number = parts.secure ? 443 : 80;
  if (!port.empty()) {
    // At most five digits keep the sum far below 32-bit overflow; "65536" is still caught by the
    // range check, and "080" gives 80.
    if (port.size() > 5) return std::nullopt;
    number = 0;
    for (wchar_t c : port) {
      if (c < L'0' || c > L'9') return std::nullopt;
      number = number * 10 + static_cast<uint32_t>(c - L'0');
    }
    if (number == 0 || number > 65535) return std::nullopt;
  }
  parts.host.assign(host);
  parts.port = static_cast<uint16_t>(number);

  rest = rest.substr(0, rest.find(L'#'));
  if (rest.empty() || rest.front() != L'/') parts.pathAndQuery = L"/";
  parts.pathAndQuery.append(rest);
  return parts;
}
