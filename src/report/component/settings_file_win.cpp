#include "report/component/settings_file_win.h"

#include <windows.h>

#include <vector>

#include "util/scoped_handle_win.h"
#include "util/secure_files_win.h"
#include "util/secure_paths.h"

namespace dr {
namespace {

constexpr DWORD kMaxSettingsSize = 1 << 20;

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
  return !FirstLinkOnPath(paths, IsLinkPath).empty();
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
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return std::nullopt;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxSettingsSize) return std::nullopt;
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() && !::ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
    return std::nullopt;
  }
  text.resize(read);
  return text;
}

bool WriteSettingsFile(const std::wstring& path, const std::string& text) {
  if (path.empty()) return false;
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || LinkOnTheWay(path) || !CreateProtectedFolderIfMissing(path.substr(0, slash))) return false;
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return false;
  DWORD written = 0;
  return ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace dr
