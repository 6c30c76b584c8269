// The program's first steps, before anything can load a library: restrict the library search to the
// system folder, and end the process on heap corruption instead of running on with a damaged heap.
#pragma once

#include <windows.h>

struct ProcessHardening {
  bool done = false;
  // SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) took effect.
  bool searchRestricted = false;
  // Systems without it: the current folder was taken out of the search and the system libraries that
  // Windows' own libraries load by bare name were loaded from the system folder first.
  bool fallbackUsed = false;
  DWORD searchError = ERROR_SUCCESS;
  bool heapTermination = false;
  DWORD heapError = ERROR_SUCCESS;
};

// Does the work once (later calls return the first outcome). Uses kernel32 only and no C++ runtime
// state, so it may run from a TLS callback before the C runtime starts.
const ProcessHardening& HardenProcess();

// Writes a Warn line (module "Main") for each hardening step that could not be taken.
void LogProcessHardening(const ProcessHardening& hardening);
