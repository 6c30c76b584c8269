// The digest of a whole file, and the read loop behind it (open to tests through a reader of their own).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// The step that failed ("open <path>", "read file buffer", ...) and its error: the caller writes the log line.
struct DigestFailure {
  std::wstring step;
  DWORD error = 0;
};

// Reads up to `wanted` bytes into buffer and stores the count; false (with the last error set) on failure.
using Md5PieceReader = std::function<bool(void* buffer, DWORD wanted, DWORD* read)>;

constexpr DWORD kMd5PieceSize = 64 * 1024;

// Digests exactly `size` bytes taken from `read` in pieces of at most kMd5PieceSize. Empty text (and
// `failure` filled in) when a read fails or returns nothing before `size` bytes were seen.
std::wstring HexMd5OfPieces(uint64_t size, const Md5PieceReader& read, DigestFailure* failure = nullptr);

// Empty text on failure, with `failure` (when given) saying which step failed.
std::wstring GetFileHexMd5(const std::wstring& path, DigestFailure* failure = nullptr);

// The digest of an open file from its first byte, read through that handle (so what is digested is what
// the holder of the handle goes on to use). `path` only names the file in the failed step.
std::wstring GetHandleHexMd5(HANDLE file, const std::wstring& path, DigestFailure* failure = nullptr);
