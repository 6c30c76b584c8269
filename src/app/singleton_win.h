// One running copy per logon session.
#pragma once

#include <windows.h>

#include "util/scoped_handle_win.h"

// True when this process is the only instance in its logon session; the mutex is left in holder.
bool CheckSingleton(ScopedHandle* holder);
