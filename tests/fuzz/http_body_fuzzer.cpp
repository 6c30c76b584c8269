// Body decoding on arbitrary bytes and charset names. Beyond not crashing: text that decodes as UTF-8
// encodes back to the same bytes; the decoded text never runs past the first NUL; the truncated-page
// check gives one answer however the body is cut into pieces.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_text.h"

namespace {

std::string EncodeUtf8(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Latin-1 for the ANSI code page; other pages refuse bytes above 0x7F when strict.
std::optional<std::wstring> FakeCodePage(uint32_t page, std::string_view bytes, bool strict) {
  std::wstring text;
  for (unsigned char c : bytes) {
    if (strict && page != kCodePageAnsi && c >= 0x80) return std::nullopt;
    text.push_back(static_cast<wchar_t>(c));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: length of the charset name that follows; then a split point; the rest is the body.
  size_t nameLength = data[0] % 24;
  if (size < 2 + nameLength) return 0;
  std::wstring charset(data + 2, data + 2 + nameLength);
  std::string_view body(reinterpret_cast<const char*>(data) + 2 + nameLength, size - 2 - nameLength);

  if (auto text = DecodeUtf8(body)) {
    if (EncodeUtf8(*text) != body) std::abort();
  }
  std::wstring decoded = DecodeBody(body, charset, FakeCodePage);
  if (decoded.find(L'\0') != std::wstring::npos) std::abort();
  if (decoded.size() > body.size()) std::abort();
  (void)CodePageForCharset(charset);

  TruncatedHtmlScanner whole;
  whole.Feed(body);
  size_t split = body.empty() ? 0 : data[1] % (body.size() + 1);
  TruncatedHtmlScanner pieces;
  pieces.Feed(body.substr(0, split));
  pieces.Feed(body.substr(split));
  if (whole.LooksTruncated() != pieces.LooksTruncated()) std::abort();
  // The rule as first written: the page text (up to the first NUL) holds "<html>" but not "</html>".
  std::string_view page = body.substr(0, body.find('\0'));
  bool expected = page.find("<html>") != std::string_view::npos && page.find("</html>") == std::string_view::npos;
  if (whole.LooksTruncated() != expected) std::abort();
  return 0;
}
