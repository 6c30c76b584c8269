/*
 * Holds the entry's module instance, falling back to the executable's own handle.
 */
#include "app/app_instance_win.h"

namespace {
HINSTANCE g_instance = nullptr;
}

void SetAppInstance(HINSTANCE instance) { g_instance = instance; }

HINSTANCE AppInstance() { return g_instance != nullptr ? g_instance : ::GetModuleHandleW(nullptr); }
