// What the HTTP client decides from text: response headers, the body's charset and its decoding to wide
// text, the status line and the truncated-page rule. No platform calls, so it builds natively and is fuzzed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The value of the first header called `name` (letter case ignored, as HTTP names are) in a raw header
// block of CR LF separated lines; the status line is skipped. Surrounding blanks are trimmed.
std::optional<std::wstring> FindHeader(std::wstring_view headers, std::wstring_view name);

// The body length a response announces: its Content-Length in any letter case, in decimal without
// sign. Nothing when the header is missing, malformed, beyond 64 bits, or when the body is chunked
// (the transfer coding, not Content-Length, then frames it).
std::optional<uint64_t> ParseContentLength(std::wstring_view headers);

// The charset parameter of the Content-Type header ("text/html; Charset=\"GBK\"" -> L"GBK").
// Empty when there is none.
std::wstring ExtractCharset(std::wstring_view headers);

// A status code text such as L"200" -> 200; 0 when it is not a number from 100 to 999.
int32_t ParseStatusCode(std::wstring_view text);

// Windows code pages the decoder is asked for.
inline constexpr uint32_t kCodePageAnsi = 0;      // the system's ANSI code page (CP_ACP)
inline constexpr uint32_t kCodePageUtf8 = 65001;  // CP_UTF8

// The Windows code page of a charset name (case and surrounding blanks ignored): UTF-8 and the common
// Chinese, Japanese, Korean, Cyrillic and Western names. kCodePageAnsi for an empty or unknown name.
uint32_t CodePageForCharset(std::wstring_view charset);

// Strict UTF-8 to wide text (UTF-16 where wchar_t has 16 bits): nothing when the bytes are not UTF-8
// (overlong forms, surrogates, values beyond U+10FFFF, cut sequences).
std::optional<std::wstring> DecodeUtf8(std::string_view bytes);

// Converts bytes of a code page other than UTF-8. strict: nothing when a byte sequence is invalid in
// that page (or the page is not available); otherwise invalid bytes become replacement characters.
using CodePageDecoder = std::function<std::optional<std::wstring>(uint32_t codePage, std::string_view bytes, bool strict)>;

// The body as text: bytes up to the first NUL, decoded in the charset's code page; when they are not
// valid there (or the charset is unknown), in the system's ANSI code page.
std::wstring DecodeBody(std::string_view bytes, std::wstring_view charset, const CodePageDecoder& decoder);

// A GET answered with a page cut off before its end: "<html>" is there but "</html>" is not (letter case
// as written, only the text before the first NUL counts). Fed the body in pieces of any size, so a
// file download needs no copy of the body in memory.
class TruncatedHtmlScanner {
 public:
  void Feed(std::string_view bytes);
  bool LooksTruncated() const { return sawOpen_ && !sawClose_; }
  bool Finished() const { return sawNul_ || sawClose_; }  // the rest of the body no longer matters
  void Reset() { *this = TruncatedHtmlScanner(); }

 private:
  bool sawOpen_ = false;
  bool sawClose_ = false;
  bool sawNul_ = false;
  std::string tail_;  // the last bytes of the previous piece, for a tag split between pieces
};
