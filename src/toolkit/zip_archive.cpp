#include "toolkit/zip_archive.h"

#include <zlib.h>

#include <algorithm>

#include "util/ascii_text.h"
#include "util/byte_reader.h"

namespace toolkit {
namespace {

constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentSize = 0xFFFF;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;

// Callers check first that [offset, offset + width) lies inside the part of the archive it belongs to;
// a field past the end of the whole archive reads as 0 all the same, which no signature or size accepts.
uint16_t Read16(const ByteReader& bytes, size_t at) { return bytes.Le16(at).value_or(0); }
uint32_t Read32(const ByteReader& bytes, size_t at) { return bytes.Le32(at).value_or(0); }

// True when [offset, offset + length) fits inside a block of `limit` bytes, without overflow.
bool Fits(uint64_t offset, uint64_t length, uint64_t limit) { return offset <= limit && length <= limit - offset; }

bool Inflate(const uint8_t* input, uint32_t inputSize, std::vector<uint8_t>* out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  // zlib wants a place to write even when nothing is expected, to tell a clean end from surplus data.
  uint8_t spare = 0;
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = inputSize;
  stream.next_out = out->empty() ? &spare : out->data();
  stream.avail_out = out->empty() ? 1 : static_cast<uInt>(out->size());
  const int result = inflate(&stream, Z_FINISH);
  const bool complete = result == Z_STREAM_END && stream.total_out == out->size();
  inflateEnd(&stream);
  return complete;
}

}  // namespace

std::string ZipArchive::LookupKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c == '\\') c = '/';
    c = AsciiLower(c);
  }
  const size_t start = key.find_first_not_of('/');
  return start == std::string::npos ? std::string() : key.substr(start);
}

bool ZipArchive::Open(const uint8_t* data, size_t size) {
  Close();
  if (data == nullptr || size < kEndOfDirectorySize) return false;
  bytes_.assign(data, data + size);
  if (!ReadCentralDirectory()) {
    Close();
    return false;
  }
  open_ = true;
  return true;
}

void ZipArchive::Close() {
  open_ = false;
  bytes_.clear();
  bytes_.shrink_to_fit();
  entries_.clear();
  index_.clear();
  centralDirectoryOffset_ = 0;
}

bool ZipArchive::ReadCentralDirectory() {
  const uint8_t* base = bytes_.data();
  const size_t size = bytes_.size();
  const ByteReader file(base, size);

  // The end record is the last thing in the file, followed only by its comment.
  const size_t lowest = size - kEndOfDirectorySize > kMaxCommentSize ? size - kEndOfDirectorySize - kMaxCommentSize : 0;
  size_t end = size;  // position of the end record; `size` means not found
  for (size_t pos = size - kEndOfDirectorySize + 1; pos-- > lowest;) {
    if (Read32(file, pos) == kEndOfDirectorySignature && Fits(pos + kEndOfDirectorySize, Read16(file, pos + 20), size)) {
      end = pos;
      break;
    }
  }
  if (end == size) return false;

  const uint16_t thisDisk = Read16(file, end + 4);
  const uint16_t directoryDisk = Read16(file, end + 6);
  const uint16_t entriesHere = Read16(file, end + 8);
  const uint16_t entryCount = Read16(file, end + 10);
  const uint32_t directorySize = Read32(file, end + 12);
  const uint32_t directoryOffset = Read32(file, end + 16);
  // Split archives and ZIP64 (marked by all-ones fields) are not for a skin.
  if (thisDisk != 0 || directoryDisk != 0 || entriesHere != entryCount) return false;
  if (entryCount == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) return false;
  if (!Fits(directoryOffset, directorySize, end)) return false;

  size_t pos = directoryOffset;
  const size_t directoryEnd = static_cast<size_t>(directoryOffset) + directorySize;
  entries_.reserve(entryCount);
  for (uint32_t i = 0; i < entryCount; ++i) {
    if (!Fits(pos, kDirectoryEntrySize, directoryEnd)) return false;
    const uint8_t* header = base + pos;
    if (Read32(file, pos) != kDirectoryEntrySignature) return false;
    const uint16_t nameLength = Read16(file, pos + 28);
    const uint16_t extraLength = Read16(file, pos + 30);
    const uint16_t commentLength = Read16(file, pos + 32);
    const uint64_t variableLength = uint64_t{nameLength} + extraLength + commentLength;
    if (!Fits(pos + kDirectoryEntrySize, variableLength, directoryEnd)) return false;

    Entry entry;
    entry.flags = Read16(file, pos + 8);
    entry.method = Read16(file, pos + 10);
    entry.crc = Read32(file, pos + 16);
    entry.compressedSize = Read32(file, pos + 20);
    entry.size = Read32(file, pos + 24);
    entry.localHeaderOffset = Read32(file, pos + 42);
    entry.name.assign(reinterpret_cast<const char*>(header + kDirectoryEntrySize), nameLength);
    pos += kDirectoryEntrySize + static_cast<size_t>(variableLength);

    // Folders carry no data; an empty name cannot be asked for.
    if (entry.name.empty() || entry.name.back() == '/' || entry.name.find('\0') != std::string::npos) continue;
    std::string key = LookupKey(entry.name);
    if (key.empty() || index_.count(key) != 0) continue;  // the first of two equal names wins
    index_.emplace(std::move(key), entries_.size());
    entries_.push_back(std::move(entry));
  }
  centralDirectoryOffset_ = directoryOffset;
  return true;
}

