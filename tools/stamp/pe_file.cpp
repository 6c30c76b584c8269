#include "stamp/pe_file.h"

#include <limits>

#include "util/byte_reader.h"

namespace {

// A field past the end reads as 0, which no check below accepts.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return ByteReader(b.data(), b.size()).Le16(at).value_or(0); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return ByteReader(b.data(), b.size()).Le32(at).value_or(0); }
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr uint32_t kSecurityDirectory = 4;

}  // namespace

std::string ParsePe(const std::vector<uint8_t>& image, PeLayout* layout) {
  *layout = PeLayout();
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return "not a PE image (no MZ header)";
  const uint32_t peOffset = Le32(image, 0x3C);
  if (peOffset > image.size() || image.size() - peOffset < 24 + 2) return "not a PE image (header offset outside the file)";
  if (Le32(image, peOffset) != 0x00004550) return "not a PE image (no PE signature)";
  const uint16_t optionalSize = Le16(image, peOffset + 20);
  const size_t optional = peOffset + 24;
  if (image.size() - optional < optionalSize) return "not a PE image (optional header outside the file)";
  const uint16_t magic = optionalSize >= 2 ? Le16(image, optional) : 0;
  if (magic != kPe32 && magic != kPe32Plus) return "not a PE image (unknown optional header)";
  const size_t countField = magic == kPe32 ? 92 : 108;
  const size_t directories = countField + 4;
  if (optionalSize < directories) return "not a PE image (optional header too short)";
  layout->checksumOffset = optional + 64;
  const uint32_t count = Le32(image, optional + countField);
  const size_t entry = directories + kSecurityDirectory * 8;
  if (count <= kSecurityDirectory || optionalSize < entry + 8) return {};  // no certificate table entry
  layout->securityEntryOffset = optional + entry;
  layout->certificateOffset = Le32(image, layout->securityEntryOffset);
  layout->certificateSize = Le32(image, layout->securityEntryOffset + 4);
  return {};
}

uint32_t PeChecksum(const std::vector<uint8_t>& image, size_t checksumOffset) {
  auto byte = [&](size_t i) -> uint32_t {
    if (i >= image.size() || (i >= checksumOffset && i < checksumOffset + 4)) return 0;
    return image[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    const uint32_t word = byte(i) | byte(i + 1) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

std::string AppendBlock(std::vector<uint8_t>& image, const std::string& block) {
  PeLayout layout;
  std::string error = ParsePe(image, &layout);
  if (!error.empty()) return error;
  if (image.size() + block.size() > std::numeric_limits<uint32_t>::max()) return "the stamped file would exceed 4 GiB";
  if (layout.signedImage()) {
    // The block must be the last thing in the file and inside the table; data after the table would
    // be neither hashed nor covered by the table.
    const uint64_t tableEnd = static_cast<uint64_t>(layout.certificateOffset) + layout.certificateSize;
    if (tableEnd != image.size()) return "the certificate table does not end the file";
    // The table is a run of WIN_CERTIFICATE entries, each padded to 8 bytes, that must add up to the
    // table's size: verifiers check that. The last entry therefore grows with the table and takes in
    // the block (and any blocks stamped before that only grew the table). The signature inside it is
    // DER and carries its own length, so the bytes after it do not disturb it.
    uint64_t lastEntry = 0;
    // An entry whose length is not a multiple of 8 can end the table unpadded: the step past it then
    // lands beyond the table, where nothing more may be read.
    for (uint64_t at = layout.certificateOffset; at < tableEnd && tableEnd - at >= 8;) {
      const uint32_t length = Le32(image, static_cast<size_t>(at));
      if (length < 8 || length > tableEnd - at) break;
      lastEntry = at;
      at += (static_cast<uint64_t>(length) + 7) / 8 * 8;
    }
    if (lastEntry == 0) return "the certificate table holds no certificate";
    PutLe32(image, layout.securityEntryOffset + 4, layout.certificateSize + static_cast<uint32_t>(block.size()));
    PutLe32(image, static_cast<size_t>(lastEntry), static_cast<uint32_t>(tableEnd + block.size() - lastEntry));
  }
  image.insert(image.end(), block.begin(), block.end());
  if (Le32(image, layout.checksumOffset) != 0) PutLe32(image, layout.checksumOffset, PeChecksum(image, layout.checksumOffset));
  return {};
}
