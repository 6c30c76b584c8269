// The small decisions of the download and installation steps, kept apart from the file and process work.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/component_item.h"
#include "pipeline/component_table.h"

// tempPath + localaddpath + "\" (plain concatenation, as the folders are configured).
std::wstring PackageDownloadFolder(const std::wstring& tempPath, const ComponentItem& item);
// installPath + localaddpath.
std::wstring ComponentInstallFolder(const std::wstring& installPath, const ComponentItem& item);
// The folder a package unpacks next to itself, and the installer in it.
std::wstring SetupFolder(const std::wstring& downloadFolder);
std::wstring InstallerPath(const std::wstring& downloadFolder);

// Catalogue hash against a computed one, letter case ignored. An empty digest (the file could not be
// read) never matches, not even an empty catalogue hash.
bool Md5Matches(const std::wstring& computed, const std::wstring& expected);

// The installer's switch text: "-nodesktopIcon" only for the market component of a launcher without
// a game package, in window mode, that was not asked for the market's own desktop icon.
std::wstring InstallerSwitchText(ComponentId id, const std::string& pkgName, int32_t silentMode, bool createMarketIcon);

// A package's own exit code 1000 also means success; the installer's does not.
inline bool PackageSucceeded(uint32_t exitCode) { return exitCode == 0 || exitCode == 1000; }
inline bool InstallerSucceeded(uint32_t exitCode) { return exitCode == 0; }
