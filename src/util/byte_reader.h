// Fixed-width integers read from a range of bytes, each read checked against the range's end first
// (offset + width <= size, without overflow): a length field in a file can point anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  size_t size() const { return size_; }
  // Whether `width` bytes from `offset` lie inside the range.
  bool Fits(size_t offset, size_t width) const { return offset <= size_ && width <= size_ - offset; }

  std::optional<uint16_t> Le16(size_t offset) const { return Read<uint16_t>(offset, false); }
  std::optional<uint32_t> Le32(size_t offset) const { return Read<uint32_t>(offset, false); }
  std::optional<uint16_t> Be16(size_t offset) const { return Read<uint16_t>(offset, true); }
  std::optional<uint32_t> Be32(size_t offset) const { return Read<uint32_t>(offset, true); }

 private:
  template <typename Value>
  std::optional<Value> Read(size_t offset, bool bigEndian) const {
    if (!Fits(offset, sizeof(Value))) return std::nullopt;
    Value value = 0;
    for (size_t i = 0; i < sizeof(Value); ++i) {
      const size_t shift = 8 * (bigEndian ? sizeof(Value) - 1 - i : i);
      value = static_cast<Value>(value | static_cast<Value>(data_[offset + i]) << shift);
    }
    return value;
  }

  const uint8_t* data_;
  size_t size_;
};
