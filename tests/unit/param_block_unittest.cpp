/*
 * Checks the reader of parameter blocks appended to a file: each block is JSON text padded with
 * NULs and followed by a trailer of kTrailerSize bytes holding the data length and a digest text
 * of the data. ReadBlockChain walks backward from the file's end, reading a trailer, then the data
 * before it, checking the digest and parsing the JSON, and continues with the trailer just before
 * that data. Each outcome goes to a ChainObserver, and the blocks found come back in file order,
 * oldest first.
 */
#include "config/param_block.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using param_block::FoundBlock;

// The file as a string; offsets outside it fail like a read past the end.
class MemorySource : public param_block::BlockSource {
 public:
  // A nonzero failWith makes every read fail with that code.
  explicit MemorySource(std::string bytes, uint32_t failWith = 0) : bytes_(std::move(bytes)), failWith_(failWith) {}
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
    if (failWith_ != 0) return failWith_;
    // Comparing what remains after offset with length, rather than adding the two, keeps a huge
    // offset from wrapping; kErrorHandleEof is the code the expected "131" events carry.
    if (offset > bytes_.size() || bytes_.size() - offset < length) return param_block::kErrorHandleEof;
    bytes_.copy(static_cast<char*>(buffer), length, offset);
    return 0;
  }

 private:
  std::string bytes_;
  uint32_t failWith_;
};

// Records each observer call in order, plus both digests of a mismatch, so a test can compare the
// whole sequence.
class EventLog : public param_block::ChainObserver {
 public:
  std::vector<std::string> events;
  std::string mismatch;
  void HeaderReadFailed(uint32_t code) override { events.push_back("header-failed " + std::to_string(code)); }
  void ChainEnded() override { events.push_back("end"); }
  void DataReadFailed(uint32_t code) override { events.push_back("data-failed " + std::to_string(code)); }
  void DigestMismatch(const std::string& trailer, const std::string& computed) override {
    events.push_back("mismatch");
    mismatch = trailer + " " + computed;
  }
  void ParseFailed(const void*, const char*) override { events.push_back("parse-failed"); }
  void BlockFound(const void*) override { events.push_back("found"); }
};

std::string TrailerFor(const std::string& data) {
  const auto trailer = param_block::EncodeTrailer(data);
  return std::string(trailer.begin(), trailer.end());
}

// A stamped block: JSON text, NUL padding, trailer.
std::string Block(const std::string& json) {
  const std::string data = param_block::PadJsonText(json);
  return data + TrailerFor(data);
}

// Lower-cases the 32 digest characters, which lie from 34 to 3 bytes before the end, between the
// trailer's six leading bytes and its last two.
std::string LowerCaseDigest(std::string block) {
  for (size_t i = block.size() - 34; i < block.size() - 2; ++i) {
    if (block[i] >= 'A' && block[i] <= 'F') block[i] = static_cast<char>(block[i] - 'A' + 'a');
  }
  return block;
}

std::vector<FoundBlock> Walk(const std::string& file, EventLog& log, uint32_t failWith = 0) {
  MemorySource source(file, failWith);
  return param_block::ReadBlockChain(source, file.size(), log);
}

// Sixty-four bytes ahead of the blocks, so a walk past the first block reads a trailer that is not
// one and ends normally.
const std::string kCode(64, 'x');  // stands for the program and its certificate

TEST(ParamBlockTest, ShippedLayout) {
  // 213 bytes of JSON padded with 3 NULs to 216: data and trailer make the 256 bytes added to the table.
  std::string json = R"({"supplyid":1234,"buildid":56,"pkgName":"com.example.game","sourceid":"ch7","title":"T")";
  // The 11 covers the nine characters ,"area":" and the closing "}, so the filler brings the text
  // to exactly 213.
  json += R"(,"area":")" + std::string(213 - json.size() - 11, 'a') + R"("})";
  ASSERT_EQ(json.size(), 213u);
  const std::string block = Block(json);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block.substr(213, 3), std::string(3, '\0'));
  // Trailer layout: six bytes compared as they stand, the upper-case digest of all 216 data bytes
  // including padding, a NUL, then a byte of 1.
  const std::string trailer = block.substr(216);
  EXPECT_EQ(trailer.substr(0, 6), std::string("\xF4\x0E\xD8\x00\x00\x00", 6));
  std::string upper = param_block::DataDigest(block.data(), 216);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(trailer.substr(6, 32), upper);
  EXPECT_EQ(trailer[38], '\0');
  EXPECT_EQ(trailer[39], '\1');

  EventLog log;
  const auto blocks = Walk(kCode + block, log);
  EXPECT_EQ(log.events, (std::vector<std::string>{"found", "end"}));
  ASSERT_EQ(blocks.size(), 1u);
  // The offset is where the data starts, and the length excludes the trailer.
  EXPECT_EQ(blocks[0].offset, kCode.size());
  EXPECT_EQ(blocks[0].length, 216u);
  EXPECT_EQ(blocks[0].json, json);
  EXPECT_EQ(blocks[0].value["supplyid"], 1234);
}

