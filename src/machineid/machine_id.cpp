/*
 * Writes identifiers as lower-case hexadecimal text, and builds the reported form by fetching
 * through CSeqIDGenerator.
 */
#include "machineid/machine_id.h"

namespace KxMacID {

std::string FormatMachineId(const uint8_t id[kMachineIdSize]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(kMachineIdSize * 2);
  for (size_t i = 0; i < kMachineIdSize; ++i) {
    // High nibble first, so byte 0xA5 becomes "a5".
    text += kDigits[id[i] >> 4];
    text += kDigits[id[i] & 0x0F];
  }
  return text;
}

std::string GetMachineIdHex() {
  uint8_t id[kMachineIdSize] = {};
  CSeqIDGenerator generator;
  generator.GetId(id);
  return FormatMachineId(id);
}

}  // namespace KxMacID
