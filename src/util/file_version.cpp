// Version texts ("6.4.1782.202") as 64-bit values comparable with a file's fixed version.
#include "util/file_version.h"

bool ParseVersionText(const std::wstring& text, uint64_t* version) {
  if (text.empty() || version == nullptr) return false;
  // A part above 65535 would spill into its neighbour and compare as a different version.
  constexpr uint64_t kPartLimit = 0xFFFF;
  uint64_t value = 0;
  uint64_t part = 0;
  int dots = 0;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      part = part * 10 + static_cast<uint64_t>(c - L'0');
      if (part > kPartLimit) return false;
    } else if (c == L'.') {
      if (dots == 3) return false;  // a fifth part
      value |= part << (48 - 16 * dots);
      ++dots;
      part = 0;
    }
  }
  if (dots < 3) return false;
  *version = value | part;
  return true;
}
