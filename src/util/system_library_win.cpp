#include "util/system_library_win.h"

#include <cwchar>

ScopedModule LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const UINT folderLength = ::GetSystemDirectoryW(path, MAX_PATH);
  const size_t nameLength = std::wcslen(name);
  if (folderLength == 0 || folderLength + 1 + nameLength >= MAX_PATH) {
    if (folderLength != 0) ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return ScopedModule();
  }
  path[folderLength] = L'\\';
  std::wmemcpy(path + folderLength + 1, name, nameLength + 1);
  // With a full path, this flag makes the loader look for the library's own imports beside it, in the
  // system folder, before anywhere else; that holds even where the default search cannot be restricted.
  return ScopedModule(::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

ScopedFileHandle HoldFileForLoading(const std::wstring& path) {
  // FILE_SHARE_READ alone: readers (the digest, the version check, the loader) may open it; writers,
  // renames and deletes fail with a sharing violation until the handle is closed.
  return ScopedFileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

ScopedModule LoadHeldLibraryNow(const std::wstring& path, DWORD* error) {
  // The library sits in a folder its user can write to: its imports must never be looked up there.
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // A system without the restricted search: the default order, which never starts at the library's folder.
    module = ::LoadLibraryExW(path.c_str(), nullptr, 0);
  }
  *error = module != nullptr ? ERROR_SUCCESS : ::GetLastError();
  return ScopedModule(module);
}
