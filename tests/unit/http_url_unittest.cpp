/*
 * Checks that SplitHttpUrl breaks a wide-string URL into a secure flag, a host, a port and a path
 * with query. It must also return an empty result for malformed or unsupported input.
 */
#include "net/http_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HttpUrlTest, Splits) {
  struct Case {
    std::wstring url;
    bool secure;
    std::wstring host;
    uint16_t port;
    std::wstring path;
  };
  // The cases show the defaults. The scheme matches in any letter case, and a missing port becomes
  // 443 or 80 by scheme. A missing path becomes "/", and a query with no path gets "/" in front of
  // it. The fragment is dropped, and a bracketed IPv6 host keeps its brackets.
  const std::vector<Case> cases = {
      {L"https://download.example/downloads/xml/compoment.xml", true, L"download.example", 443,
       L"/downloads/xml/compoment.xml"},
      {L"HTTP://Example.com", false, L"Example.com", 80, L"/"},
      {L"http://127.0.0.1:8080?a=1", false, L"127.0.0.1", 8080, L"/?a=1"},
      {L"https://h:1/p?q=1&data={\"a\":1}#frag", true, L"h", 1, L"/p?q=1&data={\"a\":1}"},
      {L"https://[::1]:8443/x", true, L"[::1]", 8443, L"/x"},
      {L"https://h/" + std::wstring(5000, L'a'), true, L"h", 443, L"/" + std::wstring(5000, L'a')},
      {L"https://h:65535/", true, L"h", 65535, L"/"},
  };
  for (const Case& c : cases) {
    auto parts = SplitHttpUrl(c.url);
    ASSERT_TRUE(parts) << c.url;
    EXPECT_EQ(parts->secure, c.secure) << c.url;
    EXPECT_EQ(parts->host, c.host) << c.url;
    EXPECT_EQ(parts->port, c.port) << c.url;
    EXPECT_EQ(parts->pathAndQuery, c.path) << c.url;
  }
}

TEST(HttpUrlTest, Refuses) {
  const std::vector<std::wstring> bad = {
      L"",
      L"ftp://h/x",
      L"https:/h/x",
      L"https://",
      L"https:///path",
      L"https://h:/x",
      L"https://h:0/x",
      L"https://h:65536/x",
      L"https://h:12a/x",
      L"https://user:pw@h/x",
      L"https://h/x\r\nX-Injected: 1",
      L"https://h\t/x",
      L"https://[::1/x",
      L"https://[::1]x/",
      L"https://" + std::wstring(kMaxUrlHostLength + 1, L'h') + L"/",
  };
  for (const std::wstring& url : bad) EXPECT_FALSE(SplitHttpUrl(url)) << url;
  // The host limit is inclusive: exactly kMaxUrlHostLength characters pass, while one more is
  // refused.
  EXPECT_TRUE(SplitHttpUrl(L"https://" + std::wstring(kMaxUrlHostLength, L'h') + L"/"));
}

}  // namespace
