#include "config/param_block.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "util/ascii_text.h"
#include "util/byte_reader.h"
#include "util/md5.h"

namespace param_block {

Trailer DecodeTrailer(const uint8_t (&bytes)[kTrailerSize]) {
  Trailer trailer;
  const ByteReader fields(bytes, kTrailerSize);
  trailer.magic = *fields.Le16(0);
  trailer.length = *fields.Le32(2);
  // The terminator at offset 38 normally ends the text; a trailer without it must not run on into the
  // flag byte, so the text is cut at 32 characters either way.
  const char* text = reinterpret_cast<const char*>(bytes + 6);
  trailer.digest.assign(text, std::find(text, text + kDigestChars, '\0'));
  trailer.flag = bytes[39];
  return trailer;
}

std::array<uint8_t, kTrailerSize> EncodeTrailer(std::string_view data) {
  std::array<uint8_t, kTrailerSize> bytes{};
  bytes[0] = kMagic & 0xFF;
  bytes[1] = kMagic >> 8;
  const auto length = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<uint8_t>(length >> (8 * i));
  std::string digest = DataDigest(data.data(), data.size());
  for (size_t i = 0; i < kDigestChars; ++i) {
    const char c = digest[i];
    bytes[6 + i] = static_cast<uint8_t>((c >= 'a' && c <= 'f') ? c - 'a' + 'A' : c);
  }
  bytes[38] = 0;
  bytes[39] = kShippedFlag;
  return bytes;
}

std::string DataDigest(const void* data, size_t length) {
  const std::wstring wide = GetDataHexMd5(data, length);
  return std::string(wide.begin(), wide.end());  // hexadecimal digits only
}

bool DigestMatches(std::string_view trailerDigest, std::string_view computed) {
  if (trailerDigest.size() != computed.size()) return false;
  for (size_t i = 0; i < computed.size(); ++i) {
    if (AsciiLower(trailerDigest[i]) != AsciiLower(computed[i])) return false;
  }
  return true;
}

std::string_view JsonText(const uint8_t* data, size_t length) {
  const auto* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(text, 0, length);
  return std::string_view(text, nul != nullptr ? static_cast<const char*>(nul) - text : length);
}

std::string PadJsonText(std::string_view json) {
  std::string data(json);
  data.push_back('\0');
  while ((data.size() + kTrailerSize) % kBlockAlignment != 0) data.push_back('\0');
  return data;
}

std::vector<FoundBlock> ReadBlockChain(BlockSource& source, uint64_t fileSize, ChainObserver& observer) {
  std::deque<FoundBlock> found;
  uint64_t cursor = fileSize;
  for (;;) {
    uint8_t header[kTrailerSize];
    // Every offset is checked before it is used: a trailer near the start of the file, or a length
    // larger than what lies before it, ends the chain like a failed read instead of wrapping around.
    const uint32_t headerError =
        cursor < kTrailerSize ? kErrorNegativeSeek : source.ReadAt(cursor - kTrailerSize, header, kTrailerSize);
    if (headerError != 0) {
      observer.HeaderReadFailed(headerError);
      break;
    }
    const Trailer trailer = DecodeTrailer(header);
    if (IsChainEnd(trailer)) {
      observer.ChainEnded();
      break;
    }
    cursor -= kTrailerSize;
    if (trailer.length > cursor) {
      // Nothing is allocated for a length the file cannot hold.
      observer.DataReadFailed(kErrorNegativeSeek);
      break;
    }
    cursor -= trailer.length;

    std::vector<uint8_t> data(trailer.length, 0);
    const uint32_t dataError = source.ReadAt(cursor, data.data(), trailer.length);
    if (dataError != 0) {
      observer.DataReadFailed(dataError);
      break;
    }
    const std::string computed = DataDigest(data.data(), data.size());
    if (!DigestMatches(trailer.digest, computed)) {
      observer.DigestMismatch(trailer.digest, computed);
      break;
    }
    FoundBlock block;
    block.offset = cursor;
    block.length = trailer.length;
    block.digest = trailer.digest;
    block.json = std::string(JsonText(data.data(), data.size()));
    try {
      block.value = nlohmann::json::parse(block.json);
    } catch (const std::exception& e) {
      observer.ParseFailed(data.data(), e.what());
      break;
    }
    observer.BlockFound(data.data());
    found.push_front(std::move(block));
  }
  return std::vector<FoundBlock>(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

uint32_t MemoryBlockSource::ReadAt(uint64_t offset, void* buffer, uint32_t length) {
  if (offset > size_ || size_ - offset < length) return kErrorHandleEof;
  std::memcpy(buffer, data_ + offset, length);
  return 0;
}

}  // namespace param_block