TEST(ParamBlockTest, ChainsEndWhereTheyShould) {
  const std::string good = Block(R"({"supplyid":1})");
  std::string badPadding = good;
  badPadding[15] = 'x';  // the first NUL after the JSON text
  std::string noTerminator = good;
  noTerminator[noTerminator.size() - 2] = 'Z';  // digest text not ended by its NUL
  const std::string noNulData = R"({"supplyid":5})";
  const std::string hugeLength = std::string("\xF4\x0E\xFF\xFF\xFF\x7F", 6) + std::string(34, '\0');
  const std::string zeroLength = std::string("\xF4\x0E\x00\x00\x00\x00", 6) + std::string(34, '\0');
  // Five bytes of unfinished JSON padded to eight, the size PadJsonText gives for five.
  const std::string broken = std::string("{\"a\":") + '\0' + std::string(2, '\0');

  // Per these cases a digest mismatch, a parse failure or a failed read ends the walk without
  // "end" but keeps blocks already found; the good block after broken text is found first because
  // the walk starts at the end. Digest case and the NUL after the digest text are not checked,
  // while the padding is covered by the digest.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> events;
    size_t blocks;
  } cases[] = {
      {"no block", kCode, {"end"}, 0},
      {"lower-case digest", kCode + LowerCaseDigest(good), {"found", "end"}, 1},
      {"digest text without terminator", kCode + noTerminator, {"found", "end"}, 1},
      {"changed padding byte", kCode + badPadding, {"mismatch"}, 0},
      {"two blocks", kCode + good + Block(R"({"supplyid":2})"), {"found", "found", "end"}, 2},
      {"data without NUL is all JSON", kCode + noNulData + TrailerFor(noNulData), {"found", "end"}, 1},
      {"syntax error under a good block", kCode + broken + TrailerFor(broken) + good,
       {"found", "parse-failed"}, 1},
      {"trailing text after the value", kCode + Block(R"({} {})"), {"parse-failed"}, 0},
      {"array parses and is found", kCode + Block("[1,2]"), {"found", "end"}, 1},
      {"zero length", kCode + zeroLength, {"end"}, 0},
      {"length beyond the start of the file", kCode + hugeLength, {"data-failed 131"}, 0},
      {"file shorter than a trailer", "short", {"header-failed 131"}, 0},
      {"block at the very start of the file", good, {"found", "header-failed 131"}, 1},
  };
  for (const Case& c : cases) {
    EventLog log;
    EXPECT_EQ(Walk(c.file, log).size(), c.blocks) << c.name;
    EXPECT_EQ(log.events, c.events) << c.name;
  }
}

// Changing the first data byte leaves the trailer as it was, so the stored and computed digests
// differ and both reach the observer.
TEST(ParamBlockTest, MismatchNamesBothDigests) {
  std::string block = LowerCaseDigest(Block(R"({"supplyid":1})"));
  block[0] = '[';
  EventLog log;
  Walk(kCode + block, log);
  ASSERT_EQ(log.events, (std::vector<std::string>{"mismatch"}));
  const std::string expected = block.substr(block.size() - 34, 32);
  // The data is everything before the 40-byte trailer.
  const std::string computed = param_block::DataDigest(block.data(), block.size() - 40);
  EXPECT_EQ(log.mismatch, expected + " " + computed);
}

TEST(ParamBlockTest, ChainOrderIsOldestFirst) {
  EventLog log;
  const auto blocks = Walk(kCode + Block(R"({"n":1})") + Block(R"({"n":2})") + Block(R"({"n":3})"), log);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].value["n"], 1);
  EXPECT_EQ(blocks[2].value["n"], 3);
  EXPECT_LT(blocks[0].offset, blocks[1].offset);
}

TEST(ParamBlockTest, ReadErrorsEndTheChain) {
  EventLog log;
  // failWith 5 makes the very first read, the last trailer, fail, so nothing is found and no end
  // is reported.
  EXPECT_TRUE(Walk(kCode + Block("{}"), log, 5).empty());
  EXPECT_EQ(log.events, (std::vector<std::string>{"header-failed 5"}));
}

// For lengths 0 to 19, padding adds at least one NUL and brings data plus trailer to a multiple of
// 8, and JsonText gets back exactly the original text by stopping at the first NUL.
TEST(ParamBlockTest, PaddingKeepsTheCertificateTableAligned) {
  for (size_t length = 0; length < 20; ++length) {
    const std::string data = param_block::PadJsonText(std::string(length, 'a'));
    EXPECT_EQ((data.size() + param_block::kTrailerSize) % 8, 0u) << length;
    EXPECT_GT(data.size(), length);
    EXPECT_EQ(param_block::JsonText(reinterpret_cast<const uint8_t*>(data.data()), data.size()).size(), length);
  }
}

}  // namespace
