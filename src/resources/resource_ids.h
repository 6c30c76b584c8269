// Resource ids shared by the .rc file and the code.
#pragma once

#define IDI_APP_ICON 101
#define IDR_SKIN_ZIP 133    // type "ZIPRES"
#define IDR_GAME_ICON 134   // type "CUSTOM"
#define IDR_REPORT_DLL 135  // type "CUSTOM"
