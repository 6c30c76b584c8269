// Asks Windows to treat the process as aware of the system DPI, so that skinned windows are not
// stretched blurrily on scaled displays.
#pragma once

namespace toolkit {

// Shcore's SetProcessDpiAwareness where the system has it, else SetProcessDPIAware. True when either
// took effect or the awareness had already been set.
bool RequestSystemDpiAwareness();

}  // namespace toolkit
