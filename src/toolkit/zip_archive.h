// A read-only zip archive held in memory: the skin's layouts, images and texts travel as one resource.
// Only what the skin needs is read: one disk, no ZIP64, no encryption, entries stored or deflated.
// Every offset and size taken from the archive is checked against the bytes before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class ZipArchive {
 public:
  // An entry larger than this is refused: a few kilobytes of deflate data must not claim gigabytes.
  static constexpr uint32_t kMaxEntrySize = 64u << 20;

  enum class ReadStatus { kOk, kNotFound, kUnsupported, kTooLarge, kCorrupt };

  // Takes a copy of the bytes and reads the central directory. False, leaving the archive empty, when
  // the bytes are not an archive this reader understands.
  bool Open(const uint8_t* data, size_t size);
  void Close();
  bool IsOpen() const { return open_; }

  // Names use "/" between folders; lookups also accept "\" and ignore ASCII letter case, since callers
  // write Windows paths.
  bool Contains(std::string_view name) const;
  ReadStatus Read(std::string_view name, std::vector<uint8_t>* out) const;
  std::vector<std::string> EntryNames() const;

 private:
  struct Entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localHeaderOffset = 0;
  };

  static std::string LookupKey(std::string_view name);
  bool ReadCentralDirectory();
  ReadStatus Extract(const Entry& entry, std::vector<uint8_t>* out) const;

  bool open_ = false;
  std::vector<uint8_t> bytes_;
  size_t centralDirectoryOffset_ = 0;  // entry data must end before the directory
  std::vector<Entry> entries_;
  std::map<std::string, size_t, std::less<>> index_;
};

}  // namespace toolkit
