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

}  // namespace

bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (IsForbiddenNameChar(c)) return false;
  }
  // Windows drops trailing dots and blanks, which would let "..." or ".. " mean "..".
  const wchar_t last = name.back();
  return last != L'.' && last != L' ';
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
