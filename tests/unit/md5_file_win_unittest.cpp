/*
 * Checks GetFileHexMd5 against known digests and against the in-memory digest, including its
 * failure report when the open fails, then drives the piece loop HexMd5OfPieces with a fake
 * reader. HexMd5OfPieces takes the expected size and a reader callable; on failure it returns
 * empty text and fills DigestFailure with the failed step and a Win32 error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "unit/util_test_support_win.h"
#include "util/md5.h"
#include "util/md5_file_win.h"

namespace {

using util_test::ScratchFolder;
using util_test::WriteWholeFile;

TEST(FileMd5Test, FilesMatchRfc1321AndMemoryDigests) {
  ScratchFolder folder(L"md5");
  struct Case {
    std::string bytes;
    std::wstring digest;
  } cases[] = {
      {"", L"d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(), std::wstring()},  // several pieces: compared with the memory digest below
  };
  // The fourth case spans three full pieces and a partial one, so several pieces must feed one
  // digest; its expected value comes from the memory digest.
  std::string& large = cases[3].bytes;
  large.resize(3 * kMd5PieceSize + 12345);
  // A varying byte pattern, so a piece read twice or skipped changes the digest.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  cases[3].digest = GetDataHexMd5(large.data(), large.size());

  int n = 0;
  for (const Case& c : cases) {
    const std::wstring path = folder / (L"file" + std::to_wstring(n++));
    ASSERT_TRUE(WriteWholeFile(path, c.bytes));
    EXPECT_EQ(GetFileHexMd5(path), c.digest) << c.bytes.size() << " bytes";
  }
}

TEST(FileMd5Test, MissingFileGivesEmptyTextAndNamesTheFailedStep) {
  ScratchFolder folder(L"md5_missing");
  const std::wstring missing = folder / L"no such file.bin";
  DigestFailure failure;
  EXPECT_EQ(GetFileHexMd5(missing, &failure), L"");
  EXPECT_EQ(failure.step, L"open " + missing);
  EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  failure = DigestFailure();
  // Opening a folder as a file fails too; only a nonzero code is required, not a particular one.
  EXPECT_EQ(GetFileHexMd5(folder.Path(), &failure), L"");  // a folder is not a file
  EXPECT_EQ(failure.step, L"open " + folder.Path());
  EXPECT_NE(failure.error, 0u);
}

// A reader over a fixed text that can return short pieces, fail, or run dry early (a file that shrank).
struct FakeReader {
  explicit FakeReader(std::string bytes) : data(std::move(bytes)) {}

  std::string data;
  size_t position = 0;
  DWORD maxPiece = kMd5PieceSize;
  size_t failAt = SIZE_MAX;
  std::vector<DWORD> asked;

  // Records every request size, fails with ERROR_LOCK_VIOLATION once position reaches failAt, and
  // otherwise returns at most maxPiece bytes; at the end of data it succeeds with zero bytes read.
  bool operator()(void* buffer, DWORD wanted, DWORD* read) {
    asked.push_back(wanted);
    if (position >= failAt) {
      ::SetLastError(ERROR_LOCK_VIOLATION);
      return false;
    }
    const size_t n = std::min<size_t>({wanted, maxPiece, data.size() - position});
    memcpy(buffer, data.data() + position, n);
    position += n;
    *read = static_cast<DWORD>(n);
    return true;
  }
};

TEST(FileMd5Test, PieceLoopHandlesShortReadsFailuresAndEarlyEnd) {
  std::string bytes(2 * kMd5PieceSize + 100, 'x');
  const std::wstring expected = GetDataHexMd5(bytes.data(), bytes.size());

  FakeReader shortReads(bytes);
  shortReads.maxPiece = 1000;
  EXPECT_EQ(HexMd5OfPieces(bytes.size(), std::ref(shortReads)), expected);
  // Each short read makes the loop ask again for what is left, never more than one piece at a
  // time.
  for (DWORD wanted : shortReads.asked) EXPECT_LE(wanted, kMd5PieceSize);

  FakeReader whole(bytes);
  EXPECT_EQ(HexMd5OfPieces(bytes.size(), std::ref(whole)), expected);
  // With full reads the loop asks for whole pieces and then exactly the 100 bytes left.
  EXPECT_EQ(whole.asked, (std::vector<DWORD>{kMd5PieceSize, kMd5PieceSize, 100}));

  FakeReader failing(bytes);
  // The second request fails, since the first moved position to kMd5PieceSize.
  failing.failAt = kMd5PieceSize;
  DigestFailure failure;
  EXPECT_EQ(HexMd5OfPieces(bytes.size(), std::ref(failing), &failure), L"");
  EXPECT_EQ(failure.step, L"read file buffer");
  EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));

  // The size was taken when the file was longer: the loop must stop rather than ask forever.
  FakeReader shrunk(bytes.substr(0, kMd5PieceSize + 5));
  EXPECT_EQ(HexMd5OfPieces(bytes.size(), std::ref(shrunk), &failure), L"");
  EXPECT_EQ(failure.error, static_cast<DWORD>(ERROR_HANDLE_EOF));
  // One full piece, then 5 bytes, then a read of zero bytes that ends the loop with
  // ERROR_HANDLE_EOF.
  EXPECT_EQ(shrunk.asked.size(), 3u);
}

}  // namespace
