/*
 * Converts UTF-8 to UTF-16 and back with two calls each: one without a buffer to learn the length,
 * and one that fills a string of exactly that size.
 */
#include "toolkit/wide_text_win.h"

#include <windows.h>

#include <climits>

namespace toolkit {

std::wstring WideFromUtf8(std::string_view text) {
  // The API counts in int, so input that is longer, like empty input, gives an empty string;
  // because the lengths are explicit, no terminator is converted.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
  return narrow;
}

}  // namespace toolkit
