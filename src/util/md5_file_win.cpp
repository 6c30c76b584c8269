// The digest of a whole file, read in fixed 64 KiB pieces.
#include "util/md5_file_win.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "util/md5.h"
#include "util/scoped_handle_win.h"

namespace {

// Records the failed step when the caller asked for it and returns the empty text that stands for
// failure, so each failure path is a single return.
std::wstring Failed(DigestFailure* failure, std::wstring step, DWORD error) {
  if (failure != nullptr) *failure = DigestFailure{std::move(step), error};
  return std::wstring();
}

}  // namespace

std::wstring HexMd5OfPieces(uint64_t size, const Md5PieceReader& read, DigestFailure* failure) {
  auto buffer = std::make_unique<uint8_t[]>(kMd5PieceSize);
  Md5 md5;
  for (uint64_t done = 0; done < size;) {
    // Asks for only the remainder once it is smaller than a piece: a 150000-byte file is read as
    // 65536, 65536 and 18928 bytes.
    const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(kMd5PieceSize, size - done));
    DWORD got = 0;
    if (!read(buffer.get(), wanted, &got)) return Failed(failure, L"read file buffer", ::GetLastError());
    if (got == 0) {
      // The file ended before the size taken at the start: it shrank while being read. Asking again
      // would only return nothing again.
      return Failed(failure, L"read file buffer", ERROR_HANDLE_EOF);
    }
    // A short read is digested as it stands, and the loop then asks for the rest.
    md5.Update(buffer.get(), got);
    done += got;
  }
  uint8_t digest[16];
  md5.Final(digest);
  return HexDigest(digest);
}

std::wstring GetFileHexMd5(const std::wstring& path, DigestFailure* failure) {
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  // Others may keep reading the file while it is open here, but not write to it.
  if (!file) return Failed(failure, L"open " + path, ::GetLastError());

  return GetHandleHexMd5(file.Get(), path, failure);
}

std::wstring GetHandleHexMd5(HANDLE file, const std::wstring& path, DigestFailure* failure) {
  LARGE_INTEGER size{};
  LARGE_INTEGER start{};
  // Rewinding first makes the digest cover the file from its first byte, wherever an earlier
  // reader left the handle.
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !::GetFileSizeEx(file, &size)) {
    return Failed(failure, L"get " + path + L" file size", ::GetLastError());
  }
  return HexMd5OfPieces(static_cast<uint64_t>(size.QuadPart), [file](void* buffer, DWORD wanted, DWORD* read) {
    return ::ReadFile(file, buffer, wanted, read, nullptr) != FALSE;
  }, failure);
}

