/*
 * Parses the text parts of an HTTP response without platform calls. FindHeader scans a raw header
 * block line by line, and the Content-Length, Transfer-Encoding and Content-Type lookups all go
 * through it. DecodeBody maps a charset name to a code page through CodePageForCharset, then tries
 * DecodeUtf8 or the caller's strict decoder before falling back to the ANSI page.
 * TruncatedHtmlScanner keeps three flags and a short tail across Feed calls, so it can find tags
 * that are split between pieces.
 */
#include "net/http_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "util/ascii_text.h"

namespace {

// These are the characters kept from a charset value; the first other character, such as a closing
// quote or a blank, ends it.
bool IsCharsetChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
         c == L'_' || c == L'.' || c == L':';
}

}  // namespace

std::optional<std::wstring> FindHeader(std::wstring_view headers, std::wstring_view name) {
  bool first = true;
  while (!headers.empty()) {
    size_t end = headers.find(L'\n');
    std::wstring_view line = headers.substr(0, end);
    // A last line with no LF is taken whole and empties the rest, which ends the loop.
    headers = end == std::wstring_view::npos ? std::wstring_view() : headers.substr(end + 1);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    // Only the very first line may be a status line; a later line starting with HTTP/ is read as a
    // header.
    if (first && line.substr(0, 5) == L"HTTP/") {
      first = false;
      continue;
    }
    first = false;
    // A folded continuation line belongs to the header before it; it never names a header itself.
    if (line.empty() || line.front() == L' ' || line.front() == L'\t') continue;
    size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) continue;
    // The first matching line wins, and its value is only what follows the first colon on that
    // line; folded continuation lines are not joined to it.
    if (EqualsIgnoringAsciiCase(line.substr(0, colon), name)) return std::wstring(TrimBlanks(line.substr(colon + 1)));
  }
  return std::nullopt;
}

std::optional<uint64_t> ParseContentLength(std::wstring_view headers) {
  // Any non-empty Transfer-Encoding value, not only chunked, makes the length unknown.
  if (auto coding = FindHeader(headers, L"Transfer-Encoding"); coding && !coding->empty()) return std::nullopt;
  auto value = FindHeader(headers, L"Content-Length");
  if (!value || value->empty()) return std::nullopt;
  uint64_t length = 0;
  for (wchar_t c : *value) {
    if (c < L'0' || c > L'9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - L'0');
    // The check comes before multiplying, because length*10+digit stays within 64 bits exactly
    // when length <= (UINT64_MAX-digit)/10. For 18446744073709551616 the last step has length
    // 1844674407370955161 and digit 6, and the bound is 1844674407370955160, so it fails; the same
    // text ending in 5 passes.
    if (length > (UINT64_MAX - digit) / 10) return std::nullopt;
    length = length * 10 + digit;
  }
  return length;
}

std::wstring ExtractCharset(std::wstring_view headers) {
  auto type = FindHeader(headers, L"Content-Type");
  if (!type) return {};
  std::wstring_view rest = *type;
  // Parameters follow the media type, each after a ';'.
  for (size_t semi = rest.find(L';'); semi != std::wstring_view::npos; semi = rest.find(L';')) {
    rest = rest.substr(semi + 1);
    // rest keeps everything after this ';', so the next iteration's find picks up the following
    // parameter.
    std::wstring_view param = TrimBlanks(rest.substr(0, rest.find(L';')));
    size_t eq = param.find(L'=');
    if (eq == std::wstring_view::npos || !EqualsIgnoringAsciiCase(TrimBlanks(param.substr(0, eq)), L"charset")) continue;
    std::wstring_view value = TrimBlanks(param.substr(eq + 1));
    // Only an opening quote is removed; the closing one stops the scan below, so charset="GBK"
    // gives GBK.
    if (!value.empty() && value.front() == L'"') value.remove_prefix(1);
    size_t length = 0;
    while (length < value.size() && IsCharsetChar(value[length])) ++length;
    // The first charset parameter decides, even when its value is empty.
    return std::wstring(value.substr(0, length));
  }
  return {};
}

int32_t ParseStatusCode(std::wstring_view text) {
  text = TrimBlanks(text);
  // The text must be exactly three characters after trimming, so "2000" and "20" give 0; "099"
  // parses to 99 and is then rejected by the final check.
  if (text.size() != 3) return 0;
  int32_t code = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    code = code * 10 + (c - L'0');
  }
  return code >= 100 ? code : 0;
}

