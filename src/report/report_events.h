// Usage event codes (first argument of DataReport::Report) and button numbers (DataReport::ReportClick).
#pragma once

#include <cstdint>

namespace report_event {
inline constexpr int32_t kPrepareStart = 1;          // the main window starts preparing its pages
inline constexpr int32_t kAllInstalled = 2;          // preparation finds everything installed
inline constexpr int32_t kStaleInstallFound = 3;     // first damaged component subkey of an earlier install
inline constexpr int32_t kCatalogueStart = 100;
inline constexpr int32_t kCatalogueFailed = 101;     // value1: the run's error code
inline constexpr int32_t kCatalogueDownloaded = 102;
inline constexpr int32_t kDownloadPhaseStart = 200;
inline constexpr int32_t kDownloadStart = 201;       // value2: component number
inline constexpr int32_t kDownloadFailed = 202;      // value1 error (20, 21), value2 component, value3 HTTP status,
                                                     // value4 download error
inline constexpr int32_t kDownloadDone = 203;        // value2: component number
inline constexpr int32_t kDownloadPhaseDone = 204;
inline constexpr int32_t kLeaveDuringDownload = 205;
inline constexpr int32_t kInstallPhaseStart = 300;
inline constexpr int32_t kInstallStart = 301;        // value2: component number
inline constexpr int32_t kInstallFailed = 302;       // value1 error code, value2 component number or -1
inline constexpr int32_t kInstallDone = 303;         // value2: component number
inline constexpr int32_t kInstallPhaseDone = 304;
inline constexpr int32_t kLeaveDuringInstall = 305;
inline constexpr int32_t kErrorShown = 1001;         // value1: the run's error code
inline constexpr int32_t kCrash = 1002;
inline constexpr int32_t kWindowDestroyed = 1003;    // value1: the stage reached
}  // namespace report_event

namespace report_button {
inline constexpr int32_t kInstall = 0;        // "install_btn"
inline constexpr int32_t kCustomInstall = 1;  // "custom_install_btn"
inline constexpr int32_t kBrowse = 2;         // "browser_btn"
inline constexpr int32_t kComplete = 4;       // "complete_btn"
inline constexpr int32_t kMinimize = 5;       // "minimum_btn"
inline constexpr int32_t kClose = 6;          // "close_btn"
}  // namespace report_button
