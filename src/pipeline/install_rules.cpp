#include "pipeline/install_rules.h"

#include <cwctype>

std::wstring PackageDownloadFolder(const std::wstring& tempPath, const ComponentItem& item) {
  return tempPath + item.localaddpath + L"\\";
}

std::wstring ComponentInstallFolder(const std::wstring& installPath, const ComponentItem& item) {
  return installPath + item.localaddpath;
}

std::wstring SetupFolder(const std::wstring& downloadFolder) { return downloadFolder + L"Setup\\"; }

std::wstring InstallerPath(const std::wstring& downloadFolder) { return SetupFolder(downloadFolder) + L"Stager.exe"; }

bool Md5Matches(const std::wstring& computed, const std::wstring& expected) {
  if (computed.empty() || computed.size() != expected.size()) return false;
  for (size_t i = 0; i < computed.size(); ++i) {
    if (std::towlower(computed[i]) != std::towlower(expected[i])) return false;
  }
  return true;
}

std::wstring InstallerSwitchText(ComponentId id, const std::string& pkgName, int32_t silentMode, bool createMarketIcon) {
  if (id == component_id::kMercato && pkgName.empty() && silentMode == 0 && !createMarketIcon) {
    return L"-nodesktopIcon";
  }
  return std::wstring();
}
