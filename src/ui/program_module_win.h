// The module the windows load their resources from (the skin archive, the game icon): the program's
// instance, handed over by the entry.
#pragma once

#include <windows.h>

void SetProgramModule(HINSTANCE instance);
HINSTANCE ProgramModule();
