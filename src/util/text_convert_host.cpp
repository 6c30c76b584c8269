// Native stand-ins: the "ANSI" code page is UTF-8 here, and wchar_t holds UTF-32 (UTF-16 is handled too).
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "util/text_convert.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(std::wstring& out, char32_t cp) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(cp);
}

std::wstring DecodeUtf8(const char* text, int length) {
  if (text == nullptr) return {};
  const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::wstring out;
  out.reserve(size);
  for (size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      AppendCodePoint(out, kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (; j < size && j <= i + extra && (bytes[j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (bytes[j] & 0x3F);
    if (j != i + 1 + extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendCodePoint(out, kReplacement);
      i = j;
      continue;
    }
    AppendCodePoint(out, cp);
    i = j;
  }
  return out;
}

std::string EncodeUtf8(const wchar_t* text, int length) {
  if (text == nullptr) return {};
  const size_t size = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < size) {
      const char32_t low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* text, int length) { return DecodeUtf8(text, length); }
std::string WideToUtf8(const wchar_t* text, int length) { return EncodeUtf8(text, length); }
std::wstring AnsiToWide(const char* text, int length) { return DecodeUtf8(text, length); }
std::string WideToAnsi(const wchar_t* text, int length) { return EncodeUtf8(text, length); }

bool HasDoubleByteChars(const std::wstring&) { return false; }
