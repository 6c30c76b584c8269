// The machine profile reader on arbitrary file contents. Beyond not crashing, whatever a profile
// holds, the identifier derived from it must be kept by the next run: the profile written back is
// accepted as it stands and gives the same identifier.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "machineid/fingerprints.h"
#include "machineid/machine_profile.h"

namespace {

using namespace KxMacID;

// A profile store held in memory: it reports that the profile existed and always reads back the
// fuzz text. Each rewrite is kept in written and counted, so the test can see whether
// GenerateMachineId wrote back and can feed that text to a second run.
class MemoryProfile : public ProfileStore {
 public:
  explicit MemoryProfile(std::string content) : content_(std::move(content)) {}
  bool Existed() const override { return true; }
  bool ReadAll(std::string* text) override {
    *text = content_;
    return true;
  }
  bool Rewrite(const std::string& text) override {
    written = text;
    rewrites++;
    return true;
  }
  std::string written;
  int rewrites = 0;

 private:
  std::string content_;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// Builds hardware facts from the first byte: its high four bits become the last adapter byte, bit
// 0 adds a disk and bit 1 a CPU brand with leading spaces. For example, 0x23 gives an adapter
// ending in 0x20, with both disk and CPU.
HardwareFacts Machine(uint8_t shape) {
  HardwareFacts facts;
  facts.adapter = {0x00, 0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(shape & 0xF0)};
  if (shape & 1) facts.disk = DiskIdentity{"S123", "ModelX", "FW1"};
  if (shape & 2) facts.cpuBrand = "  Test CPU @ 3.00GHz";
  return facts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const HardwareFacts facts = Machine(data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const ProfileValues values = ParseProfile(text);
  Check(values.config1.size() <= 32 && values.config2.size() <= 32 && values.config3.size() <= 32 &&
        values.config4.size() <= 32 && values.config5 >= 0);

  const ProfileDecision decision = ReadProfile(values, MakeFingerprints(facts));
  Check(!(decision.accepted && decision.legacy));
  if (decision.accepted) {
    // An accepted profile's identifier must format as config1 with its ASCII letters lowered.
    std::string lower = values.config1;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    Check(FormatMachineId(decision.id) == lower);
  }

  MemoryProfile profile(text);
  uint8_t id[kMachineIdSize];
  GenerateMachineId(facts, &profile, id);
  // A refused profile is rewritten exactly once; an accepted one is never rewritten.
  Check(profile.rewrites == (decision.accepted ? 0 : 1));
  if (profile.rewrites == 1) {
    // The second run must accept the rewritten text without writing again and give the same
    // identifier bytes.
    MemoryProfile next(profile.written);
    uint8_t again[kMachineIdSize];
    GenerateMachineId(facts, &next, again);
    Check(next.rewrites == 0);
    Check(std::memcmp(id, again, kMachineIdSize) == 0);
  }
  return 0;
}