uint32_t CodePageForCharset(std::wstring_view charset) {
  static constexpr std::pair<std::wstring_view, uint32_t> kPages[] = {
      {L"utf-8", kCodePageUtf8},   {L"utf8", kCodePageUtf8},       {L"gbk", 936},
      {L"gb2312", 936},            {L"x-gbk", 936},                {L"cp936", 936},
      {L"gb18030", 54936},         {L"big5", 950},                 {L"big5-hkscs", 950},
      {L"shift_jis", 932},         {L"shift-jis", 932},            {L"sjis", 932},
      {L"windows-31j", 932},       {L"cp932", 932},                {L"euc-jp", 20932},
      {L"euc-kr", 949},            {L"ks_c_5601-1987", 949},       {L"cp949", 949},
      {L"koi8-r", 20866},          {L"koi8-u", 21866},             {L"us-ascii", 20127},
      {L"iso-8859-1", 1252},       {L"latin1", 1252},              {L"iso-8859-2", 28592},
      {L"iso-8859-5", 28595},      {L"iso-8859-7", 28597},         {L"iso-8859-9", 28599},
      {L"iso-8859-15", 28605},     {L"windows-874", 874},          {L"windows-1250", 1250},
      {L"windows-1251", 1251},     {L"windows-1252", 1252},        {L"windows-1253", 1253},
      {L"windows-1254", 1254},     {L"windows-1255", 1255},        {L"windows-1256", 1256},
      {L"windows-1257", 1257},     {L"windows-1258", 1258},
  };
  charset = TrimBlanks(charset);
  // A linear scan in table order: the first name equal ignoring ASCII case gives the page.
  for (const auto& [name, page] : kPages) {
    if (EqualsIgnoringAsciiCase(charset, name)) return page;
  }
  return kCodePageAnsi;
}

std::optional<std::wstring> DecodeUtf8(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = byte(i);
    uint32_t cp;
    size_t extra;
    uint32_t min;
    if (lead < 0x80) {
      text.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F, extra = 1, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07, extra = 3, min = 0x10000;
    } else {
      return std::nullopt;
    }
    // The sequence needs extra+1 bytes from i; with a three-byte lead and only two bytes left, 2
    // <= 2 rejects the cut sequence.
    if (bytes.size() - i <= extra) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms by the minimum for each length (C0 80 decodes to 0, below 0x80),
    // values past U+10FFFF, and encoded surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    if constexpr (sizeof(wchar_t) == 2) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving high
      // 0xD800+0x3D = 0xD83D and low 0xDC00+0x200 = 0xDE00.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        text.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        text.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
      } else {
        text.push_back(static_cast<wchar_t>(cp));
      }
    } else {
      text.push_back(static_cast<wchar_t>(cp));
    }
    i += extra + 1;
  }
  return text;
}

std::wstring DecodeBody(std::string_view bytes, std::wstring_view charset, const CodePageDecoder& decoder) {
  // Cuts the body at the first NUL, so a body starting with NUL decodes to nothing.
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return {};
  const uint32_t page = CodePageForCharset(charset);
  if (page == kCodePageUtf8) {
    // An empty or failed strict decode falls through to the ANSI attempt below, as does a charset
    // that maps to the ANSI page.
    if (auto text = DecodeUtf8(bytes); text && !text->empty()) return std::move(*text);
  } else if (page != kCodePageAnsi) {
    if (auto text = decoder(page, bytes, true); text && !text->empty()) return std::move(*text);
  }
  // The fallback is not strict, so invalid bytes become replacement characters; only a decoder
  // that returns nothing yields an empty result.
  auto text = decoder(kCodePageAnsi, bytes, false);
  return text ? std::move(*text) : std::wstring();
}

void TruncatedHtmlScanner::Feed(std::string_view bytes) {
  static constexpr std::string_view kOpen = "<html>";
  static constexpr std::string_view kClose = "</html>";
  // Once the closing tag or a NUL has been seen, later pieces change nothing.
  if (Finished()) return;
  size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) {
    bytes = bytes.substr(0, nul);
    sawNul_ = true;
  }
  // A tag split between two pieces: search the seam (the previous tail plus this piece's start) too.
  std::string seam = tail_;
  // The seam holds at most six tail bytes plus six new bytes, which is enough for either tag split
  // at any point: a piece ending in "</ht" followed by one starting "ml>" gives a seam containing
  // "</html>".
  seam.append(bytes.substr(0, kClose.size() - 1));
  for (std::string_view text : {std::string_view(seam), bytes}) {
    if (!sawOpen_ && text.find(kOpen) != std::string_view::npos) sawOpen_ = true;
    if (text.find(kClose) != std::string_view::npos) sawClose_ = true;
  }
  // Six bytes is one fewer than the closing tag's length, and a tag split across two pieces has at
  // most six bytes in the earlier one.
  const size_t keep = kClose.size() - 1;
  if (bytes.size() >= keep) {
    tail_.assign(bytes.substr(bytes.size() - keep));
  } else {
    // A piece shorter than six bytes is added to the old tail, which is then cut back to its last
    // six bytes, so a tag spread over several tiny pieces is still found.
    tail_.append(bytes);
    if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
  }
}
