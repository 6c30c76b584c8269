// The program's own file and the user's special folders. Paths are returned without a trailing backslash.
#pragma once

#include <string>

std::wstring GetProgramFileName();
std::wstring GetProgramFolder();
std::wstring GetLocalAppDataFolder();
// What is at `path`: anything at all, a file (not a folder), a folder.
bool PathExists(const std::wstring& path);
bool IsFile(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// Creates the folder with all missing parents when it does not exist; true when it exists afterwards.
bool CreateFolderIfMissing(const std::wstring& path);
// The absolute form of a path ("." and ".." resolved, separators made backslashes); the path itself when
// it cannot be formed.
std::wstring FullPath(const std::wstring& path);
