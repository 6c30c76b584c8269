// What the client decides before it touches the network, and a refused connection.
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <memory>

#include "net/http_client.h"

namespace {

// Each case fails before any connection is made. The client's own codes cover an empty URL and any
// verb other than GET or POST, in any letter case. A URL of another scheme, or one carrying CR/LF,
// gets WinHTTP's invalid-URL code.
TEST(HttpClientTest, RequestsThatCannotStart) {
  struct Case {
    const wchar_t* url;
    const wchar_t* verb;
    uint32_t error;
  };
  const Case cases[] = {
      {L"", L"GET", kHttpErrorNoUrl},
      {L"https://127.0.0.1/", L"PUT", kHttpErrorBadVerb},
      {L"https://127.0.0.1/", L"", kHttpErrorBadVerb},
      {L"ftp://127.0.0.1/", L"get", ERROR_WINHTTP_INVALID_URL},  // the verb passed: letter case does not matter
      {L"https://127.0.0.1/a\r\nX-Injected: 1", L"Post", ERROR_WINHTTP_INVALID_URL},
  };
  for (const Case& c : cases) {
    HttpRequest request(c.url);
    EXPECT_FALSE(request.Send(c.verb)) << c.url << " " << c.verb;
    EXPECT_EQ(request.LastError(), c.error) << c.url << " " << c.verb;
  }
}

TEST(HttpClientTest, RefusedConnectionFailsAfterItsAttempts) {
  // Port 1 on loopback: nothing listens, the refusal is immediate.
  HttpResult result = HttpGetText("https://127.0.0.1:1/x", L"utf-8");
  EXPECT_FALSE(result.ok);
  // Status 0 means no HTTP response arrived at all.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_WINHTTP_CANNOT_CONNECT));
  EXPECT_TRUE(result.body.empty());
}

TEST(HttpClientTest, CancelledHandleStopsLaterRequestsBeforeTheyStart) {
  auto cancellation = std::make_shared<HttpCancellation>();
  cancellation->Cancel();
  // A cancellation signalled before the call makes both GETs return kHttpErrorCancelled without
  // connecting, and the file download never creates its target.
  HttpResult text = HttpGetText("https://127.0.0.1:1/x", L"", cancellation);
  EXPECT_FALSE(text.ok);
  EXPECT_EQ(text.error, kHttpErrorCancelled);
  HttpResult file = HttpGetFile(L"https://127.0.0.1:1/x", L"C:\\never-written.bin", nullptr, cancellation);
  EXPECT_FALSE(file.ok);
  EXPECT_EQ(file.error, kHttpErrorCancelled);
  EXPECT_EQ(::GetFileAttributesW(L"C:\\never-written.bin"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
