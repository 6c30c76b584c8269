#include <windows.h>

#include <cstring>

#include "util/text_convert.h"

namespace {

int LengthOf(const char* text, int length) { return length < 0 ? static_cast<int>(std::strlen(text)) : length; }
int LengthOf(const wchar_t* text, int length) { return length < 0 ? static_cast<int>(std::wcslen(text)) : length; }

std::wstring ToWide(UINT codePage, const char* text, int length) {
  if (text == nullptr) return {};
  length = LengthOf(text, length);
  if (length == 0) return {};
  const int size = ::MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(codePage, 0, text, length, out.data(), size);
  return out;
}

std::string FromWide(UINT codePage, const wchar_t* text, int length) {
  if (text == nullptr) return {};
  length = LengthOf(text, length);
  if (length == 0) return {};
  const int size = ::WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* text, int length) { return ToWide(CP_UTF8, text, length); }
std::string WideToUtf8(const wchar_t* text, int length) { return FromWide(CP_UTF8, text, length); }
std::wstring AnsiToWide(const char* text, int length) { return ToWide(CP_ACP, text, length); }
std::string WideToAnsi(const wchar_t* text, int length) { return FromWide(CP_ACP, text, length); }

bool HasDoubleByteChars(const std::wstring& path) {
  for (const char c : WideToAnsi(path)) {
    if (::IsDBCSLeadByte(static_cast<BYTE>(c))) return true;
  }
  return false;
}
