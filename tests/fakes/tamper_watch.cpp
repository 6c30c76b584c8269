// Plays the other account that watches the download cache. As fast as it can it tries to open a
// package for writing and deleting, and the package in any run folder next to the cache for writing.
// Before it first finds the cached package held it only looks (opening and closing at once); once the
// package is held, every open that succeeds is a tampering in the gap between the check and the start,
// until the package has left the cache. Packages in run folders must never open for writing. Writes
// what it saw as JSON when the stop flag appears (or after 200 s).
//
//   tamper_watch.exe PACKAGE RUN_PARENT STOP_FLAG RESULT_JSON
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Opens for writing and deleting, sharing everything; writes into it when `tamper`. The error on failure.
DWORD TryOpen(const std::wstring& path, DWORD access, bool tamper) {
  HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  if (tamper) {
    DWORD written = 0;
    ::WriteFile(file, "tampered", 8, &written, nullptr);
  }
  ::CloseHandle(file);
  return ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  const std::wstring package = argv[1];
  const std::wstring runParent = argv[2];
  enum { kWatching, kHeld, kLeft } phase = kWatching;
  int tamperedInCache = 0, tamperedInRunFolder = 0, heldInRunFolder = 0;
  std::set<std::wstring> runFolders;
  const DWORD start = ::GetTickCount();
  while (::GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES && ::GetTickCount() - start < 200000) {
    if (phase != kLeft) {
      const DWORD error = TryOpen(package, GENERIC_WRITE | DELETE, phase == kHeld);
      if (error == ERROR_SUCCESS && phase == kHeld) ++tamperedInCache;
      if (error == ERROR_SHARING_VIOLATION) phase = kHeld;
      if (error == ERROR_FILE_NOT_FOUND && phase == kHeld) phase = kLeft;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE listing = ::FindFirstFileW((runParent + L"\\Run*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring folder = runParent + L"\\" + entry.cFileName;
        runFolders.insert(entry.cFileName);
        WIN32_FIND_DATAW inner{};
        HANDLE files = ::FindFirstFileW((folder + L"\\*.exe").c_str(), &inner);
        if (files == INVALID_HANDLE_VALUE) continue;
        do {
          const DWORD error = TryOpen(folder + L"\\" + inner.cFileName, GENERIC_WRITE, true);
          if (error == ERROR_SUCCESS) ++tamperedInRunFolder;
          if (error == ERROR_SHARING_VIOLATION) ++heldInRunFolder;
        } while (::FindNextFileW(files, &inner));
        ::FindClose(files);
      } while (::FindNextFileW(listing, &entry));
      ::FindClose(listing);
    }
    ::Sleep(1);
  }
  FILE* out = _wfopen(argv[4], L"wb");
  if (out == nullptr) return 3;
  std::fprintf(out,
               "{\"phase\": %d, \"tamperedInCache\": %d, \"tamperedInRunFolder\": %d, \"heldInRunFolder\": %d, "
               "\"runFolders\": %d}\n",
               static_cast<int>(phase), tamperedInCache, tamperedInRunFolder, heldInRunFolder,
               static_cast<int>(runFolders.size()));
  std::fclose(out);
  return 0;
}
