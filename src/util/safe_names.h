// Values that become file or folder names: a stamped block or a downloaded catalogue must not be able to
// steer a write out of the folder it belongs to.
#pragma once

#include <string>

// A single file or folder name: no separators, no "." or "..", no characters Windows forbids in names,
// no control characters, not a device name (CON, NUL.apk, com1…), not empty.
bool IsPlainName(const std::wstring& name);

// A relative sub-folder path ("a", "a\b", or empty for "no sub-folder"): no drive, no root, no ".." part,
// every part a plain name.
bool IsRelativeSubPath(const std::wstring& path);

// The file name (without extension) of a desktop shortcut that shows `name`: characters a Windows file
// name cannot hold become "_", trailing dots and blanks go, a device name gets a "_" in front, and an
// overlong name is cut. The result is always a plain name, or empty when neither `name` nor `fallback`
// leaves anything ("Tale: Realm/Two" -> "Tale_ Realm_Two", "..\\..\\Outside" -> ".._.._Outside").
std::wstring ShortcutFileName(const std::wstring& name, const std::wstring& fallback);
