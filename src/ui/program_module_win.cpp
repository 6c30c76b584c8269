/*
 * Stores the entry's instance; until it is set, the process's own module answers.
 */
#include "ui/program_module_win.h"

namespace {
HINSTANCE g_instance = nullptr;
}

void SetProgramModule(HINSTANCE instance) { g_instance = instance; }

HINSTANCE ProgramModule() { return g_instance != nullptr ? g_instance : ::GetModuleHandleW(nullptr); }
