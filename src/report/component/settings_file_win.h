// Where "dr.ini" lives and how its text is read and written.
#pragma once

#include <optional>
#include <string>

namespace dr {

// "%ALLUSERSPROFILE%\Application Data\Corvane\Halvey\dr.ini", expanded; empty when it cannot be expanded.
std::wstring SettingsFilePath();
// The file's text; nothing when it is missing, unreadable or implausibly large.
std::optional<std::string> ReadSettingsFile(const std::wstring& path);
// Writes the text, creating the folders on the way. A failure is reported but changes nothing else.
bool WriteSettingsFile(const std::wstring& path, const std::string& text);

}  // namespace dr
