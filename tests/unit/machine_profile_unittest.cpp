// The identifier's derivation and the profile's reading rules, against a profile held in memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machineid/fingerprints.h"
#include "machineid/machine_profile.h"

namespace KxMacID {
namespace {

const char* const kCpu = "  Test CPU @ 3.00GHz";          // leading spaces belong to the brand
// The fingerprints a profile of this machine holds in config2, config3 and config4, matching
// Facts(true, true) below.
const char* const kFpAdapter = "572e74cdf761d0e4038509919cd8af1a";  // md5("001122334455")
const char* const kFpDisk = "748a328f2645179d36d35e461cfbebca";     // md5("S123ModelXFW1")
const char* const kFpCpu = "d5ab86d4a80219aaf9405ff6598bd8ab";      // md5(kCpu)
// A fingerprint that no fact here produces, so putting it in a slot marks that part of the machine
// as changed.
const char* const kOther = "ffffffffffffffffffffffffffffffff";
// A well-formed identifier unlike every derived one, so a result equal to it proves config1 was
// kept rather than derived again.
const char* const kStored = "0123456789abcdef0123456789abcdef";
const char* const kFromHardware = "251f5c9d1c06da26fb4fb85b7d43165b";     // md5("001122334455S123ModelXFW1")
const char* const kFromAdapterAndCpu = "8ae541ea3a759c7aae02ea8279cca6a4";  // md5("001122334455" + kCpu)
// Equal to kFpAdapter, since both hash the same adapter text.
const char* const kFromAdapter = "572e74cdf761d0e4038509919cd8af1a";        // md5("001122334455")

// Profile store held in a string: nullopt means no file existed, and written records the last text
// given to Rewrite, so its presence tells whether the generator rewrote the profile.
class MemoryProfile : public ProfileStore {
 public:
  // readFails makes ReadAll fail while Existed still reports the content as present.
  explicit MemoryProfile(std::optional<std::string> content, bool readFails = false)
      : content_(std::move(content)), readFails_(readFails) {}
  bool Existed() const override { return content_.has_value(); }
  bool ReadAll(std::string* text) override {
    if (readFails_) return false;
    *text = *content_;
    return true;
  }
  bool Rewrite(const std::string& text) override {
    written = text;
    return true;
  }
  std::optional<std::string> written;

