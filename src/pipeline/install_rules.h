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

// The folder the user picked in the folder dialog, made into the product's folder: unchanged when it
// already names it ("sollumassistant" anywhere, letter case ignored), else with a backslash ensured and
// "SollumAssistant\" appended. D:\Games -> D:\Games\SollumAssistant\; E:\SOLLUMASSISTANT stays.
std::wstring WithProductFolder(const std::wstring& folder);

// The install folder as the pipeline takes it: with a trailing backslash, since component folders are
// appended to it directly (D:\Games + Mercato would otherwise become D:\GamesMercato).
std::wstring WithTrailingBackslash(const std::wstring& path);

// A drive path ("D:\...", "D:/...") or a network path ("\\server\share..."). A relative path would
// depend on the program's current folder, which is nowhere a user would look for the installation.
bool IsAbsoluteInstallPath(const std::wstring& path);

// Whether a path fits the classic path limit of 260 characters with its terminator; the folder dialog,
// the package programs and the installer all work within it.
bool FitsMaxPath(const std::wstring& path);

// A package's own exit code 1000 also means success; the installer's does not.
inline bool PackageSucceeded(uint32_t exitCode) { return exitCode == 0 || exitCode == 1000; }
inline bool InstallerSucceeded(uint32_t exitCode) { return exitCode == 0; }
