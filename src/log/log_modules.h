// The module tag of every run-log line, one per part of the program: the tag says where a line came from,
// and tests and support staff filter by it, so a part never writes under another's tag.
#pragma once

namespace log_module {
inline constexpr char kMain[] = "Main";               // the entry: start-up, reporting's start, shut-down
inline constexpr char kConfig[] = "GConfig";          // the process configuration
inline constexpr char kWindow[] = "MainWnd";          // the installer's windows, dialogs and texts
inline constexpr char kCatalogue[] = "ComponentXml";  // fetching the component catalogue
inline constexpr char kComponent[] = "Component";     // probing, downloading, installing, finishing
inline constexpr char kReport[] = "Report";           // usage reports over HTTPS
inline constexpr char kMachineId[] = "MacID";         // the machine identifier
inline constexpr char kToolkit[] = "Toolkit";         // the skinned window toolkit
}  // namespace log_module
