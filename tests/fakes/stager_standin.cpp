// Stand-in for the component installer "Stager.exe". Its package unpacked it into "Setup\" together
// with "stager.ini" ([component] id, key, version) and the component's files under "payload\". It
// reads the component's "InstallPath" from its key under HKEY_LOCAL_MACHINE, copies the files there,
// writes the key's "Version" and exits 0. control.ini section [stager], key = component id, gives
// another exit code (then nothing is installed); [stager.sleep] makes it wait that many ms first.
#include <windows.h>

#include <string>

#include "standin_support.h"

namespace {

std::wstring IniText(const std::wstring& file, const wchar_t* key) {
  wchar_t value[MAX_PATH] = {};
  ::GetPrivateProfileStringW(L"component", key, L"", value, MAX_PATH, file.c_str());
  return value;
}

std::wstring ReadInstallPath(HKEY key) {
  wchar_t path[MAX_PATH] = {};
  DWORD size = sizeof(path) - sizeof(wchar_t);
  DWORD type = 0;
  if (::RegQueryValueExW(key, L"InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::wstring();
  }
  return path;
}

bool CopyPayload(const std::wstring& from, const std::wstring& to) {
  ::CreateDirectoryW(to.c_str(), nullptr);
  WIN32_FIND_DATAW entry{};
  HANDLE listing = ::FindFirstFileW((from + L"\\*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring target = to + L"\\" + entry.cFileName;
    standin::CreateParentFolders(target);
    ok = ::CopyFileW((from + L"\\" + entry.cFileName).c_str(), target.c_str(), FALSE) && ok;
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return ok;
}

}  // namespace

int wmain() {
  const std::wstring setup = standin::FolderOf(standin::OwnPath());
  const std::wstring ini = setup + L"\\stager.ini";
  const std::wstring id = IniText(ini, L"id");
  const std::wstring keyPath = IniText(ini, L"key");

  nlohmann::json record = standin::BaseRecord("stager");
  record["id"] = WideToUtf8(id);
  HKEY key = nullptr;
  std::wstring installPath;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
    installPath = ReadInstallPath(key);
  }
  record["installPath"] = WideToUtf8(installPath);
  standin::AppendRecord(record);

  if (const int sleepMs = standin::ControlInt(L"stager.sleep", id, 0)) ::Sleep(static_cast<DWORD>(sleepMs));
  const int exitCode = standin::ControlInt(L"stager", id, 0);
  if (exitCode == 0 && key != nullptr && !installPath.empty()) {
    if (!CopyPayload(setup + L"\\payload", installPath)) return 3;
    const std::wstring version = IniText(ini, L"version");
    ::RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                     static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  }
  if (key != nullptr) ::RegCloseKey(key);
  return exitCode;
}
