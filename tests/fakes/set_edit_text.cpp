// Puts a text into the first edit box of a top-level window, as a paste would: for texts a test cannot
// type reliably (characters the X keyboard map lacks are typed by remapping a key for a moment, and a
// busy Wine may read the key after the remap is undone). The text comes from a UTF-8 file, so it does
// not depend on the locale Wine converts command lines with.
//   set_edit_text.exe <window name> <UTF-8 text file>
// Exit code 0 when set, 1 when no such window or edit box exists, 4 when the file cannot be read.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::string utf8;
  if (FILE* in = _wfopen(argv[2], L"rb")) {
    char piece[512];
    for (size_t got; (got = std::fread(piece, 1, sizeof(piece), in)) > 0;) utf8.append(piece, got);
    std::fclose(in);
  } else {
    return 4;
  }
  std::wstring text(utf8.size(), L'\0');
  text.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                         text.data(), static_cast<int>(text.size()))));
  const HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 1;
  const HWND edit = ::FindWindowExW(window, nullptr, L"Edit", nullptr);
  if (edit == nullptr) return 1;
  return ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) ? 0 : 3;
}
