// Native stand-in for the system's code-page conversions, so portable code links and runs off Windows.
// wchar_t holds whole code points here (32 bits); the ANSI code page is taken to be UTF-8, which has no
// double-byte lead bytes. Malformed input becomes U+FFFD, as the system does without flags.
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "util/text_convert.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A negative length reads up to the NUL; any other value is taken as the exact count, NULs
// included.
size_t Extent(const char* text, int length) {
  return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}
size_t Extent(const wchar_t* text, int length) {
  return length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
}

std::wstring DecodeUtf8(const char* text, int length) {
  std::wstring out;
  if (text == nullptr) return out;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const size_t n = Extent(text, length);
  for (size_t i = 0; i < n;) {
    const uint8_t lead = p[i];
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    // Leads 0x80 to 0xBF (stray continuations) and 0xF8 to 0xFF fit no pattern and give one U+FFFD
    // per byte.
    size_t extra = 0;
    char32_t cp = 0, minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
      out.push_back(static_cast<wchar_t>(kReplacement));
      ++i;
      continue;
    }
    size_t taken = 1;
    // Collects at most `extra` continuation bytes and stops early at any other byte. The bytes
    // taken are consumed even when the result is rejected: for E2 82 41, E2 82 become U+FFFD and
    // 41 is read as "A".
    while (taken <= extra && i + taken < n && (p[i + taken] & 0xC0) == 0x80) {
      cp = (cp << 6) | (p[i + taken] & 0x3F);
      ++taken;
    }
    // Overlong forms fail `minimum` (C0 80 would give 0 < 0x80), and leads F5 to F7 go past
    // 0x10FFFF; both become U+FFFD, as do encoded surrogates.
    if (taken <= extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    out.push_back(static_cast<wchar_t>(cp));
    i += taken;
  }
  return out;
}

// Expects cp at most 0x10FFFF; EncodeUtf8 replaces anything above it first.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(const wchar_t* text, int length) {
  std::string out;
  if (text == nullptr) return out;
  const size_t n = Extent(text, length);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = static_cast<char32_t>(text[i]);
    // Text that came through UTF-16 may still carry a surrogate pair.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
      const char32_t low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D followed by DE00 gives 0x1F600, and both units are consumed.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A surrogate left unpaired, or a value above 0x10FFFF, is written as U+FFFD (EF BF BD).
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* text, int length) { return DecodeUtf8(text, length); }
std::string WideToUtf8(const wchar_t* text, int length) { return EncodeUtf8(text, length); }
std::wstring AnsiToWide(const char* text, int length) { return DecodeUtf8(text, length); }
std::string WideToAnsi(const wchar_t* text, int length) { return EncodeUtf8(text, length); }

bool HasDoubleByteChars(const std::wstring&) { return false; }
