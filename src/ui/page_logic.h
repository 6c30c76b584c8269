// The decisions behind what the installer window shows, kept apart from the window so they build and
// run natively: the progress and installing texts, the background rotation and the error line.
#pragma once

#include <cstdint>
#include <string>

// --- download progress ---------------------------------------------------------------------------------

// The percent as a decimal stream writes it with precision 3 in its default notation: at most three
// significant digits (0, 7.5, 45.7, 100). A value that is not a number reads as 0.
std::wstring FormatPercent(double percent);

// The value the progress bar takes: the percent cut towards zero, kept inside 0..100 (a bar ignores
// values outside its range anyway; this keeps the conversion itself defined for any double).
int ProgressBarValue(double percent);

// "<downloading text><percent>%", e.g. "Downloading Riverlet...completed.45.7%".
std::wstring DownloadingStatusText(const std::wstring& downloadingText, double percent);

// --- installing dots -----------------------------------------------------------------------------------

// One step of the installing animation: 1, 2, 3, 4, 1, ... (the count starts at 0).
int NextDotCount(int dotCount);

// "<installing text>" followed by `dotCount` full stops.
std::wstring InstallingStatusText(const std::wstring& installingText, int dotCount);

// --- background rotation -------------------------------------------------------------------------------

// The next background image number: one more while that stays within `bkgPngNumber`, else 1. So with
// 3 images the counter (starting at 1) runs 2, 3, 1, 2, ...; with 0 or 1 images it stays at 1.
int NextBackgroundIndex(int backgroundIndex, int32_t bkgPngNumber);

// The archive entry whose presence says that a language has background images of its own.
std::wstring LanguageBackgroundProbe(const std::wstring& language);

// "img/bkg/default/bkg<N>.png", or the language's own set "img/bkg/<language>/bkg<N>.png".
std::wstring BackgroundImagePath(bool useDefaultBackground, const std::wstring& language, int index);

// --- error page ----------------------------------------------------------------------------------------

// "<reason> <code label><code>", e.g. "Unknown error. Error code: 99" (the code label carries its own
// trailing blank in every language).
std::wstring ErrorPageText(const std::wstring& reasonText, const std::wstring& codeLabel, int32_t errorCode);

// --- window choice -------------------------------------------------------------------------------------

// The silent window runs only for silentMode 1; 0, a missing key and any other value get the normal
// window, so a mistyped block never leaves the user without a window to see and close.
bool UsesSilentWindow(int32_t silentMode);
