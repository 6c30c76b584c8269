// The address splitter on arbitrary text. Beyond not crashing: an address it takes has a host within
// the length limit, a port, a path starting with "/", no control characters, and put back together it
// splits the same way.
//
// Input: a mode byte, then the text: bytes as they stand (even mode) or UTF-16 units in pairs (odd).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http_url.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::wstring text;
  if ((data[0] & 1) == 0) {
    for (size_t i = 1; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }

  const auto url = SplitHttpUrl(text);
  if (!url) return 0;
  Check(!url->host.empty() && url->host.size() <= kMaxUrlHostLength && url->port != 0);
  Check(!url->pathAndQuery.empty() && url->pathAndQuery[0] == L'/');
  for (wchar_t c : url->pathAndQuery + url->host) Check(c >= 0x20 && c != 0x7F);
  const std::wstring again =
      (url->secure ? L"https://" : L"http://") + url->host + L":" + std::to_wstring(url->port) + url->pathAndQuery;
  const auto second = SplitHttpUrl(again);
  Check(second && second->secure == url->secure && second->host == url->host && second->port == url->port &&
        second->pathAndQuery == url->pathAndQuery);
  return 0;
}