 private:
  std::optional<std::string> content_;
  bool readFails_;
};

// The adapter is always set and gives the text 001122334455 seen in the digest comments above;
// disk and processor brand are added only on request, so a case can drop either source.
HardwareFacts Facts(bool disk, bool cpu) {
  HardwareFacts facts;
  facts.adapter = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  if (disk) facts.disk = DiskIdentity{"S123", "ModelX", "FW1"};
  if (cpu) facts.cpuBrand = kCpu;
  return facts;
}

// Builds the profile with CRLF line ends; config5 defaults to "1", which the cases treat as this
// version, and nullptr leaves config5 out to make an older profile.
std::string Profile(const std::string& c1, const std::string& c2, const std::string& c3, const std::string& c4,
                    const char* c5 = "1") {
  std::string text = "[Profile]\r\nconfig1=" + c1 + "\r\nconfig2=" + c2 + "\r\nconfig3=" + c3 + "\r\nconfig4=" + c4 + "\r\n";
  if (c5 != nullptr) text += std::string("config5=") + c5 + "\r\n";
  return text;
}

std::string Written(const std::string& id, const std::string& c2, const std::string& c3, const std::string& c4) {
  return "[Profile]\r\nconfig1=" + id + "\r\nconfig2=" + c2 + "\r\nconfig3=" + c3 + "\r\nconfig4=" + c4 +
         "\r\nconfig5=1\r\n";
}

// Runs the generator against the given store and returns the identifier as hex text, so results
// compare directly with the constants above.
std::string Generate(const HardwareFacts& facts, ProfileStore* store) {
  uint8_t id[kMachineIdSize];
  GenerateMachineId(facts, store, id);
  return FormatMachineId(id);
}

TEST(MachineProfileTest, ProfileContentsDecideTheIdentifier) {
  const std::string upper = "572E74CDF761D0E4038509919CD8AF1A";
  struct Case {
    const char* name;
    bool disk;
    bool cpu;
    std::optional<std::string> profile;  // nullopt: no file yet
    std::string expectedId;
    // Whether Rewrite must be called; when false, written stays empty.
    bool rewritten;
  };
  // Per these cases, config1 is kept when it is 32 hex digits and at most one of the adapter and
  // disk fingerprints differs while the processor matches; two changed parts, a changed processor,
  // a short or non-hex config1, or a disk present now but absent from the profile derive it again.
  // config1 holding kStored plus "99" is read as its first 32 characters, which equal kStored, so
  // it is kept unwritten.
  const Case cases[] = {
      {"no profile: adapter then serial, model, firmware", true, true, std::nullopt, kFromHardware, true},
      {"profile of this version on the same machine", true, true, Profile(kStored, kFpAdapter, kFpDisk, kFpCpu), kStored, false},
      {"new network card, same disk and processor", true, true, Profile(kStored, kOther, kFpDisk, kFpCpu), kStored, false},
      {"new disk, same network card and processor", true, true, Profile(kStored, kFpAdapter, kOther, kFpCpu), kStored, false},
      {"new network card and new disk", true, true, Profile(kStored, kOther, kOther, kFpCpu), kFromHardware, true},
      {"new processor", true, true, Profile(kStored, kFpAdapter, kFpDisk, kOther), kFromHardware, true},
      {"fingerprints compared ignoring case", true, true, Profile(kStored, upper, kFpDisk, kFpCpu), kStored, false},
      {"config1 of 31 characters", true, true, Profile("0123456789abcdef0123456789abcde", kFpAdapter, kFpDisk, kFpCpu), kFromHardware, true},
      {"config1 longer than 32 characters is read up to 32", true, true,
       Profile(std::string(kStored) + "99", kFpAdapter, kFpDisk, kFpCpu), kStored, false},
      {"config1 that is not hexadecimal", true, true, Profile("0123456789abcdef0123456789abcdeg", kFpAdapter, kFpDisk, kFpCpu), kFromHardware, true},
      {"disk answers now but the profile holds no disk", true, true, Profile(kStored, kFpAdapter, "", kFpCpu), kFromHardware, true},
      {"older profile without a disk: processor brand joins the source", false, true,
       Profile(kStored, kFpAdapter, "", kFpCpu, nullptr), kFromAdapterAndCpu, true},
      {"same, written by this version", false, true, Profile(kStored, kFpAdapter, "", kFpCpu), kStored, false},
      {"older profile without a disk, config1 too short: no legacy derivation", false, true,
       Profile("0123", kFpAdapter, "", kFpCpu, nullptr), kFromAdapter, true},
      {"older profile holding adapter and disk keeps its identifier", false, true,
       Profile(kStored, kFpAdapter, kOther, kFpCpu, nullptr), kStored, false},
      {"config5 of 0 counts as an older profile", false, true, Profile(kStored, kFpAdapter, "", kFpCpu, "0"), kFromAdapterAndCpu, true},
      {"empty file", true, true, std::string(), kFromHardware, true},
      {"no processor brand on either side", true, false, Profile(kStored, kOther, kFpDisk, ""), kStored, false},
  };
  // An older profile, with config5 missing or 0, whose disk fingerprint is empty gives up config1
  // on a machine without a disk: a full config1 yields the digest of adapter and processor brand,
  // a short one the adapter alone. With a disk fingerprint stored, the older profile keeps
  // config1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HardwareFacts facts = Facts(c.disk, c.cpu);
    MemoryProfile profile(c.profile);
    EXPECT_EQ(Generate(facts, &profile), c.expectedId);
    // ASSERT rather than EXPECT, since written is dereferenced below; a failure ends the whole
    // test.
    ASSERT_EQ(profile.written.has_value(), c.rewritten);
    if (!c.rewritten) continue;
    // A rewrite stores the adapter fingerprint, and the disk and processor fingerprints only when
    // those facts were present, empty otherwise.
    EXPECT_EQ(*profile.written, Written(c.expectedId, kFpAdapter, c.disk ? kFpDisk : "", c.cpu ? kFpCpu : ""));

    // The machine keeps its identifier: the next run accepts what this one wrote.
    MemoryProfile next(*profile.written);
    EXPECT_EQ(Generate(facts, &next), c.expectedId);
    // The written text carries config5=1, so even a case that took the older-profile path comes
    // back as a current profile and is left alone.
    EXPECT_FALSE(next.written.has_value());
  }
}

// A null store shows the generator still runs with no profile to read or rewrite.
TEST(MachineProfileTest, WithoutAdapterDiskOrProfileTheFallbackAddressIsTheSource) {
  HardwareFacts facts;  // the fallback adapter address, no disk, no processor brand
  EXPECT_EQ(Generate(facts, nullptr), "6cbad22cdf655e9d49895421be36e118");  // md5("1a2b3c4d5e6f")
}

// A failed read counts like no profile even though the content would match: the identifier comes
// from hardware and the profile is rewritten.
TEST(MachineProfileTest, UnreadableProfileIsDerivedAnewAndRewritten) {
  MemoryProfile profile(Profile(kStored, kFpAdapter, kFpDisk, kFpCpu), /*readFails=*/true);
  EXPECT_EQ(Generate(Facts(true, true), &profile), kFromHardware);
  EXPECT_TRUE(profile.written.has_value());
}

// Per these cases, only the first [Profile] section is read, names and keys match regardless of
// case and blanks around them are trimmed; values lose one pair of enclosing quotes and end at 32
// characters or at a NUL.
TEST(MachineProfileTest, ParsingFollowsTheProfileApi) {
  const std::string id(kStored);
  struct Case {
    const char* name;
    std::string text;
    std::string config1;
    std::string config2;
    // Read as a leading integer: 0 when absent, negative or not a number, and capped at the
    // largest int when too large.
    int config5;
  };
  // In "key without '='" config1 stays empty although config1=a follows, and in "header without
  // ']'" the Profile section stays open, so config1=a after it is still read. The 24-byte length
  // in "NUL ends a value" keeps the NUL and "cd" inside the text.
  const Case cases[] = {
      {"LF line ends, blanks and letter case", "[ profile ]\n  CONFIG1 =  abc  \nConfig2=\txyz\n", "abc", "xyz", 0},
      {"enclosing quotes dropped", "[Profile]\nconfig1=\"abc\"\nconfig2='x y'\n", "abc", "x y", 0},
      {"unmatched quote kept", "[Profile]\nconfig1=\"abc\n", "\"abc", "", 0},
      {"values cut to 32 characters", "[Profile]\nconfig1=" + id + "tail\n", id, "", 0},
      {"keys outside the section ignored", "config1=a\n[Other]\nconfig1=b\n[Profile]\nconfig2=c\n", "", "c", 0},
      {"first key wins", "[Profile]\nconfig1=a\nconfig1=b\n", "a", "", 0},
      {"only the first Profile section", "[Profile]\nconfig1=a\n[Profile]\nconfig2=b\n", "a", "", 0},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[Profile]\r\nconfig1=a\r\n", "a", "", 0},
      {"NUL ends a value", std::string("[Profile]\nconfig1=ab\0cd\n", 24), "ab", "", 0},
      {"key without '='", "[Profile]\nconfig1\nconfig1=a\n", "", "", 0},
      {"config5 digits", "[Profile]\nconfig5= 12x\n", "", "", 12},
      {"config5 negative", "[Profile]\nconfig5=-3\n", "", "", 0},
      {"config5 not a number", "[Profile]\nconfig5=yes\n", "", "", 0},
      {"config5 huge", "[Profile]\nconfig5=99999999999999999999\n", "", "", 2147483647},
      {"header without ']' ignored", "[Profile]\n[Other\nconfig1=a\n", "a", "", 0},
      {"no section at all", "config1=a\nconfig5=1\n", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileValues values = ParseProfile(c.text);
    EXPECT_EQ(values.config1, c.config1);
    EXPECT_EQ(values.config2, c.config2);
    EXPECT_EQ(values.config5, c.config5);
  }
}

}  // namespace
}  // namespace KxMacID
