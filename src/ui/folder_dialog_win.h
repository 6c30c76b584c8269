// The shell's folder dialog, shown from a thread of its own.
#pragma once

#include <windows.h>

#include <string>

// Shows the shell folder dialog (file-system folders only, new style) owned by `owner` with `title`.
// True with the chosen folder's path; false when the user cancelled or the choice has no file-system
// path. The new-style dialog needs a single-threaded apartment, which the program's window thread is
// not, so the dialog runs on a helper thread while the calling thread keeps its windows answering
// (the dialog disables its owner and talks to it across the threads).
bool PickFolder(HWND owner, const std::wstring& title, std::wstring* path);
