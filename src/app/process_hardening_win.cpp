#include "app/process_hardening_win.h"

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/system_library_win.h"

namespace {

// Constant-initialised: it is written before static construction may have run.
ProcessHardening g_hardening;

template <typename Function>
Function KernelFunction(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

// System libraries that other system libraries load by bare name (the theme engine for the common
// controls, the shell's property system, ...). Without the restricted search such a name is looked up
// in the program's folder first; loaded from the system folder now, the later look-up finds it in memory.
constexpr const wchar_t* kPreloadedByName[] = {
    L"uxtheme.dll", L"dwmapi.dll",  L"userenv.dll", L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
    L"cryptbase.dll", L"oleacc.dll", L"clbcatq.dll", L"version.dll", L"ntmarta.dll", L"profapi.dll",
};

void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  const auto setDefault = KernelFunction<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
  if (setDefault != nullptr) {
    if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      g_hardening.searchRestricted = true;
      return;
    }
    g_hardening.searchError = ::GetLastError();
  } else {
    g_hardening.searchError = ERROR_PROC_NOT_FOUND;
  }
  g_hardening.fallbackUsed = true;
  // An empty text takes the current folder out of the search order.
  ::SetDllDirectoryW(L"");
  // Kept loaded for good, so later loads by name find them; absent ones are no loss.
  for (const wchar_t* name : kPreloadedByName) LoadSystemLibrary(name).Take();
}

void TerminateOnHeapCorruption() {
  if (::HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0)) {
    g_hardening.heapTermination = true;
  } else {
    g_hardening.heapError = ::GetLastError();
  }
}

// Also on systems that offer them: SearchPathW never starts in the current folder, and the loader
// prefers the system folder for the imports of every later module. Neither is worth a log line.
void ExtraSearchRules() {
  using SetSearchPathModeFunction = BOOL(WINAPI*)(DWORD);
  if (const auto setMode = KernelFunction<SetSearchPathModeFunction>("SetSearchPathMode")) {
    setMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
  }
  using SetProcessMitigationPolicyFunction = BOOL(WINAPI*)(int, PVOID, SIZE_T);
  if (const auto setPolicy = KernelFunction<SetProcessMitigationPolicyFunction>("SetProcessMitigationPolicy")) {
    constexpr int kProcessImageLoadPolicy = 10;
    constexpr DWORD kPreferSystem32Images = 0x4;
    DWORD flags = kPreferSystem32Images;
    setPolicy(kProcessImageLoadPolicy, &flags, sizeof(flags));
  }
}

}  // namespace

const ProcessHardening& HardenProcess() {
  if (g_hardening.done) return g_hardening;
  g_hardening.done = true;
  RestrictLibrarySearch();
  ExtraSearchRules();
  TerminateOnHeapCorruption();
  return g_hardening;
}

void LogProcessHardening(const ProcessHardening& hardening) {
  if (!hardening.searchRestricted) {
    RUN_LOG(LogLevel::Warn, log_module::kMain) << L"Restrict the library search to the system folder failed. error code: "
                                    << hardening.searchError;
  }
  if (!hardening.heapTermination) {
    RUN_LOG(LogLevel::Warn, log_module::kMain) << L"Enable termination on heap corruption failed. error code: "
                                    << hardening.heapError;
  }
}
