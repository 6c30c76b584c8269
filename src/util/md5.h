// MD5 (RFC 1321). Digests are written as 32 lower-case hexadecimal characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
 public:
  Md5();
  void Update(const void* data, size_t length);
  void Final(uint8_t digest[16]);  // the object must not be updated afterwards

 private:
  void Transform(const uint8_t block[64]);
  uint32_t state_[4];
  uint64_t bitCount_;
  uint8_t buffer_[64];
};

std::wstring HexDigest(const uint8_t digest[16]);
std::wstring GetDataHexMd5(const void* bytes, size_t length);
