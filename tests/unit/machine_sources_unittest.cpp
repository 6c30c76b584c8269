// What the identifier's hardware sources make of the answers they get, and the once-only cell.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "machineid/adapter_choice.h"
#include "machineid/cpu_brand.h"
#include "machineid/disk_identity.h"
#include "machineid/identity_cell.h"
#include "machineid/machine_id.h"

namespace KxMacID {
namespace {

// Per these cases, the first adapter with a nonzero address is taken whatever its type and rank; a
// later one replaces it only when its type is 6 or 23 and its rank is strictly better. In the last
// case the all-zero address is skipped, b becomes the first despite type 71 and kRankUnknown, and
// c, type 6 with kRankWireless, outranks it.
TEST(MachineSourcesTest, AdapterChoicePrefersTheFirstThenOnlyBetterEthernetOrPpp) {
  const AdapterAddress a = {1, 0, 0, 0, 0, 1}, b = {2, 0, 0, 0, 0, 2}, c = {3, 0, 0, 0, 0, 3}, zero = {};
  struct Case {
    const char* name;
    std::vector<AdapterCandidate> adapters;
    AdapterAddress expected;
  };
  const Case cases[] = {
      {"none", {}, zero},
      {"first taken whatever its type", {{a, 71, kRankUnknown}, {b, 71, kRankPciWired}}, a},
      {"better Ethernet replaces", {{a, 71, kRankOtherWired}, {b, 6, kRankWireless}, {c, 6, kRankPciWired}}, c},
      {"PPP counts like Ethernet", {{a, 6, kRankUnknown}, {b, 23, kRankWireless}}, b},
      {"equal class does not replace", {{a, 6, kRankWireless}, {b, 6, kRankWireless}}, a},
      {"worse class does not replace", {{a, 6, kRankPciWired}, {b, 6, kRankWireless}}, a},
      {"an adapter without address is passed over", {{zero, 6, kRankPciWired}, {b, 71, kRankUnknown}, {c, 6, kRankWireless}}, c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseAdapterAddress(c.adapters), c.expected);
  }

  // 1 with a PCI device text ranks kRankPciWired and with another text kRankOtherWired; 2 ranks
  // kRankWireless whatever the text; a missing first value, a missing text with 1, or 3 rank
  // kRankUnknown.
  EXPECT_EQ(RankAdapterClass(1u, std::wstring(L"PCI\\VEN_8086")), kRankPciWired);
  EXPECT_EQ(RankAdapterClass(2u, std::nullopt), kRankWireless);
  EXPECT_EQ(RankAdapterClass(1u, std::wstring(L"USB\\VID_0B95")), kRankOtherWired);
  EXPECT_EQ(RankAdapterClass(1u, std::nullopt), kRankUnknown);
  EXPECT_EQ(RankAdapterClass(std::nullopt, std::wstring(L"PCI\\VEN_8086")), kRankUnknown);
  EXPECT_EQ(RankAdapterClass(3u, std::wstring(L"PCI\\VEN_8086")), kRankUnknown);
}

// Text made of whole hex pairs that all decode to printable characters is decoded, a space
// counting as 0, with blanks trimmed; other text is copied. swap then exchanges each pair of
// resulting characters, leaving an odd last one: WD-WCC4E123 becomes DW, W-, CC, E4, 21 and 3,
// giving DWW-CCE4213.
TEST(MachineSourcesTest, DescriptorStringsDecodeHexPairsOrCopyPlainText) {
  struct Case {
    const char* text;
    bool swap;
    const char* expected;
  };
  const Case cases[] = {
      {"2020202057442d57", false, "WD-W"},   // hex pairs, spaces trimmed
      {"2 2 57442D57", false, "WD-W"},       // a space reads as "0", digits in either case
      {"34573132", true, "W421"},           // "4W12" with each pair exchanged
      {"WD-WCC4E123", false, "WD-WCC4E123"}, // not hexadecimal: copied
      {"WD-WCC4E123", true, "DWW-CCE4213"},
      {"0001", false, "0001"},               // a pair gives a control character: copied
      {"123", false, "123"},                 // an incomplete pair: copied
      {"  abc  ", false, "abc"},
      {"AB\x01", false, ""},                 // the copy meets a control character
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeDescriptorString(c.text, c.swap), c.expected);
  }
}

// Stores text the ATA way, two characters per 16-bit word with the first in the high byte, which
// in little-endian layout sits at the odd index; text is space-padded to fill the words.
void PutAtaString(uint8_t* identify, size_t firstWord, size_t words, const std::string& text) {
  std::string padded = text;
  padded.resize(words * 2, ' ');
  for (size_t i = 0; i < words; ++i) {
    identify[(firstWord + i) * 2 + 1] = static_cast<uint8_t>(padded[i * 2]);  // high byte first
    identify[(firstWord + i) * 2] = static_cast<uint8_t>(padded[i * 2 + 1]);
  }
}

TEST(MachineSourcesTest, AtaIdentifyGivesSerialModelAndFirmware) {
  uint8_t identify[kAtaIdentifySize] = {};
  // Serial at words 10 to 19, firmware at 23 to 26 and model at 27 to 46.
  PutAtaString(identify, 10, 10, "  S123");
  PutAtaString(identify, 23, 4, "FW1");
  PutAtaString(identify, 27, 20, "Model X");
  DiskIdentity disk = ParseAtaIdentify(identify, sizeof(identify));
  EXPECT_EQ(disk.serial, "  S123");  // only trailing spaces go
  EXPECT_EQ(disk.firmware, "FW1");
  EXPECT_EQ(disk.model, "Model X");

  // A short answer leaves out what it does not hold.
  disk = ParseAtaIdentify(identify, 60);
  // 60 bytes hold words 0 to 29: serial and firmware whole, but only words 27 to 29 of the model,
  // the six characters "Model ", trimmed to "Model".
  EXPECT_EQ(disk.serial, "  S123");
  EXPECT_EQ(disk.model, "Model");

  // A NUL in the low byte of word 27 ends the model after its first character.
  identify[27 * 2 + 1] = 'M';
  identify[27 * 2] = '\0';
  EXPECT_EQ(ParseAtaIdentify(identify, sizeof(identify)).model, "M");
}

// Builds a descriptor with little-endian 32-bit offsets of the product, revision and serial
// strings at bytes 16, 20 and 24, and the strings copied from stringsAt; a product offset of 0
// gives an empty model.
std::vector<uint8_t> Descriptor(uint32_t productOffset, uint32_t revisionOffset, uint32_t serialOffset,
                                const std::string& strings, size_t stringsAt = 40) {
  std::vector<uint8_t> data(stringsAt + strings.size());
  auto put32 = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put32(16, productOffset);
  put32(20, revisionOffset);
  put32(24, serialOffset);
  std::memcpy(data.data() + stringsAt, strings.data(), strings.size());
  return data;
}

TEST(MachineSourcesTest, StorageDescriptorIsReadWithinTheReturnedBytes) {
  // The strings lie at bytes 40 to 47, 48 to 52 and 53 to 57, matching the offsets below; the
  // model's trailing space is trimmed.
  const std::string strings("ST1000 \0" "CC45\0" "3957\0", 18);  // model, firmware, serial "9W" swapped to "W9"
  DiskIdentity disk;
  std::vector<uint8_t> data = Descriptor(40, 48, 53, strings);
  ASSERT_TRUE(ParseStorageDescriptor(data.data(), data.size(), &disk));
  EXPECT_EQ(disk.model, "ST1000");
  EXPECT_EQ(disk.firmware, "CC45");
  EXPECT_EQ(disk.serial, "W9");

  // An offset past the returned bytes is no string: no serial, so no answer.
  data = Descriptor(40, 48, 5000, strings);
  EXPECT_FALSE(ParseStorageDescriptor(data.data(), data.size(), &disk));
  // A serial that runs to the end of the buffer without a NUL stays inside it.
  data = Descriptor(0, 0, 40, "ABCD");
  ASSERT_TRUE(ParseStorageDescriptor(data.data(), data.size(), &disk));
  EXPECT_EQ(disk.serial, "BADC");
  EXPECT_TRUE(disk.model.empty());
  // The twentieth character may vouch for a serial that starts with a dash.
  data = Descriptor(0, 0, 40, std::string(18, '-') + "X-" + std::string(1, '\0'));
  ASSERT_TRUE(ParseStorageDescriptor(data.data(), data.size(), &disk));
  data = Descriptor(0, 0, 40, std::string("--AB") + std::string(1, '\0'));  // shorter than twenty
  EXPECT_FALSE(ParseStorageDescriptor(data.data(), data.size(), &disk));
  // 20 bytes stop before the serial offset at byte 24, so the header cannot be read.
  EXPECT_FALSE(ParseStorageDescriptor(data.data(), 20, &disk));  // too short for the header
}

// Twelve registers give the 48 bytes of the brand string; it ends at the first NUL, and with none
// all 48 bytes are kept.
TEST(MachineSourcesTest, CpuBrandStopsAtTheFirstNulAndKeepsLeadingSpaces) {
  unsigned int registers[12] = {};
  std::memcpy(registers, "   Brand CPU", 12);
  EXPECT_EQ(BrandFromLeaves(registers), "   Brand CPU");
  std::memset(registers, 'x', sizeof(registers));
  EXPECT_EQ(BrandFromLeaves(registers), std::string(48, 'x'));
}

// Six threads race on one cell; generate sleeps 50 ms so the others arrive while it runs, and the
// atomic counter shows it ran once while every thread got its bytes.
TEST(MachineSourcesTest, IdentityIsComputedOnceForAllCallers) {
  IdentityCell cell = {};
  std::atomic<int> computations{0};
  auto generate = [&](uint8_t* id) {
    ++computations;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (size_t i = 0; i < kMachineIdSize; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
  };
  // Waiters yield between checks; 30 s of patience far exceeds the 50 ms computation, so no waiter
  // takes over.
  const CellWaitPolicy policy{[] { std::this_thread::yield(); }, std::chrono::seconds(30)};

  std::vector<std::string> results(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      uint8_t id[kMachineIdSize] = {};
      TakeIdentity(cell, generate, policy, id);
      results[t] = FormatMachineId(id);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(computations.load(), 1);
  for (const std::string& result : results) EXPECT_EQ(result, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
  EXPECT_EQ(cell.state, static_cast<uint32_t>(kCellDone));
}

TEST(MachineSourcesTest, CellLeftBeingComputedIsTakenOverAfterThePatience) {
  IdentityCell cell = {};
  cell.state = kCellComputing;  // its computer was killed halfway
  int computations = 0;
  auto generate = [&](uint8_t* id) {
    ++computations;
    std::memset(id, 0x5A, kMachineIdSize);
  };
  // With 100 ms of patience the waiter watches the stuck cell until that time has passed, then
  // computes the identity itself and publishes it.
  const CellWaitPolicy policy{[] { std::this_thread::yield(); }, std::chrono::milliseconds(100)};

  const auto start = std::chrono::steady_clock::now();
  uint8_t id[kMachineIdSize] = {};
  TakeIdentity(cell, generate, policy, id);
  // The takeover cannot come before the patience has run out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(FormatMachineId(id), "5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a");
  EXPECT_EQ(cell.state, static_cast<uint32_t>(kCellDone));

  uint8_t again[kMachineIdSize] = {};
  TakeIdentity(cell, generate, policy, again);  // published: copied without computing
  EXPECT_EQ(computations, 1);
  EXPECT_EQ(std::memcmp(id, again, kMachineIdSize), 0);
}

// Runs the real generator on this machine; a second call in the same process returns the same
// text.
TEST(MachineSourcesTest, GeneratorGivesThirtyTwoLowerCaseHexDigitsThatStay) {
  const std::string first = GetMachineIdHex();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(GetMachineIdHex(), first);
}

}  // namespace
}  // namespace KxMacID
