// Folders and files an elevated process may trust: the security it gives the folders it creates, which
// configured folders it accepts, and whether a path it is about to write through holds a link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A protected DACL: SYSTEM and Administrators full control, Users read and execute, nothing inherited
// from the parent (a drive root grants "Authenticated Users: Modify", which would let any account
// change what an administrator later runs). Inherited by everything created inside.
extern const wchar_t kProtectedFolderSddl[];

// A folder text of the form "X:\..." (or "X:/..."): a drive letter, nothing else in front. Network
// shares ("\\server\share"), device and namespace paths ("\\.\", "\\?\", "\??\") and relative paths
// are refused; whether the drive is a local fixed one is asked of the system separately.
bool IsDriveLetterFolderText(const std::wstring& path);

// The folders to check before writing `file`: every folder from `root` (included) down to the one
// holding the file, then the file itself. When the file is not below `root` (letter case ignored), or
// `root` is empty, the walk starts at the file's drive root instead. Separators may be "\" or "/".
std::vector<std::wstring> PathsFromRootDown(const std::wstring& root, const std::wstring& file);

// The first of `paths` that `isLink` names a link, or empty when none is: a write through a link
// would land wherever the link's owner pointed it.
std::wstring FirstLinkOnPath(const std::vector<std::wstring>& paths,
                             const std::function<bool(const std::wstring&)>& isLink);

// A name for a fresh run folder from a random number: "Run" and eight hexadecimal digits.
std::wstring RunFolderName(uint32_t random);
