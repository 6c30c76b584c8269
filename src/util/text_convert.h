// Conversions between narrow and wide (UTF-16 on Windows) text. A negative length means "up to the NUL".
#pragma once

#include <string>
#include <string_view>

std::wstring Utf8ToWide(const char* text, int length = -1);
std::string WideToUtf8(const wchar_t* text, int length = -1);
std::wstring AnsiToWide(const char* text, int length = -1);  // the system ANSI code page
std::string WideToAnsi(const wchar_t* text, int length = -1);

inline std::wstring Utf8ToWide(const std::string& text) { return Utf8ToWide(text.data(), static_cast<int>(text.size())); }
inline std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.data(), static_cast<int>(text.size())); }
inline std::wstring AnsiToWide(const std::string& text) { return AnsiToWide(text.data(), static_cast<int>(text.size())); }
inline std::string WideToAnsi(const std::wstring& text) { return WideToAnsi(text.data(), static_cast<int>(text.size())); }
inline std::wstring Utf8ToWide(std::string_view text) { return Utf8ToWide(text.data(), static_cast<int>(text.size())); }
inline std::string WideToUtf8(std::wstring_view text) { return WideToUtf8(text.data(), static_cast<int>(text.size())); }

// True when the path, in the ANSI code page, holds a double-byte lead byte.
bool HasDoubleByteChars(const std::wstring& path);
