/*
 * Enumerates the subkeys of the product key under HKEY_LOCAL_MACHINE in index order, reads each
 * one's "InstallPath" and reports true at the first path that is set but is not a folder. It
 * returns false when the product key cannot be opened or enumeration stops.
 */
#include <windows.h>

#include <string>

#include "config/stale_install_win.h"
#include "util/paths.h"
#include "util/reg_key.h"

bool HasDamagedComponentKey() {
  RegKey product;
  // Write access is requested as well, so a caller that cannot write to the key gets false.
  if (product.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return false;
  for (DWORD index = 0;; ++index) {
    wchar_t name[MAX_PATH] = {};
    DWORD nameLength = MAX_PATH;
    if (::RegEnumKeyExW(product.Handle(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    const std::wstring path = std::wstring(kProductKeyPath) + L"\\" + name;
    RegKey component;
    // A subkey that cannot be opened, or has no readable InstallPath, is skipped.
    if (component.Open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ | KEY_WRITE) != ERROR_SUCCESS) continue;
    wchar_t installPath[MAX_PATH + 1] = {};
    DWORD capacity = MAX_PATH + 1;
    if (component.QueryString(L"InstallPath", installPath, &capacity) != ERROR_SUCCESS) continue;
    if (installPath[0] != L'\0' && !IsFolder(installPath)) return true;
  }
}
