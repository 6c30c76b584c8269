/*
 * Builds zip archives in memory. Each entry becomes a local header followed by its stored or
 * raw-deflated bytes. A central directory then repeats each entry's fields along with the offset
 * of its local header, and an end record points at the directory. The offsets of all three parts
 * are returned, so a test can overwrite a single field with Put16 or Put32. All fields are
 * little-endian and 32 bits at most, and no ZIP64 records are written.
 */
#include "unit/support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace testing_support {
namespace {

// Low byte first: 0x1234 appends 0x34, then 0x12.
void Append16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
// Written as two 16-bit halves, low half first, so 0x04034b50 appends 50 4b 03 04.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
  Append16(out, static_cast<uint16_t>(value));
  Append16(out, static_cast<uint16_t>(value >> 16));
}
void AppendText(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits select raw deflate with no zlib header or trailer, at level 9 with memory
  // level 8.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound is the worst-case output size for this input, which lets a single Z_FINISH call
  // finish; the string is then cut to total_out.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // Anything other than Z_STREAM_END means the stream did not finish in one pass, and it is
  // treated as failure.
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

BuiltZip BuildZip(const std::vector<ZipInput>& entries, const std::string& comment) {
  BuiltZip zip;
  std::vector<std::string> stored;
  for (const ZipInput& entry : entries) {
    const std::string payload = entry.deflate ? RawDeflate(entry.data) : entry.data;
    // The checksum covers the uncompressed data, because a reader checks it after inflating.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    zip.localHeaderOffsets.push_back(zip.bytes.size());
    Append32(zip.bytes, 0x04034b50);
    Append16(zip.bytes, 20);                       // version needed
    Append16(zip.bytes, 0);                        // flags
    Append16(zip.bytes, entry.deflate ? 8 : 0);    // method
    // A zero time and date keep the bytes identical between runs.
    Append32(zip.bytes, 0);                        // time and date
    Append32(zip.bytes, crc);
    Append32(zip.bytes, static_cast<uint32_t>(payload.size()));
    Append32(zip.bytes, static_cast<uint32_t>(entry.data.size()));
    Append16(zip.bytes, static_cast<uint16_t>(entry.name.size()));
    Append16(zip.bytes, 0);                        // extra length
    AppendText(zip.bytes, entry.name);
    AppendText(zip.bytes, payload);
    // Kept so the directory repeats the same compressed sizes without deflating a second time.
    stored.push_back(payload);
  }
  zip.directoryOffset = zip.bytes.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipInput& entry = entries[i];
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    zip.directoryEntryOffsets.push_back(zip.bytes.size());
    Append32(zip.bytes, 0x02014b50);
    Append16(zip.bytes, 20);                       // version made by
    Append16(zip.bytes, 20);                       // version needed
    Append16(zip.bytes, 0);                        // flags
    Append16(zip.bytes, entry.deflate ? 8 : 0);
    Append32(zip.bytes, 0);                        // time and date
    Append32(zip.bytes, crc);
    Append32(zip.bytes, static_cast<uint32_t>(stored[i].size()));
    Append32(zip.bytes, static_cast<uint32_t>(entry.data.size()));
    Append16(zip.bytes, static_cast<uint16_t>(entry.name.size()));
    Append16(zip.bytes, 0);                        // extra length
    Append16(zip.bytes, 0);                        // comment length
    Append16(zip.bytes, 0);                        // disk
    Append16(zip.bytes, 0);                        // internal attributes
    Append32(zip.bytes, 0);                        // external attributes
    // Links the directory entry to its local header. This field sits 42 bytes into the entry,
    // where tests overwrite it.
    Append32(zip.bytes, static_cast<uint32_t>(zip.localHeaderOffsets[i]));
    AppendText(zip.bytes, entry.name);
  }
  // Measured after the last directory entry. Two entries named "one.txt" and "two.txt" give 2 ×
  // (46 + 7) = 106 bytes.
  const size_t directorySize = zip.bytes.size() - zip.directoryOffset;
  zip.endRecordOffset = zip.bytes.size();
  Append32(zip.bytes, 0x06054b50);
  Append16(zip.bytes, 0);
  Append16(zip.bytes, 0);
  Append16(zip.bytes, static_cast<uint16_t>(entries.size()));
  Append16(zip.bytes, static_cast<uint16_t>(entries.size()));
  Append32(zip.bytes, static_cast<uint32_t>(directorySize));
  Append32(zip.bytes, static_cast<uint32_t>(zip.directoryOffset));
  // The comment length ends the fixed 22-byte record, so the comment text is the last thing in the
  // file.
  Append16(zip.bytes, static_cast<uint16_t>(comment.size()));
  AppendText(zip.bytes, comment);
  return zip;
}

// Overwrites in place. at() throws std::out_of_range for an offset past the end rather than
// writing outside the buffer.
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  Put16(bytes, offset, static_cast<uint16_t>(value));
  Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace testing_support
