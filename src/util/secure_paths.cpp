/*
 * Turns path text into the lists and names the Windows security code acts on. Paths are compared
 * with ASCII case folding and with "/" read as "\". PathsFromRootDown lists every folder from a
 * root down to a file, and FirstLinkOnPath returns the first of them that the supplied test calls
 * a link.
 */
#include "util/secure_paths.h"

#include "util/ascii_text.h"

// Users get FILE_GENERIC_READ | FILE_GENERIC_EXECUTE (0x1200a9).
const wchar_t kProtectedFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// `path` with "/" made "\" and no trailing separator (but a drive root keeps its "X:\").
std::wstring Normalised(const std::wstring& path) {
  std::wstring out = path;
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  while (out.size() > 3 && out.back() == L'\\') out.pop_back();
  return out;
}

// The match must end at a separator: "C:\ab" is not below "C:\a", but "C:\a\b" and "C:\a" itself
// are. Any path is below a root such as "C:\" that ends with one.
bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (AsciiLower(path[i]) != AsciiLower(folder[i])) return false;
  }
  return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

}  // namespace

bool IsDriveLetterFolderText(const std::wstring& path) {
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

// Root "C:\U" and file "C:\U\a\b.txt" give "C:\U", "C:\U\a", "C:\U\a\b.txt". A file that has no
// drive letter and is not below the root gives only itself, and runs of separators are skipped.
std::vector<std::wstring> PathsFromRootDown(const std::wstring& root, const std::wstring& file) {
  const std::wstring target = Normalised(file);
  std::wstring start = Normalised(root);
  if (!StartsWithFolder(target, start)) {
    if (!IsDriveLetterFolderText(target)) return {target};
    start = target.substr(0, 3);
  }
  std::vector<std::wstring> paths{start};
  for (size_t at = start.size(); at < target.size();) {
    if (target[at] == L'\\') {
      ++at;
      continue;
    }
    const size_t next = target.find(L'\\', at);
    if (next == std::wstring::npos) break;
    paths.push_back(target.substr(0, next));
    at = next + 1;
  }
  // When the file is the root itself, the list holds it only once.
  if (paths.back() != target) paths.push_back(target);
  return paths;
}

std::wstring FirstLinkOnPath(const std::vector<std::wstring>& paths,
                             const std::function<bool(const std::wstring&)>& isLink) {
  for (const std::wstring& path : paths) {
    if (isLink(path)) return path;
  }
  return std::wstring();
}

std::wstring RunFolderName(uint32_t random) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring name = L"Run";
  // Most significant digit first: 0x1A2B3C4D gives "Run1A2B3C4D".
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(random >> shift) & 0xF];
  return name;
}
