/*
 * Tests the text helpers applied to an HTTP reply: header lookup, Content-Length, charset and
 * status parsing, and the charset-to-code-page table. It also covers strict UTF-8 decoding, body
 * decoding with an ANSI fallback, and TruncatedHtmlScanner, which reads a body in arbitrary
 * pieces. DecodeBody takes its system decoding as a CodePageDecoder argument, so FakeDecoder can
 * record each page asked for and whether strict decoding was requested.
 */
#include "net/http_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prefixed to most header blocks, so lookups must skip the status line.
const std::wstring kHead = L"HTTP/1.1 200 OK\r\n";

TEST(HttpTextTest, HeadersAreFoundInAnyLetterCase) {
  // The first X-A wins and values are trimmed; a line starting with whitespace is not read as a
  // header of its own.
  const std::wstring headers = kHead + L"content-type:  text/html \r\nX-A: 1\r\n folded: no\r\nX-A: 2\r\n\r\n";
  EXPECT_EQ(FindHeader(headers, L"Content-Type"), L"text/html");
  EXPECT_EQ(FindHeader(headers, L"x-a"), L"1");
  EXPECT_EQ(FindHeader(headers, L"folded"), std::nullopt);
  // The status line never matches as a header name.
  EXPECT_EQ(FindHeader(headers, L"HTTP/1.1 200 OK\r\n"), std::nullopt);
  EXPECT_EQ(FindHeader(L"X-B: 3\n", L"X-B"), L"3");  // bare LF, no status line
}

TEST(HttpTextTest, ContentLength) {
  struct Case {
    std::wstring headers;
    std::optional<uint64_t> length;
  };
  // Only a plain decimal that fits in 64 bits counts, and the name must match whole. Any length
  // beside chunked transfer encoding is ignored.
  const std::vector<Case> cases = {
      {L"Content-Length: 123\r\n", 123},
      {L"content-length: 5\r\n", 5},  // a server writing the name in lower case still announces a length
      {L"CONTENT-LENGTH:7\r\n", 7},
      {L"Content-Length: 18446744073709551615\r\n", UINT64_MAX},
      {L"Content-Length: 18446744073709551616\r\n", std::nullopt},
      {L"Content-Length: -1\r\n", std::nullopt},
      {L"Content-Length: 12 34\r\n", std::nullopt},
      {L"Content-Length: \r\n", std::nullopt},
      {L"Content-Type: text/plain\r\n", std::nullopt},
      {L"Transfer-Encoding: chunked\r\nContent-Length: 10\r\n", std::nullopt},
      {L"X-Content-Length: 10\r\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseContentLength(kHead + c.headers + L"\r\n"), c.length) << c.headers;
}

TEST(HttpTextTest, CharsetComesFromTheContentType) {
  // The parameter name matches in any letter case and quotes are stripped; the value stops at a
  // space or the next ';'. An empty value, or a charset outside Content-Type, gives "".
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"Content-Type: text/html; charset=utf-8", L"utf-8"},
      {L"Content-Type: text/html;Charset=\"GBK\"", L"GBK"},
      {L"content-type: text/plain; format=flowed; CHARSET=iso-8859-1", L"iso-8859-1"},
      {L"Content-Type: text/plain; charset=Shift_JIS ; x=1", L"Shift_JIS"},
      {L"Content-Type: text/plain", L""},
      {L"Content-Type: text/plain; charset=", L""},
      {L"X-Note: charset=gbk", L""},
  };
  for (const auto& [header, charset] : cases) EXPECT_EQ(ExtractCharset(kHead + header + L"\r\n\r\n"), charset) << header;
}

