// Writing an embedded "CUSTOM" resource to a file.
#include <windows.h>

#include "util/file_ops.h"
#include "util/scoped_handle_win.h"

// Each step that fails returns false, and a resource of size zero also counts as a failure.
bool ExtractCustomResource(HMODULE module, unsigned resourceId, const std::wstring& path) {
  if (module == nullptr || path.empty()) return false;
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"CUSTOM");
  if (resource == nullptr) return false;
  const DWORD size = ::SizeofResource(module, resource);
  if (size == 0) return false;
  HGLOBAL loaded = ::LoadResource(module, resource);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return false;

  // CREATE_ALWAYS replaces any existing file at path, so a failed write can leave it truncated.
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_ALL, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  // True only when a single write call takes all size bytes.
  return ::WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
}
