/*
 * Makes the small decisions of the download and installation steps as plain string and number
 * work, without touching files, the registry or processes. The path helpers only concatenate, so
 * the folders they get must already end as they should: PackageDownloadFolder feeds SetupFolder
 * and InstallerPath, and WithProductFolder and WithTrailingBackslash prepare the chosen install
 * folder before IsAbsoluteInstallPath and FitsMaxPath judge it.
 */
#include "pipeline/install_rules.h"

#include "util/ascii_text.h"

namespace {

constexpr wchar_t kProductFolder[] = L"SollumAssistant\\";
constexpr wchar_t kProductFolderLower[] = L"sollumassistant";
constexpr size_t kMaxPath = 260;  // characters, the terminator included

}  // namespace

std::wstring PackageDownloadFolder(const std::wstring& tempPath, const ComponentItem& item) {
  return tempPath + item.localaddpath + L"\\";
}

std::wstring ComponentInstallFolder(const std::wstring& installPath, const ComponentItem& item) {
  return installPath + item.localaddpath;
}

std::wstring SetupFolder(const std::wstring& downloadFolder) { return downloadFolder + L"Setup\\"; }

std::wstring InstallerPath(const std::wstring& downloadFolder) { return SetupFolder(downloadFolder) + L"Stager.exe"; }

bool Md5Matches(const std::wstring& computed, const std::wstring& expected) {
  return !computed.empty() && EqualsIgnoringAsciiCase(computed, expected);
}

std::wstring InstallerSwitchText(ComponentId id, const std::string& pkgName, int32_t silentMode, bool createMarketIcon) {
  if (id == component_id::kMercato && pkgName.empty() && silentMode == 0 && !createMarketIcon) {
    return L"-nodesktopIcon";
  }
  return std::wstring();
}

std::wstring WithProductFolder(const std::wstring& folder) {
  // A plain substring test, so D:\SollumAssistantOld is also left unchanged.
  if (AsciiLowered(folder).find(kProductFolderLower) != std::wstring::npos) return folder;
  std::wstring path = folder;
  // An empty folder gets no separator and becomes just SollumAssistant\.
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + kProductFolder;
}

std::wstring WithTrailingBackslash(const std::wstring& path) {
  if (path.empty() || path.back() == L'\\' || path.back() == L'/') return path;
  return path + L'\\';
}

bool IsAbsoluteInstallPath(const std::wstring& path) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // Only ASCII drive letters count; c:/x passes, 1:\x does not.
  if (path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && separator(path[2])) {
    return true;
  }
  // Network form: \\server passes, while \server and \\\server fail.
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

// 259 characters fit, since the terminator makes 260; 260 characters do not.
bool FitsMaxPath(const std::wstring& path) { return path.size() < kMaxPath; }