TEST(HttpTextTest, StatusCode) {
  const std::vector<std::pair<std::wstring, int32_t>> cases = {
      {L"200", 200}, {L" 404 ", 404}, {L"599", 599}, {L"20", 0}, {L"2000", 0}, {L"099", 0}, {L"abc", 0}, {L"", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ParseStatusCode(text), code) << text;
}

TEST(HttpTextTest, CodePages) {
  // Names match in any letter case after trimming, and gbk and GB2312 share page 936. Unknown
  // names and utf-16 fall back to kCodePageAnsi.
  const std::vector<std::pair<std::wstring, uint32_t>> cases = {
      {L"UTF-8", kCodePageUtf8}, {L"utf8", kCodePageUtf8}, {L" gbk ", 936u},     {L"GB2312", 936u},
      {L"Shift_JIS", 932u},      {L"big5", 950u},          {L"euc-kr", 949u},    {L"windows-1251", 1251u},
      {L"utf-16", kCodePageAnsi}, {L"nonsense", kCodePageAnsi}, {L"", kCodePageAnsi}};
  for (const auto& [name, page] : cases) EXPECT_EQ(CodePageForCharset(name), page) << name;
}

// Builds the expected wide string from code points; where wchar_t is 16 bits, points above U+FFFF
// become a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF =
// 0x200 gives 0xDE00.
std::wstring Wide(std::u32string_view text) {
  std::wstring out;
  for (char32_t c : text) {
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

TEST(HttpTextTest, StrictUtf8) {
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z"), Wide(U"a\u00E9\u4E2D\U0001F600z"));
  EXPECT_EQ(DecodeUtf8(""), L"");
  // Each of these byte strings is rejected as a whole; nothing in it is replaced or skipped.
  for (const char* bad : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8", "\x80", "\xFF",
                          "ab\xC3", "\xC3(", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_EQ(DecodeUtf8(bad), std::nullopt) << bad;
  }
}

// A stand-in for the system's code pages: records what it was asked, answers per page.
struct FakeDecoder {
  std::vector<std::pair<uint32_t, bool>> calls;
  CodePageDecoder Get() {
    // The lambda captures this, so it must not outlive the FakeDecoder. A '!' makes page 936 fail;
    // every other call echoes the bytes after a page prefix.
    return [this](uint32_t page, std::string_view bytes, bool strict) -> std::optional<std::wstring> {
      calls.emplace_back(page, strict);
      if (page == 936 && bytes.find('!') != std::string_view::npos) return std::nullopt;  // "invalid" GBK
      std::wstring text = page == 936 ? L"gbk:" : L"ansi:";
      for (unsigned char c : bytes) text.push_back(static_cast<wchar_t>(c));
      return text;
    };
  }
};

TEST(HttpTextTest, BodyDecodingFallsBackToTheAnsiCodePage) {
  struct Case {
    std::string bytes;
    std::wstring charset;
    std::wstring text;
    std::vector<std::pair<uint32_t, bool>> calls;
  };
  // DecodeBody decodes UTF-8 itself, without calling the decoder. Another known page is tried
  // strictly; a failure or an unknown charset falls back to the ANSI page, decoded leniently. Text
  // stops at the first NUL, and an empty body calls nothing.
  const std::vector<Case> cases = {
      {"caf\xC3\xA9", L"utf-8", L"caf\u00E9", {}},
      {"caf\xC3\xA9", L"UTF-8", L"caf\u00E9", {}},
      {"caf\xE9", L"utf-8", L"ansi:caf\xE9", {{kCodePageAnsi, false}}},  // not UTF-8 after all
      {"abc", L"gbk", L"gbk:abc", {{936, true}}},
      {"ab!", L"gbk", L"ansi:ab!", {{936, true}, {kCodePageAnsi, false}}},
      {"abc", L"", L"ansi:abc", {{kCodePageAnsi, false}}},
      {"abc", L"x-unknown", L"ansi:abc", {{kCodePageAnsi, false}}},
      {std::string("ab\0cd", 5), L"utf-8", L"ab", {}},  // the text ends at the first NUL
      {std::string("\0cd", 3), L"utf-8", L"", {}},
      {"", L"gbk", L"", {}},
  };
  for (const Case& c : cases) {
    FakeDecoder fake;
    EXPECT_EQ(DecodeBody(c.bytes, c.charset, fake.Get()), c.text) << c.bytes;
    EXPECT_EQ(fake.calls, c.calls) << c.bytes;
  }
}

TEST(HttpTextTest, TruncatedHtmlIsFoundWhateverThePieces) {
  // LooksTruncated is true only when <html> was seen and </html> was not, in either order. Tags
  // match only in lower case, and nothing after a NUL byte counts.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"<html><body>whole</body></html>", false},
      {"<html><body>cut off", true},
      {"</html> then <html>", false},  // both are there
      {"plain text", false},
      {"<HTML><BODY>cut off", false},  // the tags count as written
      {std::string("bin\0<html>", 10), false},
      {std::string("<html>...\0</html>", 17), true},
      {"", false},
  };
  for (const auto& [body, truncated] : cases) {
    TruncatedHtmlScanner whole;
    whole.Feed(body);
    EXPECT_EQ(whole.LooksTruncated(), truncated) << body;
    // Every split point, both ends included, checks that a tag cut across two Feed calls is still
    // found.
    for (size_t split = 0; split <= body.size(); ++split) {
      TruncatedHtmlScanner two;
      two.Feed(std::string_view(body).substr(0, split));
      two.Feed(std::string_view(body).substr(split));
      EXPECT_EQ(two.LooksTruncated(), truncated) << body << " split at " << split;
    }
    TruncatedHtmlScanner bytewise;
    // Feeding one byte at a time means no tag ever arrives whole in a single piece.
    for (char c : body) bytewise.Feed(std::string_view(&c, 1));
    EXPECT_EQ(bytewise.LooksTruncated(), truncated) << body << " byte by byte";
  }
}

// Finished reports that more input cannot change the answer: after both tags, or after a NUL, past
// which even a new opening tag leaves the body not truncated.
TEST(HttpTextTest, ScannerStopsLookingOnceTheAnswerIsSettled) {
  TruncatedHtmlScanner scanner;
  scanner.Feed("<html>");
  EXPECT_FALSE(scanner.Finished());
  scanner.Feed("</html>");
  EXPECT_TRUE(scanner.Finished());
  TruncatedHtmlScanner binary;
  binary.Feed(std::string("MZ\0\0", 4));
  EXPECT_TRUE(binary.Finished());
  binary.Feed("<html>");
  EXPECT_FALSE(binary.LooksTruncated());
}

}  // namespace
