#include "net/http_resume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HttpResumeTest, ContentRange) {
  auto range = ParseContentRange(L"bytes 100-199/1000");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 100u);
  EXPECT_EQ(range->last, 199u);
  EXPECT_EQ(range->total, 1000u);
  range = ParseContentRange(L"bytes 0-0/*");
  ASSERT_TRUE(range);
  EXPECT_EQ(range->total, std::nullopt);
  for (const wchar_t* bad : {L"", L"bytes", L"bytes */1000", L"bytes 200-100/1000", L"bytes 0-1000/1000",
                             L"bytes 1-2", L"items 1-2/3", L"bytes 1-2/3x", L"bytes -1-2/3",
                             L"bytes 0-1/99999999999999999999"}) {
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
  }
  EXPECT_EQ(RangeHeaderFrom(1572864), L"Range: bytes=1572864-\r\n");
}

TEST(HttpResumeTest, WhatHappensToThePart) {
  struct Case {
    uint64_t from;
    int32_t status;
    std::wstring headers;
    std::optional<uint64_t> length;
    ResumeAction action;
    uint64_t total;
  };
  using A = ResumeAction;
  const std::vector<Case> cases = {
      {0, 200, L"", 1000, A::StartOver, 1000},
      {0, 200, L"", std::nullopt, A::StartOver, 0},
      {400, 200, L"", 1000, A::StartOver, 1000},  // the server ignored the range: all of it comes again
      {400, 206, L"Content-Range: bytes 400-999/1000\r\n", 600, A::Append, 1000},
      {400, 206, L"content-range: bytes 400-999/*\r\n", 600, A::Append, 0},
      {400, 206, L"Content-Range: bytes 0-999/1000\r\n", 1000, A::DropPartAndRetry, 0},  // not what was asked
      {400, 206, L"Content-Range: bytes 400-999/1000\r\n", 500, A::DropPartAndRetry, 0},  // length disagrees
      {400, 206, L"", 600, A::DropPartAndRetry, 0},
      {0, 206, L"Content-Range: bytes 0-9/1000\r\n", 10, A::DropPartAndRetry, 0},  // a part nobody asked for
      {1000, 416, L"Content-Range: bytes */1000\r\n", 0, A::DropPartAndRetry, 0},
      {0, 404, L"", 120, A::WriteAside, 120},
      {400, 503, L"", 50, A::WriteAside, 50},  // the part waits for a better moment
      {0, 416, L"", 0, A::WriteAside, 0},
  };
  for (const Case& c : cases) {
    std::wstring headers = L"HTTP/1.1 " + std::to_wstring(c.status) + L" X\r\n" + c.headers + L"\r\n";
    ResumeDecision decision = DecideResume(c.from, c.status, headers, c.length);
    EXPECT_EQ(decision.action, c.action) << c.from << " " << c.status << " " << c.headers;
    EXPECT_EQ(decision.total, c.total) << c.from << " " << c.status << " " << c.headers;
  }
}

}  // namespace
