/*
 * Checks GetDataHexMd5 against the RFC 1321 suite and a million-byte input, that incremental Md5
 * Update and Final give the same digest however the input is split, and that HexDigest writes two
 * lower-case digits per byte.
 */
#include "util/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Vector {
  const char* input;
  const wchar_t* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", L"d41d8cd98f00b204e9800998ecf8427e"},
    {"a", L"0cc175b9c0f1b6a831c399e269772661"},
    {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     L"57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, DataDigestsMatchRfc1321) {
  for (const Vector& v : kRfc1321) {
    EXPECT_EQ(GetDataHexMd5(v.input, std::char_traits<char>::length(v.input)), v.digest) << v.input;
  }
}

TEST(Md5Test, MillionLettersSpanManyBlocks) {
  const std::string text(1000000, 'a');
  EXPECT_EQ(GetDataHexMd5(text.data(), text.size()), L"7707d6ae4e027c70eea2a935c2296f21");
}

// Feeding the same bytes in pieces that straddle block and padding boundaries gives the same digest.
TEST(Md5Test, PiecewiseUpdatesMatchOneShot) {
  std::string data(300, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  // Totals sit on MD5's 64-byte block boundaries and on its padding, which needs 9 bytes after the
  // data, so 55 bytes fit in one block while 56 need two.
  for (size_t total : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
    const std::wstring expected = GetDataHexMd5(data.data(), total);
    // First pieces of 0 and 64 test an empty Update and an exact block; the 13-byte pieces that
    // follow never line up with block boundaries.
    for (size_t first : {0u, 1u, 55u, 63u, 64u, 65u}) {
      if (first > total) continue;
      Md5 md5;
      md5.Update(data.data(), first);
      for (size_t at = first; at < total; at += 13) md5.Update(data.data() + at, std::min<size_t>(13, total - at));
      uint8_t digest[16];
      md5.Final(digest);
      EXPECT_EQ(HexDigest(digest), expected) << "total " << total << ", first piece " << first;
    }
  }
}

TEST(Md5Test, HexDigestIsLowerCaseWithLeadingZeros) {
  const uint8_t digest[16] = {0x00, 0x01, 0x0a, 0xff, 0xa0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xfe};
  // 0x00 and 0x01 keep their leading zero as 00 and 01.
  EXPECT_EQ(HexDigest(digest), L"00010affa010" + std::wstring(18, L'0') + L"fe");
}

}  // namespace
