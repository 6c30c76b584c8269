// The channel parameter block stamped onto the end of the executable: L bytes of JSON data (NUL padded)
// followed by a 40-byte trailer. Blocks chain backwards: the trailer of an older block sits right before
// the data of the block after it. This file holds the layout and the chain walk; it does no I/O of its
// own, so the program, the stamping tool and the fuzzer share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace param_block {

inline constexpr size_t kTrailerSize = 40;
inline constexpr uint16_t kMagic = 0x0EF4;
inline constexpr size_t kDigestChars = 32;
inline constexpr uint8_t kShippedFlag = 1;
// Blocks live inside the certificate table, whose size must stay a multiple of 8.
inline constexpr size_t kBlockAlignment = 8;
// The system's code for a seek before the start of a file (ERROR_NEGATIVE_SEEK): what a read reports
// when a length in a trailer points in front of the file.
inline constexpr uint32_t kErrorNegativeSeek = 131;
// What a read that returns fewer bytes than asked reports (ERROR_HANDLE_EOF).
inline constexpr uint32_t kErrorHandleEof = 38;

struct Trailer {
  uint16_t magic = 0;
  uint32_t length = 0;
  std::string digest;  // the digest text up to its terminator, at most 32 characters
  uint8_t flag = 0;
};

Trailer DecodeTrailer(const uint8_t (&bytes)[kTrailerSize]);
// A trailer that ends the chain: no magic or a zero length.
inline bool IsChainEnd(const Trailer& trailer) { return trailer.magic != kMagic || trailer.length == 0; }
// The trailer for `data`: magic, length, upper-case digest, terminator, flag 1.
std::array<uint8_t, kTrailerSize> EncodeTrailer(std::string_view data);

// MD5 of the data as 32 lower-case hexadecimal characters.
std::string DataDigest(const void* data, size_t length);
// The trailer's digest text against a computed digest, letter case ignored.
bool DigestMatches(std::string_view trailerDigest, std::string_view computed);
// The JSON text of a block's data: up to the first NUL, or all of it when there is none.
std::string_view JsonText(const uint8_t* data, size_t length);
// The data bytes for a JSON text: the text, then at least one NUL, padded so that data and trailer
// together are a multiple of kBlockAlignment.
std::string PadJsonText(std::string_view json);

// A positioned read of exactly `length` bytes; returns 0 or a system error code.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) = 0;
};

// Bytes held in memory as a block source (the stamping tool, fuzzers): a read past the end fails as
// one past the end of a file does.
class MemoryBlockSource : public BlockSource {
 public:
  MemoryBlockSource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Told what the walk meets, in order, so each caller can log or print it in its own way. `buffer` is the
// address of the block's data while it is held.
class ChainObserver {
 public:
  virtual ~ChainObserver() = default;
  virtual void HeaderReadFailed(uint32_t /*code*/) {}
  virtual void ChainEnded() {}  // no magic or length 0: the normal end of every chain
  virtual void DataReadFailed(uint32_t /*code*/) {}
  virtual void DigestMismatch(const std::string& /*trailerDigest*/, const std::string& /*computed*/) {}
  virtual void ParseFailed(const void* /*buffer*/, const char* /*message*/) {}
  virtual void BlockFound(const void* /*buffer*/) {}
};

struct FoundBlock {
  uint64_t offset = 0;  // of the data
  uint32_t length = 0;  // L
  std::string digest;   // as the trailer writes it
  std::string json;     // the JSON text
  nlohmann::json value;
};

// Walks the chain from the end of a file of `fileSize` bytes. The result is in the order the blocks
// are applied: the oldest first, the one at the very end of the file last.
std::vector<FoundBlock> ReadBlockChain(BlockSource& source, uint64_t fileSize, ChainObserver& observer);

}  // namespace param_block
