// What disk drivers return, read by the identifier's disk source: offsets taken from the answer must
// never lead outside it.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "machineid/disk_identity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the returned bytes.
  const std::vector<uint8_t> answer(data, data + size);
  KxMacID::DiskIdentity identity;
  if (KxMacID::ParseStorageDescriptor(answer.data(), answer.size(), &identity)) {
    if (identity.serial.empty()) std::abort();
  }
  KxMacID::ParseAtaIdentify(answer.data(), answer.size());
  const std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
  for (bool swap : {false, true}) {
    const std::string decoded = KxMacID::DecodeDescriptorString(text, swap);
    for (char c : decoded) {
      if (c < 0x20 || c > 0x7E) std::abort();
    }
  }
  return 0;
}