bool ZipArchive::Contains(std::string_view name) const { return index_.count(LookupKey(name)) != 0; }

std::vector<std::string> ZipArchive::EntryNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

ZipArchive::ReadStatus ZipArchive::Read(std::string_view name, std::vector<uint8_t>* out) const {
  out->clear();
  const auto found = index_.find(LookupKey(name));
  if (found == index_.end()) return ReadStatus::kNotFound;
  const ReadStatus status = Extract(entries_[found->second], out);
  if (status != ReadStatus::kOk) out->clear();
  return status;
}

ZipArchive::ReadStatus ZipArchive::Extract(const Entry& entry, std::vector<uint8_t>* out) const {
  if ((entry.flags & kFlagEncrypted) != 0) return ReadStatus::kUnsupported;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) return ReadStatus::kUnsupported;
  if (entry.size > kMaxEntrySize) return ReadStatus::kTooLarge;
  if (entry.method == kMethodStored && entry.compressedSize != entry.size) return ReadStatus::kCorrupt;

  // The local header repeats name and extra field with lengths of its own; the sizes are taken from the
  // central directory, since the local copy may be zero when a data descriptor follows the data.
  const uint8_t* base = bytes_.data();
  const ByteReader file(base, bytes_.size());
  const size_t offset = entry.localHeaderOffset;
  if (!Fits(offset, kLocalHeaderSize, centralDirectoryOffset_)) return ReadStatus::kCorrupt;
  if (Read32(file, offset) != kLocalHeaderSignature) return ReadStatus::kCorrupt;
  const uint64_t dataOffset = uint64_t{offset} + kLocalHeaderSize + Read16(file, offset + 26) + Read16(file, offset + 28);
  if (!Fits(dataOffset, entry.compressedSize, centralDirectoryOffset_)) return ReadStatus::kCorrupt;
  const uint8_t* data = base + dataOffset;

  out->resize(entry.size);
  if (entry.method == kMethodStored) {
    std::copy(data, data + entry.size, out->begin());
  } else if (!Inflate(data, entry.compressedSize, out)) {
    return ReadStatus::kCorrupt;
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  if (!out->empty()) crc = crc32(crc, out->data(), static_cast<uInt>(out->size()));
  return crc == entry.crc ? ReadStatus::kOk : ReadStatus::kCorrupt;
}

}  // namespace toolkit
