// Code-page conversions through the system: the size is asked for first, then the text converted.
#include <windows.h>

#include "util/text_convert.h"

namespace {

// A negative length converts up to the NUL, which the system then counts in its result.
std::wstring ToWide(UINT codePage, const char* text, int length) {
  // An empty string comes back for a null pointer or a zero length, and also when either system
  // call fails (returns zero or less), so an empty result covers both empty input and a failed
  // conversion.
  if (text == nullptr || length == 0) return std::wstring();
  // With no output buffer the call only reports how many wide characters the conversion needs; for
  // a negative length that count includes the terminating NUL.
  const int needed = ::MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  if (needed <= 0) return std::wstring();
  // The buffer is sized to exactly the reported count, so the second call fills it in place.
  std::wstring result(static_cast<size_t>(needed), L'\0');
  const int written = ::MultiByteToWideChar(codePage, 0, text, length, result.data(), needed);
  if (written <= 0) return std::wstring();
  // Trims to the count the second call actually wrote.
  result.resize(static_cast<size_t>(written));
  // Example: with length -1, "ab" converts to three characters, the last a NUL, and popping it
  // leaves two. This is done only for negative lengths, so an explicit length keeps whatever NUL
  // it covers.
  if (length < 0 && !result.empty() && result.back() == L'\0') result.pop_back();
  return result;
}

// Works like ToWide in the other direction; the two trailing null arguments leave the
// default-character handling to the system.
std::string ToNarrow(UINT codePage, const wchar_t* text, int length) {
  if (text == nullptr || length == 0) return std::string();
  const int needed = ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string result(static_cast<size_t>(needed), '\0');
  const int written = ::WideCharToMultiByte(codePage, 0, text, length, result.data(), needed, nullptr, nullptr);
  if (written <= 0) return std::string();
  result.resize(static_cast<size_t>(written));
  if (length < 0 && !result.empty() && result.back() == '\0') result.pop_back();
  return result;
}

}  // namespace

// CP_UTF8 converts UTF-8, and CP_ACP converts the system's current ANSI code page.
std::wstring Utf8ToWide(const char* text, int length) { return ToWide(CP_UTF8, text, length); }
std::string WideToUtf8(const wchar_t* text, int length) { return ToNarrow(CP_UTF8, text, length); }
std::wstring AnsiToWide(const char* text, int length) { return ToWide(CP_ACP, text, length); }
std::string WideToAnsi(const wchar_t* text, int length) { return ToNarrow(CP_ACP, text, length); }

bool HasDoubleByteChars(const std::wstring& path) {
  // The path is narrowed to the ANSI code page and each byte is tested, so any lead byte of a
  // double-byte character gives true; a path that does not convert yields no bytes and so false.
  for (char c : WideToAnsi(path)) {
    if (::IsDBCSLeadByte(static_cast<BYTE>(c))) return true;
  }
  return false;
}
