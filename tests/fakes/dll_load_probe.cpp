// Shows where libraries come from, for the library-planting and held-file tests.
//   dll_load_probe.exe bound     harden as the program does, then call one function of each library the
//                                program binds at run time (through the same delay-load binder)
//   dll_load_probe.exe plain     no hardening: load the same libraries by bare name (the control case)
//   dll_load_probe.exe held PATH load PATH as the program loads its report component: try to replace it
//                                while it is held, check it, load it
// Every loaded module is then listed as "module <full path>"; each step prints "<step> <error code>".
#include <windows.h>
#include <dbghelp.h>
#include <dwmapi.h>
#include <iphlpapi.h>
#include <lm.h>
#include <tlhelp32.h>
#include <uxtheme.h>
#include <winhttp.h>

#include <cstdio>
#include <string>

#include "app/process_hardening_win.h"
#include "util/md5_file_win.h"
#include "util/system_library_win.h"

namespace {

void Step(const char* name, DWORD code) { std::printf("%s %lu\n", name, code); }

void CallRuntimeLibraries() {
  Step("winhttp", WinHttpCheckPlatform() ? 0 : 1);
  DWORD ignored = 0;
  Step("version", ::GetFileVersionInfoSizeW(L"kernel32.dll", &ignored) != 0 ? 0 : 1);
  Step("dbghelp", ::ImagehlpApiVersion() != nullptr ? 0 : 1);
  ULONG interfaces = 0;
  Step("iphlpapi", ::GetNumberOfInterfaces(&interfaces));
  Step("netapi32", ::NetApiBufferFree(nullptr));
  Step("uxtheme", ::IsThemeActive() ? 0 : 1);
  BOOL composition = FALSE;
  Step("dwmapi", static_cast<DWORD>(::DwmIsCompositionEnabled(&composition)));
}

void LoadByBareName() {
  for (const wchar_t* name : {L"winhttp.dll", L"version.dll", L"dbghelp.dll", L"iphlpapi.dll", L"netapi32.dll",
                              L"uxtheme.dll", L"dwmapi.dll", L"shcore.dll"}) {
    const HMODULE module = ::LoadLibraryW(name);
    std::printf("plain %ls %lu\n", name, module != nullptr ? 0ul : ::GetLastError());
  }
}

void ListModules() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    Step("snapshot", ::GetLastError());
    return;
  }
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Module32FirstW(snapshot, &entry); more; more = ::Module32NextW(snapshot, &entry)) {
    std::printf("module %ls\n", entry.szExePath);
  }
  ::CloseHandle(snapshot);
}

DWORD ErrorOf(BOOL ok) { return ok ? 0 : ::GetLastError(); }

DWORD TryToWrite(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(file);
  return 0;
}

int Held(const std::wstring& path) {
  const std::wstring other = path + L".other";
  ::CopyFileW(path.c_str(), other.c_str(), FALSE);
  DWORD error = 0;
  ScopedModule module = LoadHeldLibrary(
      path,
      [&](const std::wstring& held) {
        Step("held-write", TryToWrite(held));
        Step("held-replace", ErrorOf(::MoveFileExW(other.c_str(), held.c_str(), MOVEFILE_REPLACE_EXISTING)));
        Step("held-rename", ErrorOf(::MoveFileExW(held.c_str(), (held + L".moved").c_str(), 0)));
        Step("held-delete", ErrorOf(::DeleteFileW(held.c_str())));
        const std::wstring digest = GetFileHexMd5(held);
        std::printf("held-md5 %ls\n", digest.empty() ? L"-" : digest.c_str());
        return !digest.empty();
      },
      &error);
  Step("load", module ? 0 : error);
  if (module) Step("loaded-write", TryToWrite(path));
  ListModules();  // while the library is still loaded

  // A check that fails leaves nothing loaded.
  DWORD rejected = 0;
  ScopedModule refused = LoadHeldLibrary(other, [](const std::wstring&) { return false; }, &rejected);
  Step("rejected", refused ? 0 : rejected);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"bound") {
    const ProcessHardening& hardening = HardenProcess();
    std::printf("restricted %d fallback %d heap %d\n", hardening.searchRestricted, hardening.fallbackUsed,
                hardening.heapTermination);
    CallRuntimeLibraries();
  } else if (mode == L"plain") {
    LoadByBareName();
  } else if (mode == L"held" && argc > 2) {
    HardenProcess();
    return Held(argv[2]);
  } else {
    return 2;
  }
  ListModules();
  std::fflush(stdout);
  return 0;
}
