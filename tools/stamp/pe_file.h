// Just enough of the PE format to stamp a parameter block: where the certificate table is, its
// directory entry (which must grow with the block so a signature stays valid) and the header checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PeLayout {
  size_t checksumOffset = 0;           // of the optional header's CheckSum field
  size_t securityEntryOffset = 0;      // of the certificate table's directory entry; 0 when there is none
  uint32_t certificateOffset = 0;      // file offset of the certificate table (0: unsigned)
  uint32_t certificateSize = 0;
  bool signedImage() const { return certificateOffset != 0 || certificateSize != 0; }
};

// Empty on success, else why the bytes are not a PE image we can stamp.
std::string ParsePe(const std::vector<uint8_t>& image, PeLayout* layout);

// The header checksum as the image loader computes it (the CheckSum field itself counts as zero).
uint32_t PeChecksum(const std::vector<uint8_t>& image, size_t checksumOffset);

// Appends `block` (data and trailer). In a signed image the block goes into the certificate table,
// which must end the file: the table's directory size and the length of its last certificate entry
// grow by the block's size, so the signed hash, which leaves the table out, is unchanged and the table
// stays well formed. A checksum that was set is brought up to date. Empty on success.
std::string AppendBlock(std::vector<uint8_t>& image, const std::string& block);
