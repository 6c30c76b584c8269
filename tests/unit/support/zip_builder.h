// Builds small zip archives in memory for tests of the skin archive reader, with the offsets of its
// parts so that a test can damage exactly one field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ZipInput {
  std::string name;
  std::string data;
  bool deflate = false;
};

struct BuiltZip {
  std::vector<uint8_t> bytes;
  std::vector<size_t> localHeaderOffsets;
  std::vector<size_t> directoryEntryOffsets;
  size_t directoryOffset = 0;
  size_t endRecordOffset = 0;
};

BuiltZip BuildZip(const std::vector<ZipInput>& entries, const std::string& comment = "");

// Raw deflate (no zlib header), as zip entries hold it.
std::string RawDeflate(const std::string& data);

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace testing_support
