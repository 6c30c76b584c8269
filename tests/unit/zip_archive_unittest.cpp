/*
 * Tests toolkit::ZipArchive on archives built in memory by BuildZip. Lookups ignore case, accept
 * backslashes and a leading slash, skip folder entries and keep the first of two equal names. The
 * damage tests overwrite single fields at the offsets BuildZip reports. A bad end record or
 * directory must make Open fail. A bad entry must fail only its own Read, with kCorrupt,
 * kUnsupported or kTooLarge, and leave the output empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/zip_archive.h"
#include "unit/support/zip_builder.h"

namespace {

using testing_support::BuildZip;
using testing_support::BuiltZip;
using testing_support::Put16;
using testing_support::Put32;
using toolkit::ZipArchive;
using Status = ZipArchive::ReadStatus;

std::string Bytes(const std::vector<uint8_t>& data) { return std::string(data.begin(), data.end()); }

std::string BinaryPicture() {
  std::string data;
  // 5000 non-text bytes whose values cycle through 0 to 250.
  for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>((i * 7) % 251));
  return data;
}

TEST(SkinZip, ReadsStoredAndDeflatedEntriesByWindowsStylePaths) {
  const std::string layout = "<Window size=\"10,10\"><Label/></Window>";
  // "img/" is a folder entry with no data. "empty.bin" is deflated from zero bytes, so it still
  // carries a short deflate stream.
  const BuiltZip zip = BuildZip({{"layout.xml", layout, false},
                                 {"img/", "", false},
                                 {"img/bkg/default/bkg1.png", BinaryPicture(), true},
                                 {"empty.txt", "", false},
                                 {"empty.bin", "", true}},
                                "a comment");
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(zip.bytes.data(), zip.bytes.size()));

  std::vector<uint8_t> out;
  EXPECT_EQ(archive.Read("layout.xml", &out), Status::kOk);
  EXPECT_EQ(Bytes(out), layout);
  // Backslashes and a different case still find the entry stored as "img/bkg/default/bkg1.png".
  EXPECT_EQ(archive.Read("IMG\\Bkg\\default\\BKG1.PNG", &out), Status::kOk);
  EXPECT_EQ(Bytes(out), BinaryPicture());
  EXPECT_EQ(archive.Read("/img/bkg/default/bkg1.png", &out), Status::kOk);
  EXPECT_EQ(archive.Read("empty.txt", &out), Status::kOk);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(archive.Read("empty.bin", &out), Status::kOk);
  EXPECT_TRUE(out.empty());

  EXPECT_TRUE(archive.Contains("Layout.XML"));
  EXPECT_FALSE(archive.Contains("img/bkg/zh_CN/bkg1.png"));
  EXPECT_FALSE(archive.Contains("img"));  // folders are not entries
  EXPECT_EQ(archive.Read("missing.xml", &out), Status::kNotFound);
  // Names come back in archive order, with the folder entry left out.
  EXPECT_EQ(archive.EntryNames(),
            (std::vector<std::string>{"layout.xml", "img/bkg/default/bkg1.png", "empty.txt", "empty.bin"}));
}

TEST(SkinZip, FirstOfTwoEqualNamesWinsAndCloseForgetsEverything) {
  // "A.TXT" equals "a.txt" when case is ignored, so only the first, stored entry is reachable.
  const BuiltZip zip = BuildZip({{"a.txt", "first", false}, {"A.TXT", "second", true}});
  ZipArchive archive;
  ASSERT_TRUE(archive.Open(zip.bytes.data(), zip.bytes.size()));
  std::vector<uint8_t> out;
  ASSERT_EQ(archive.Read("a.txt", &out), Status::kOk);
  EXPECT_EQ(Bytes(out), "first");
  archive.Close();
  EXPECT_FALSE(archive.IsOpen());
  // After Close every lookup reports kNotFound, as for an archive that was never opened.
  EXPECT_EQ(archive.Read("a.txt", &out), Status::kNotFound);
}

TEST(SkinZip, RefusesArchivesWhoseDirectoryCannotBeTrusted) {
  struct Case {
    const char* what;
    std::function<void(BuiltZip&)> damage;
  };
  // Offsets into the 22-byte end record as BuildZip writes it: +4 is the disk number, +8 and +10
  // the entry counts, +12 the directory size, +16 the directory offset and +20 the comment length.
  const std::vector<Case> cases = {
      {"no end record", [](BuiltZip& z) { Put32(z.bytes, z.endRecordOffset, 0x12345678); }},
      {"directory starts past the end record",
       [](BuiltZip& z) { Put32(z.bytes, z.endRecordOffset + 16, static_cast<uint32_t>(z.endRecordOffset + 1)); }},
      {"directory longer than the file", [](BuiltZip& z) { Put32(z.bytes, z.endRecordOffset + 12, 0x7FFFFFFF); }},
      {"offset plus size wraps around",
       [](BuiltZip& z) {
         // 0xFFFFFFF0 + 0x20 = 0x100000010. Computed in 32 bits this wraps to 0x10, which would
         // look in range.
         Put32(z.bytes, z.endRecordOffset + 16, 0xFFFFFFF0);
         Put32(z.bytes, z.endRecordOffset + 12, 0x20);
       }},
      {"more entries than the directory holds", [](BuiltZip& z) {
         // Only two entries are written, so a count of three runs past the directory's end.
         Put16(z.bytes, z.endRecordOffset + 8, 3);
         Put16(z.bytes, z.endRecordOffset + 10, 3);
       }},
      {"entry name runs past the directory",
       [](BuiltZip& z) { Put16(z.bytes, z.directoryEntryOffsets[1] + 28, 0xFFFF); }},
      {"entry signature wrong", [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0], 0); }},
      {"split archive", [](BuiltZip& z) { Put16(z.bytes, z.endRecordOffset + 4, 1); }},
      {"ZIP64 marker", [](BuiltZip& z) { Put32(z.bytes, z.endRecordOffset + 16, 0xFFFFFFFF); }},
      {"comment longer than the rest of the file", [](BuiltZip& z) { Put16(z.bytes, z.endRecordOffset + 20, 100); }},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh two-entry archive, so its damage is the only one.
    BuiltZip zip = BuildZip({{"one.txt", "1", false}, {"two.txt", "22", true}});
    c.damage(zip);
    ZipArchive archive;
    EXPECT_FALSE(archive.Open(zip.bytes.data(), zip.bytes.size())) << c.what;
    // A failed Open must leave nothing readable.
    EXPECT_FALSE(archive.Contains("one.txt")) << c.what;
  }
  ZipArchive archive;
  EXPECT_FALSE(archive.Open(nullptr, 0));
  // Four bytes, which is shorter than the 22-byte end record.
  const std::string tiny = "PK\x05\x06";
  EXPECT_FALSE(archive.Open(reinterpret_cast<const uint8_t*>(tiny.data()), tiny.size()));
}

TEST(SkinZip, RefusesEntriesWhoseDataCannotBeTrusted) {
  struct Case {
    const char* what;
    bool deflate;
    std::function<void(BuiltZip&)> damage;
    Status expected;
  };
  // Offsets into a directory entry: +8 flags, +10 method, +16 checksum, +20 compressed size, +24
  // uncompressed size and +42 local header offset. In the local header, +26 is the name length.
  const std::vector<Case> cases = {
      {"local header past the directory", false,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 42, static_cast<uint32_t>(z.directoryOffset)); },
       Status::kCorrupt},
      {"local header signature wrong", false, [](BuiltZip& z) { Put32(z.bytes, z.localHeaderOffsets[0], 0); },
       Status::kCorrupt},
      {"local name length runs into the directory", true,
       [](BuiltZip& z) { Put16(z.bytes, z.localHeaderOffsets[0] + 26, 0xFFFF); }, Status::kCorrupt},
      {"compressed size runs into the directory", true,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 20, 0xFFFFFF00); }, Status::kCorrupt},
      {"checksum differs", true, [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 16, 1); },
       Status::kCorrupt},
      {"stored sizes disagree", false,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 24, 4); }, Status::kCorrupt},
      {"deflate data longer than declared", true,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 24, 100); }, Status::kCorrupt},
      {"deflate data shorter than declared", true,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 24, 5000); }, Status::kCorrupt},
      {"deflate data damaged", true,
       [](BuiltZip& z) {
         // The 30 fixed bytes of the local header plus the 10 characters of "victim.txt" reach the
         // first data byte.
         const size_t data = z.localHeaderOffsets[0] + 30 + 10;  // after "victim.txt"
         for (size_t i = data; i < data + 8; ++i) z.bytes[i] = 0xFF;
       },
       Status::kCorrupt},
      {"encrypted", true, [](BuiltZip& z) { Put16(z.bytes, z.directoryEntryOffsets[0] + 8, 1); },
       Status::kUnsupported},
      {"unknown method", true, [](BuiltZip& z) { Put16(z.bytes, z.directoryEntryOffsets[0] + 10, 12); },
       Status::kUnsupported},
      {"claims more than the size limit", true,
       [](BuiltZip& z) { Put32(z.bytes, z.directoryEntryOffsets[0] + 24, ZipArchive::kMaxEntrySize + 1); },
       Status::kTooLarge},
  };
  // The damage cases declare 100 or 5000 as the uncompressed size of these 2000 bytes, and neither
  // matches what inflates.
  const std::string text(2000, 'x');
  for (const Case& c : cases) {
    BuiltZip zip = BuildZip({{"victim.txt", text, c.deflate}, {"other.txt", "fine", true}});
    c.damage(zip);
    ZipArchive archive;
    ASSERT_TRUE(archive.Open(zip.bytes.data(), zip.bytes.size())) << c.what;
    // Pre-filled so the test can see that a failed Read clears the output.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_EQ(archive.Read("victim.txt", &out), c.expected) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    ASSERT_EQ(archive.Read("other.txt", &out), Status::kOk) << c.what;  // one bad entry spoils nothing else
    EXPECT_EQ(Bytes(out), "fine");
  }
}

TEST(SkinZip, EveryTruncationIsRefusedOrReadSafely) {
  const BuiltZip zip = BuildZip({{"a.xml", std::string(300, 'a'), true}, {"b.png", BinaryPicture(), false}}, "note");
  // Tries every prefix from zero bytes up to one byte short of the whole archive.
  for (size_t length = 0; length < zip.bytes.size(); ++length) {
    ZipArchive archive;
    // A prefix that Open refuses needs no further check; one that opens must pass the checks
    // below.
    if (!archive.Open(zip.bytes.data(), length)) continue;
    // Only a cut inside the comment leaves a readable archive.
    EXPECT_GE(length, zip.endRecordOffset + 22) << length;
    // The deflated entry lies wholly before the directory, so any prefix that opens must read it
    // intact.
    std::vector<uint8_t> out;
    EXPECT_EQ(archive.Read("a.xml", &out), Status::kOk) << length;
  }
}

}  // namespace
