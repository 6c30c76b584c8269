/*
 * Tests the helpers for resuming a partial download. ParseContentRange and RangeHeaderFrom handle
 * the byte range, and DecideResume chooses what becomes of the saved part from the reply's status,
 * headers and length. ResumeValidator and IfRangeHeader supply the tag or date that ties a
 * continuation to the same file. DecideResume then checks the continuation against that validator.
 */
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
  // Rejected: a missing range, an unknown range written as *, a first byte after the last, a last
  // byte not below the total, a missing total, another unit, trailing text, a sign, and a total
  // beyond 64 bits.
  for (const wchar_t* bad : {L"", L"bytes", L"bytes */1000", L"bytes 200-100/1000", L"bytes 0-1000/1000",
                             L"bytes 1-2", L"items 1-2/3", L"bytes 1-2/3x", L"bytes -1-2/3",
                             L"bytes 0-1/99999999999999999999"}) {
    EXPECT_FALSE(ParseContentRange(bad)) << bad;
  }
  // The header is open-ended, asking for everything from the offset on.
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
  // A 200 sends the whole file again, and total is its length. A 206 is appended only if its range
  // starts at from and spans exactly length bytes: 400-999 gives 999-400+1 = 600, and total is the
  // size after the slash or 0 for *. A 416 naming the size drops the part; other failures keep it
  // aside, with total set to the body length.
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
    // The parser is given a full header block: a status line, the case's fields and the blank line
    // that ends them.
    std::wstring headers = L"HTTP/1.1 " + std::to_wstring(c.status) + L" X\r\n" + c.headers + L"\r\n";
    ResumeDecision decision = DecideResume(c.from, c.status, headers, c.length);
    EXPECT_EQ(decision.action, c.action) << c.from << " " << c.status << " " << c.headers;
    EXPECT_EQ(decision.total, c.total) << c.from << " " << c.status << " " << c.headers;
  }
}

TEST(HttpResumeTest, ValidatorTheContinuationIsCheckedAgainst) {
  // Each case pairs response fields with the chosen validator. A strong ETag wins over
  // Last-Modified, and an empty result means no continuation can be tied to the file.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"ETag: \"5f3a-1c2b\"\r\nLast-Modified: Sun, 13 Dec 2026 04:00:00 GMT\r\n", L"\"5f3a-1c2b\""},
      {L"etag:   \"x\"  \r\n", L"\"x\""},
      {L"Last-Modified: Sun, 13 Dec 2026 04:00:00 GMT\r\n", L"Sun, 13 Dec 2026 04:00:00 GMT"},
      // A weak tag may not go into If-Range, and having one rules the date out too.
      {L"ETag: W/\"5f3a\"\r\nLast-Modified: Sun, 13 Dec 2026 04:00:00 GMT\r\n", L""},
      {L"ETag: 5f3a\r\n", L""},        // not an entity tag
      {L"ETag: \"a\"b\"\r\n", L""},
      {L"ETag: \"\u00e9\"\r\n", L""},   // only plain ASCII goes back into a header
      {L"Content-Length: 5\r\n", L""},
  };
  for (const auto& [fields, validator] : cases) {
    EXPECT_EQ(ResumeValidator(L"HTTP/1.1 200 OK\r\n" + fields + L"\r\n"), validator) << fields;
  }
  EXPECT_EQ(IfRangeHeader(L"\"x\""), L"If-Range: \"x\"\r\n");
}

TEST(HttpResumeTest, ContinuationOfAnotherFileIsNotAppended) {
  struct Case {
    std::wstring validator;
    std::wstring fields;
    ResumeAction action;
  };
  using A = ResumeAction;
  const std::wstring range = L"Content-Range: bytes 400-999/1000\r\n";
  const std::wstring date = L"Sun, 13 Dec 2026 04:00:00 GMT";
  // A 206 is appended only when its field of the validator's own kind is absent or equal; a field
  // of the other kind is not compared.
  const std::vector<Case> cases = {
      {L"\"a\"", L"ETag: \"a\"\r\n", A::Append},
      {L"\"a\"", L"", A::Append},  // a server may leave the tag out of a 206
      {L"\"a\"", L"ETag: \"b\"\r\n", A::DropPartAndRetry},  // If-Range ignored
      {date, L"Last-Modified: " + date + L"\r\n", A::Append},
      {date, L"Last-Modified: Mon, 14 Dec 2026 04:00:00 GMT\r\n", A::DropPartAndRetry},
      {date, L"ETag: \"b\"\r\n", A::Append},  // the date was the validator; the tag is not compared
  };
  for (const Case& c : cases) {
    const std::wstring headers = L"HTTP/1.1 206 X\r\n" + range + c.fields + L"\r\n";
    EXPECT_EQ(DecideResume(400, 206, headers, 600, c.validator).action, c.action) << c.validator << " " << c.fields;
  }
}

}  // namespace
