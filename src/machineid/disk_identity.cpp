/*
 * Turns raw disk query answers into a DiskIdentity. ParseAtaIdentify reads the byte-swapped text
 * words of ATA identify data. ParseStorageDescriptor follows a storage descriptor's string offsets
 * and decodes each text, hex-encoded or plain, through DecodeDescriptorString. Every read is
 * bounded by the size the caller passes.
 */
#include "machineid/disk_identity.h"

#include <cstring>

#include "util/byte_reader.h"

namespace KxMacID {
namespace {

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexOrSpace(char c) {
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string AtaString(const uint8_t* data, size_t size, size_t firstWord, size_t lastWord) {
  std::string text;
  for (size_t word = firstWord; word <= lastWord; ++word) {
    const size_t at = word * 2;
    // Stops at the first word whose two bytes do not both lie within size, so a short answer gives
    // a shorter text instead of a read past the end.
    if (at + 1 >= size) break;
    text += static_cast<char>(data[at + 1]);
    text += static_cast<char>(data[at]);
  }
  // The text is cut at its first NUL before trailing spaces are trimmed.
  text.resize(std::strlen(text.c_str()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The NUL-terminated text at offset, bounded by the returned bytes; 0 means "no such string".
std::string_view DescriptorText(const uint8_t* data, size_t size, uint32_t offset) {
  // An offset of 0 or one past the end gives an empty view. Without a NUL, the view runs to the
  // end of the returned bytes.
  if (offset == 0 || offset >= size) return {};
  const char* start = reinterpret_cast<const char*>(data + offset);
  const size_t room = size - offset;
  const void* nul = std::memchr(start, '\0', room);
  return std::string_view(start, nul ? static_cast<const char*>(nul) - start : room);
}

}  // namespace

DiskIdentity ParseAtaIdentify(const uint8_t* data, size_t size) {
  DiskIdentity identity;
  identity.serial = AtaString(data, size, 10, 19);
  identity.firmware = AtaString(data, size, 23, 26);
  identity.model = AtaString(data, size, 27, 46);
  return identity;
}

std::string DecodeDescriptorString(std::string_view text, bool swap) {
  std::string result;
  // Hex is tried only for even lengths, and a blank counts as digit 0, so "2 " decodes to 0x20.
  // Any bad digit or unprintable value drops back to reading the text as plain characters.
  bool decoded = text.size() % 2 == 0;
  for (size_t i = 0; decoded && i < text.size(); i += 2) {
    const int high = HexOrSpace(text[i]);
    const int low = HexOrSpace(text[i + 1]);
    const int value = high * 16 + low;
    if (high < 0 || low < 0 || !IsPrintable(static_cast<unsigned char>(value))) {
      decoded = false;
      break;
    }
    result += static_cast<char>(value);
  }
  if (!decoded) {
    result.clear();
    for (char c : text) {
      // Plain text that holds any unprintable character gives an empty result.
      if (!IsPrintable(static_cast<unsigned char>(c))) return std::string();
      result += c;
    }
  }
  // Swapping each pair restores the byte order: "YMSR" becomes "MYRS", and an odd last character
  // stays in place.
  if (swap) {
    for (size_t i = 0; i + 1 < result.size(); i += 2) std::swap(result[i], result[i + 1]);
  }
  const size_t first = result.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = result.find_last_not_of(' ');
  return result.substr(first, last - first + 1);
}

bool ParseStorageDescriptor(const uint8_t* data, size_t size, DiskIdentity* identity) {
  // STORAGE_DEVICE_DESCRIPTOR: the product id, product revision and serial number offsets are at
  // bytes 16, 20 and 24.
  constexpr size_t kHeaderSize = 28;
  if (data == nullptr || size < kHeaderSize) return false;
  const ByteReader descriptor(data, size);
  // An offset that cannot be read is taken as 0, "no such string".
  const auto text = [&](size_t at) { return DescriptorText(data, size, descriptor.Le32(at).value_or(0)); };
  DiskIdentity found;
  found.model = DecodeDescriptorString(text(16), false);
  found.firmware = DecodeDescriptorString(text(20), false);
  found.serial = DecodeDescriptorString(text(24), true);
  const std::string& serial = found.serial;
  // When the serial fails this test, *identity is left untouched, so the caller's earlier value
  // survives.
  const bool counts = (!serial.empty() && IsAlnum(static_cast<unsigned char>(serial[0]))) ||
                      (serial.size() > 19 && IsAlnum(static_cast<unsigned char>(serial[19])));
  if (!counts) return false;
  *identity = std::move(found);
  return true;
}

}  // namespace KxMacID
