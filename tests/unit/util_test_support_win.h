// Small helpers for the utility tests under Wine: a scratch folder that removes itself, whole-file I/O,
// and the folder of the test program, where the test stand-ins are built.
#pragma once

#include <windows.h>

#include <string>

#include "util/file_ops.h"
#include "util/paths.h"
#include "util/text_convert.h"

namespace util_test {

class ScratchFolder {
 public:
  explicit ScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"orvo_util_" + name;
    DeleteFolderTree(path_, nullptr, false);
    ::CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() { DeleteFolderTree(path_, nullptr, false); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

inline bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

inline std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  char piece[4096];
  DWORD read = 0;
  while (::ReadFile(file, piece, sizeof(piece), &read, nullptr) && read > 0) bytes.append(piece, read);
  ::CloseHandle(file);
  return bytes;
}

inline bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The folder of the test program, where the stand-in programs are built. Started by its Unix path from
// outside any drive, Wine gives the program a relative name (unix\work\...), so the build folder is then
// reached through Wine's \\?\unix prefix instead.
inline std::wstring TestBinFolder() {
  const std::wstring folder = GetProgramFolder();
  if (Exists(folder)) return folder;
  std::wstring unixFolder = Utf8ToWide(ORVO_TEST_BIN_DIR);
  for (wchar_t& c : unixFolder) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\unix" + unixFolder;
}
inline std::wstring TestProgram(const wchar_t* name) { return TestBinFolder() + L"\\" + name; }

}  // namespace util_test
