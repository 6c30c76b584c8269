// The Windows side of util/secure_paths.h: protected folders, files held against other accounts while
// they are checked and run, and the link check before a write into a folder the user controls.
#pragma once

#include <windows.h>

#include <string>

#include "util/scoped_handle_win.h"

// Creates `path` with the protected DACL. False with the system's error set (ERROR_ALREADY_EXISTS when
// something is there already: an existing folder is never taken over).
bool CreateProtectedFolder(const std::wstring& path);
// Creates every missing folder of `path` with the protected DACL; folders that exist are left as they
// are. True when `path` is a folder afterwards.
bool CreateProtectedFolderIfMissing(const std::wstring& path);

// Gives an open file (opened with WRITE_DAC, and WRITE_OWNER for the owner) the protected DACL and the
// Administrators as owner, so that an account that owned it before keeps no right over it.
bool ProtectHeldFile(HANDLE file);

// Opens a file for hashing and holding: read and delete access, shared for reading only, so nobody else
// can write, rename or delete it while the handle is open.
ScopedFileHandle OpenFileToHold(const std::wstring& path);
// Renames the open file to `target` (same volume) through its own handle, replacing what is there.
bool MoveHeldFile(HANDLE file, const std::wstring& target);

// A new folder below `parent` with the protected DACL and a name that did not exist before; its path
// with a trailing backslash, or empty (system error set). `held` keeps it open without delete sharing,
// so it cannot be renamed or removed while the run uses it.
std::wstring CreateFreshRunFolder(const std::wstring& parent, ScopedFileHandle* held);

// True when `path` names a folder on a local fixed drive by its drive letter.
bool IsLocalFixedFolder(const std::wstring& path);

// True when something exists at `path` and is a reparse point (junction, symbolic link, mount point).
bool IsLinkPath(const std::wstring& path);
// Before writing `file` in a folder the user controls: the first link from the user's profile folder
// down to the file, or empty when the write may go ahead.
std::wstring FindLinkBeforeWrite(const std::wstring& file);

// True when the two open files are one file (same volume serial number and file index).
bool SameFile(HANDLE first, HANDLE second);
// True when `module` was mapped from the file `file` holds.
bool IsModuleOfFile(HMODULE module, HANDLE file);
