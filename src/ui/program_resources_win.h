// The module the windows load their resources from, and the ids of those resources (the skin archive,
// the game icon): the program's own, handed over by the entry, so the windows need not know the
// program's resource script.
#pragma once

#include <windows.h>

struct ProgramResources {
  HINSTANCE module = nullptr;  // none: the process's own module
  UINT skinArchiveId = 0;      // type "ZIPRES"; 0: none
  UINT gameIconId = 0;         // type "CUSTOM"; 0: none
};

void SetProgramResources(const ProgramResources& resources);
// The module is never null here.
ProgramResources GetProgramResources();
