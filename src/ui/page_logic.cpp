#include "ui/page_logic.h"

#include <cmath>
#include <cwchar>

std::wstring FormatPercent(double percent) {
  if (std::isnan(percent)) percent = 0;
  // "%.3g" writes what a stream with precision 3 writes; streams themselves would pull the locale
  // library into the program, a third of its size budget.
  wchar_t text[32];
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%.3g", percent);
  return text;
}

int ProgressBarValue(double percent) {
  if (!(percent > 0)) return 0;  // also NaN
  if (percent >= 100) return 100;
  return static_cast<int>(percent);
}

std::wstring DownloadingStatusText(const std::wstring& downloadingText, double percent) {
  return downloadingText + FormatPercent(percent) + L"%";
}

int NextDotCount(int dotCount) { return dotCount >= 1 && dotCount < 4 ? dotCount + 1 : 1; }

std::wstring InstallingStatusText(const std::wstring& installingText, int dotCount) {
  return installingText + std::wstring(dotCount > 0 ? static_cast<size_t>(dotCount) : 0, L'.');
}

int NextBackgroundIndex(int backgroundIndex, int32_t bkgPngNumber) {
  // Compared without forming backgroundIndex + 1, which cannot overflow this way.
  return backgroundIndex < bkgPngNumber ? backgroundIndex + 1 : 1;
}

std::wstring LanguageBackgroundProbe(const std::wstring& language) {
  return L"img/bkg/" + language + L"/bkg1.png";
}

std::wstring BackgroundImagePath(bool useDefaultBackground, const std::wstring& language, int index) {
  const std::wstring set = useDefaultBackground ? std::wstring(L"default") : language;
  return L"img/bkg/" + set + L"/bkg" + std::to_wstring(index) + L".png";
}

std::wstring ErrorPageText(const std::wstring& reasonText, const std::wstring& codeLabel, int32_t errorCode) {
  return reasonText + L" " + codeLabel + std::to_wstring(errorCode);
}

bool UsesSilentWindow(int32_t silentMode) { return silentMode == 1; }
