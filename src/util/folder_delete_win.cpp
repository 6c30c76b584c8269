// Removing a folder with everything in it, now or at the next restart.
#include <windows.h>

#include "util/file_ops.h"
#include "util/scoped_handle_win.h"

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool RemovePath(const std::wstring& path, bool isFolder, bool delayUntilReboot) {
  if (isFolder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) return true;
  // A folder still holding files that are only scheduled can itself go at the restart, after them.
  return delayUntilReboot && ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

bool DeleteFolderTree(const std::wstring& folder, std::vector<std::wstring>* failedFiles, bool delayUntilReboot) {
  // An empty text would name the root of the current drive.
  if (folder.empty()) return false;
  std::wstring prefix = folder;
  if (prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';

  // The folder itself may be a link (a junction named "Setup" planted in a download folder): it goes as
  // a link, and what it points at is never listed, let alone deleted.
  const DWORD attributes = ::GetFileAttributesW(prefix.substr(0, prefix.size() - 1).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const std::wstring link = prefix.substr(0, prefix.size() - 1);
    const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemovePath(link, true, delayUntilReboot)
                                                                 : RemovePath(link, false, delayUntilReboot);
    if (!removed && failedFiles) failedFiles->push_back(folder);
    return removed;
  }

  WIN32_FIND_DATAW entry{};
  ScopedFindHandle listing(::FindFirstFileW((prefix + L"*").c_str(), &entry));
  if (!listing) return false;

  bool removedAll = true;
  do {
    if (IsDotEntry(entry.cFileName)) continue;
    const std::wstring path = prefix + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A link to a folder elsewhere is removed as a link: what it points at is not ours to delete.
      const bool ok = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                          ? RemovePath(path, true, delayUntilReboot)
                          : DeleteFolderTree(path, failedFiles, delayUntilReboot);
      if (!ok) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT && failedFiles) failedFiles->push_back(path);
        removedAll = false;
      }
      continue;
    }
    const bool ok = delayUntilReboot ? ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE
                                     : ::DeleteFileW(path.c_str()) != FALSE;
    if (!ok) {
      if (failedFiles) failedFiles->push_back(path);
      removedAll = false;
    }
  } while (::FindNextFileW(listing.Get(), &entry));
  listing.Reset();

  if (!RemovePath(folder, true, delayUntilReboot)) {
    if (failedFiles) failedFiles->push_back(folder);
    removedAll = false;
  }
  return removedAll;
}
