// The program's own file and the user's special folders.
#include <windows.h>
#include <shlobj.h>

#include "util/paths.h"

namespace {

// The module file name, however long it is.
std::wstring ModuleFileName() {
  // Starts at MAX_PATH and doubles while the name fills the whole buffer, which is how truncation
  // shows; sizes run 260, 520, ... 33280, and a name still cut off at 33280 gives empty text.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::wstring();
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    if (name.size() >= 32768) return std::wstring();
    name.resize(name.size() * 2);
  }
}

// Stops at one character, so a path that is only a separator is kept.
void DropTrailingBackslash(std::wstring& path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  // A query with zero size returns the length needed, including the NUL.
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // A length not below needed means the result did not fit, so the input is returned, as the
  // header promises.
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  return full;
}

std::wstring GetProgramFileName() {
  const std::wstring path = ModuleFileName();
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring GetProgramFolder() {
  // FullPath runs first, so a name written with forward slashes still splits at a backslash.
  const std::wstring path = FullPath(ModuleFileName());
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(0, slash);
}

std::wstring GetLocalAppDataFolder() {
  wchar_t folder[MAX_PATH] = {};
  // CSIDL_FLAG_CREATE makes the folder when it is absent; the call expects a buffer of MAX_PATH
  // characters.
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                folder))) {
    return std::wstring();
  }
  std::wstring result(folder);
  DropTrailingBackslash(result);
  return result;
}

bool PathExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateFolderIfMissing(const std::wstring& path) {
  if (path.empty()) return false;
  // The shell refuses relative paths.
  if (!PathExists(path)) ::SHCreateDirectoryExW(nullptr, FullPath(path).c_str(), nullptr);
  // The shell call's own result is ignored: success is judged by what is there afterwards, so a
  // file at path gives false.
  return IsFolder(path);
}
