// The program's module instance, stored at entry: the default module for loading resources.
#pragma once

#include <windows.h>

void SetAppInstance(HINSTANCE instance);
HINSTANCE AppInstance();
