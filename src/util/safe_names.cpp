#include "util/safe_names.h"

namespace {

bool IsForbiddenNameChar(wchar_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case L'<': case L'>': case L':': case L'"': case L'/': case L'\\': case L'|': case L'?': case L'*':
      return true;
    default:
      return false;
  }
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices, with any extension and in any case:
// "NUL.apk" would write into nothing and "CON" to a console instead of a file.
bool IsDeviceName(const std::wstring& name) {
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

}  // namespace

bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (IsForbiddenNameChar(c)) return false;
  }
  // Windows drops trailing dots and blanks, which would let "..." or ".. " mean "..".
  const wchar_t last = name.back();
  return last != L'.' && last != L' ' && !IsDeviceName(name);
}

bool IsRelativeSubPath(const std::wstring& path) {
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t end = path.find_first_of(L"\\/", start);
    const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // An empty part is a root ("\x"), a doubled separator or a trailing one; only the last is harmless.
    if (part.empty()) {
      if (end == std::wstring::npos && start > 0) return true;
      return false;
    }
    if (!IsPlainName(part)) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

namespace {

// Desktop folder, name and ".lnk" must fit the classic path limit the shell link is saved within.
constexpr size_t kMaxShortcutNameLength = 128;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

std::wstring MakeShortcutName(const std::wstring& name) {
  std::wstring safe;
  for (wchar_t c : name) safe.push_back(IsForbiddenNameChar(c) ? L'_' : c);
  if (safe.size() > kMaxShortcutNameLength) {
    safe.resize(kMaxShortcutNameLength);
    if (IsHighSurrogate(safe.back())) safe.pop_back();  // never half a character
  }
  // Windows drops these itself, so "Game." and "Game" would be one file, and ".." would be a folder.
  while (!safe.empty() && (safe.back() == L'.' || safe.back() == L' ')) safe.pop_back();
  if (!safe.empty() && IsDeviceName(safe)) safe.insert(safe.begin(), L'_');
  return safe;
}

}  // namespace

std::wstring ShortcutFileName(const std::wstring& name, const std::wstring& fallback) {
  const std::wstring safe = MakeShortcutName(name);
  return safe.empty() ? MakeShortcutName(fallback) : safe;
}
