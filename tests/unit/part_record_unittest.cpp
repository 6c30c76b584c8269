/*
 * Tests the text form of a partial-download record: four lines, each ending in one LF, in a fixed
 * order (a version line, url, md5, validator). SerializePartRecord writes that form, and
 * ParsePartRecord reads it back and refuses each malformed variant listed here. PartRecordMatches
 * decides whether a stored record still describes the download being asked for.
 */
#include "net/part_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kMd5 = "0123456789abcdef0123456789abcdef";
const std::string kText =
    "orvo-part 1\nurl https://127.0.0.1:8443/pkg/Mercato.exe\nmd5 " + kMd5 + "\nvalidator \"5f3a-1c2b\"\n";

TEST(PartRecordTest, RoundTrip) {
  // The md5 is given partly in capitals, while the expected text and the parsed value hold it all
  // in lower case, so writing lowers its case.
  const PartRecord record{"https://127.0.0.1:8443/pkg/Mercato.exe", "0123456789ABCDEF0123456789abcdef",
                          "\"5f3a-1c2b\""};
  EXPECT_EQ(SerializePartRecord(record), kText);
  const auto parsed = ParsePartRecord(kText);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->url, record.url);
  EXPECT_EQ(parsed->md5, kMd5);
  EXPECT_EQ(parsed->validator, record.validator);

  // An empty md5, a date as validator and a URL holding non-ASCII UTF-8 bytes all survive the
  // round trip. The cast lets the u8 literal serve as a char string whether u8 literals are char
  // or char8_t.
  const PartRecord dated{reinterpret_cast<const char*>(u8"https://h/\u4e2d.exe"), "", "Sun, 13 Dec 2026 04:00:00 GMT"};
  const auto back = ParsePartRecord(SerializePartRecord(dated));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, dated.url);
  EXPECT_EQ(back->md5, "");
  EXPECT_EQ(back->validator, dated.validator);
}

TEST(PartRecordTest, AnythingElseIsNoRecord) {
  const std::string md5Line = "md5 " + kMd5 + "\n";
  // Each entry differs from a valid record in one respect: truncation, trailing text, another
  // version, order, an empty value, a bad md5, CR LF, a tab, a blank line, a missing space, a NUL,
  // or a size past kMaxPartRecordSize. The length 20 keeps the embedded NUL, which would otherwise
  // end the literal.
  const std::vector<std::string> bad = {
      "",
      kText.substr(0, kText.size() - 1),  // cut before the last LF
      kText.substr(0, kText.find("validator")),
      kText + "extra 1\n",
      "orvo-part 2\nurl u\n" + md5Line + "validator \"v\"\n",
      "orvo-part 1\nmd5 " + kMd5 + "\nurl u\nvalidator \"v\"\n",  // out of order
      "orvo-part 1\nurl \n" + md5Line + "validator \"v\"\n",
      "orvo-part 1\nurl u\n" + md5Line + "validator \n",
      "orvo-part 1\nurl u\nmd5 0123\nvalidator \"v\"\n",
      "orvo-part 1\nurl u\nmd5 " + std::string(32, 'g') + "\nvalidator \"v\"\n",
      "orvo-part 1\r\nurl u\r\n" + md5Line + "validator \"v\"\r\n",
      "orvo-part 1\nurl u\tv\n" + md5Line + "validator \"v\"\n",
      "orvo-part 1\nurl u\n" + md5Line + "validator \"v\"\n\n",
      "orvo-part 1\nurlu\n" + md5Line + "validator \"v\"\n",
      std::string("orvo-part 1\nurl u\0v\n", 20) + md5Line + "validator \"v\"\n",
      "orvo-part 1\nurl " + std::string(kMaxPartRecordSize, 'u') + "\n" + md5Line + "validator \"v\"\n",
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParsePartRecord(text)) << text;

  // A record the writer could not read back is refused with an empty string: empty url or
  // validator, a url containing a line break, a malformed md5, or one too long.
  for (const PartRecord& unwritable : {PartRecord{"", kMd5, "\"v\""}, PartRecord{"u", kMd5, ""},
                                       PartRecord{"u\nmd5 x", kMd5, "\"v\""}, PartRecord{"u", "xyz", "\"v\""},
                                       PartRecord{std::string(kMaxPartRecordSize, 'u'), kMd5, "\"v\""}}) {
    EXPECT_EQ(SerializePartRecord(unwritable), "") << unwritable.url;
  }
}

TEST(PartRecordTest, OnlyTheSameDownloadContinuesThePart) {
  const PartRecord record{"https://h/p.exe", kMd5, "\"v\""};
  // The md5 is compared without regard to case. A known md5 on one side and none on the other
  // fails in either direction, and a record without a validator matches nothing.
  EXPECT_TRUE(PartRecordMatches(record, "https://h/p.exe", "0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_FALSE(PartRecordMatches(record, "https://h/p.exe", "1123456789abcdef0123456789abcdef"));  // replaced
  EXPECT_FALSE(PartRecordMatches(record, "https://h/q.exe", kMd5));
  EXPECT_FALSE(PartRecordMatches(record, "https://h/p.exe", ""));
  EXPECT_FALSE(PartRecordMatches(PartRecord{"https://h/p.exe", kMd5, ""}, "https://h/p.exe", kMd5));
  EXPECT_TRUE(PartRecordMatches(PartRecord{"https://h/p.exe", "", "\"v\""}, "https://h/p.exe", ""));
  EXPECT_FALSE(PartRecordMatches(PartRecord{"https://h/p.exe", "", "\"v\""}, "https://h/p.exe", kMd5));
  EXPECT_EQ(PartFilePath(L"C:\\t\\p.exe"), L"C:\\t\\p.exe.part");
  EXPECT_EQ(PartRecordFilePath(L"C:\\t\\p.exe"), L"C:\\t\\p.exe.part.info");
}

}  // namespace
