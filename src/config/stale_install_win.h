// An earlier installation whose component folder has gone.
#pragma once

// True at the first subkey of HKEY_LOCAL_MACHINE "Software\Corvane\Kelvara" whose "InstallPath" is set
// but names no folder (missing, or a file).
bool HasDamagedComponentKey();
