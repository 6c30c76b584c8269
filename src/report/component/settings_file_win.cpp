#include "report/component/settings_file_win.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "util/secure_paths.h"

namespace dr {
namespace {

constexpr DWORD kMaxSettingsSize = 1 << 20;

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Creates every missing folder of `folder` (which ends in a backslash) with the protected DACL: the
// folder is shared by every account of the machine, and only administrators may change the settings.
bool CreateFolders(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  bool ok = true;
  for (size_t pos = folder.find(L'\\', 3); ok && pos != std::wstring::npos; pos = folder.find(L'\\', pos + 1)) {
    const std::wstring part = folder.substr(0, pos);
    ok = ::CreateDirectoryW(part.c_str(), &attributes) || ::GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ::LocalFree(descriptor);
  return ok;
}

bool IsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The settings file and the product's folders above it ("Corvane\Halvey\"): any of them a link, and a
// write would go wherever its owner pointed it. The folders above those are the system's own ("Application
// Data" is the system's compatibility link there).
bool LinkOnTheWay(const std::wstring& path) {
  std::wstring root = path;
  for (int up = 0; up < 3; ++up) {
    const size_t slash = root.find_last_of(L'\\');
    if (slash == std::wstring::npos) return true;
    root.resize(slash);
  }
  std::vector<std::wstring> paths = PathsFromRootDown(root, path);
  if (!paths.empty()) paths.erase(paths.begin());
  return !FirstLinkOnPath(paths, IsLink).empty();
}

}  // namespace

std::wstring SettingsFilePath() {
  const wchar_t* pattern = L"%ALLUSERSPROFILE%\\Application Data\\Corvane\\Halvey\\dr.ini";
  const DWORD needed = ::ExpandEnvironmentStringsW(pattern, nullptr, 0);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(pattern, path.data(), needed);
  if (written == 0 || written > needed) return {};
  path.resize(written - 1);
  // An unset variable stays as written: there is no folder to use then.
  if (path.find(L'%') != std::wstring::npos) return {};
  return path;
}

std::optional<std::string> ReadSettingsFile(const std::wstring& path) {
  if (path.empty()) return std::nullopt;
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxSettingsSize) return std::nullopt;
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() && !::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
    return std::nullopt;
  }
  text.resize(read);
  return text;
}

bool WriteSettingsFile(const std::wstring& path, const std::string& text) {
  if (path.empty()) return false;
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || LinkOnTheWay(path) || !CreateFolders(path.substr(0, slash + 1))) return false;
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return false;
  DWORD written = 0;
  return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace dr
