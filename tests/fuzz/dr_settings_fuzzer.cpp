// The report component's settings file: whatever is read must write back to text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/component/dr_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint32_t kNow = 1700000000;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const dr::DrSettings first = dr::ParseDrSettings(text, kNow);
  const std::string written = dr::FormatDrSettings(first);
  const dr::DrSettings second = dr::ParseDrSettings(written, kNow);
  if (dr::FormatDrSettings(second) != written) __builtin_trap();
  return 0;
}
