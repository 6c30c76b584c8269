// The process configuration: its folders, the interface language and the product's registry values.
// The channel's values come from the program's own file (launch_params_from_self_win.cpp).
#include <windows.h>

#include <string>

#include "config/global_config.h"
#include "config/language_setting.h"
#include "config/stale_install_win.h"
#include "language/language.h"
#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/drives.h"
#include "util/paths.h"
#include "util/reg_key.h"
#include "util/secure_files_win.h"
#include "util/text_convert.h"

namespace {

constexpr DWORD kTextCapacity = 260;
constexpr wchar_t kSharedTempFolder[] = L"Temp\\";
constexpr wchar_t kDefaultTempFolder[] = L"Temp\\SollumDownload\\Component\\";
constexpr wchar_t kInstallFolder[] = L"Program Files\\SollumAssistant\\";

}  // namespace

GlobalConfig& GlobalConfig::Instance() {
  // Unlocked on purpose: the first call comes from the entry, before any other thread exists. Never
  // destroyed, so threads still running at exit can read it.
  static GlobalConfig* instance = nullptr;
  if (instance == nullptr) instance = new GlobalConfig();
  return *instance;
}

GlobalConfig::GlobalConfig() {
  installDrive_ = ChooseInstallDrive();
  staleInstall_ = HasDamagedComponentKey();
  InitParamsFromSelf();
  InitTempPath();
  InitInstallPath();
  InitSupplyid();
  InitLanguageSetting();
  InitKeywordInfo();
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"client id: 200110";
}

void GlobalConfig::InitTempPath() {
  RegKey key;
  LONG result = key.Create(HKEY_CURRENT_USER, kProductKeyPath);
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"Open/Create " << kProductKeyPath << L" failed. error code: " << result;
  }
  wchar_t stored[kTextCapacity] = {};
  DWORD capacity = kTextCapacity;
  result = key.QueryString(L"TempPath", stored, &capacity);
  if (result == ERROR_SUCCESS && stored[0] != L'\0') {
    tempPath_ = stored;
  } else {
    RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"TempPath" << L" reg value read failed. error code: " << result;
  }

  // Packages are checked and run from here as administrator: a network share or a device path is not a
  // place whose contents this machine controls.
  if (IsFolder(tempPath_) && !IsLocalFixedFolder(tempPath_)) {
    RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"TempPath " << tempPath_
                                                 << L" is not on a local fixed drive. error code: "
                                                 << static_cast<unsigned>(ERROR_BAD_PATHNAME);
    tempPath_.clear();
  }
  if (!IsFolder(tempPath_)) {
    tempPath_ = installDrive_ + kDefaultTempFolder;
    // "Temp" is a shared folder and keeps the drive's own security; the program's folders below it get
    // the protected one.
    CreateFolderIfMissing(installDrive_ + kSharedTempFolder);
    if (!IsFolder(tempPath_) && !CreateProtectedFolderIfMissing(tempPath_)) {
      // The run goes on: the downloads report their own failure, and the next run tries again.
      const DWORD error = ::GetLastError();
      RUN_LOG(LogLevel::Error, log_module::kConfig) << L"create " << tempPath_ << L" failed. error code: " << error;
    }
    result = key.SetString(L"TempPath", tempPath_.c_str());
    if (result != ERROR_SUCCESS) {
      RUN_LOG(LogLevel::Warn, log_module::kConfig) << L"Set reg value: " << L"TempPath" << L" failed. error code: " << result;
    }
  }
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"current temp path: " << tempPath_;
}

void GlobalConfig::InitInstallPath() {
  installPath_ = installDrive_ + kInstallFolder;
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"current install path: " << installPath_;
}

void GlobalConfig::InitSupplyid() {
  RegKey key;
  DWORD stored = 0;
  if (key.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
      key.QueryDword(L"SupplyId", &stored) == ERROR_SUCCESS) {
    // The first channel that reached this machine keeps its claim; this run still uses its own id.
    RUN_LOG(LogLevel::Info, log_module::kConfig) << L"read supplyid [" << stored << L"] from register";
  } else if (key.Create(HKEY_LOCAL_MACHINE, kProductKeyPath) == ERROR_SUCCESS) {
    if (key.SetDword(L"SupplyId", params_.supplyId) == ERROR_SUCCESS) {
      RUN_LOG(LogLevel::Info, log_module::kConfig) << L"write supplyid " << params_.supplyId << L" to register";
    }
  }
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"runtime supplyid [" << params_.supplyId << L"]";
}

void GlobalConfig::InitLanguageSetting() {
  language_.clear();
  {
    RegKey key;
    wchar_t stored[kTextCapacity] = {};
    DWORD capacity = kTextCapacity;
    if (key.Open(HKEY_CURRENT_USER, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
        key.QueryString(L"UserLanguage", stored, &capacity) == ERROR_SUCCESS) {
      language_ = stored;
    }
  }
  // A stored language always wins, checked or not: it is what this user had before.
  if (language_.empty()) {
    const LanguageSetting setting = SettleLanguage(DetectLanguage(), params_.international, params_.pkgName);
    if (setting.partnerEdition) {
      RegKey machine;
      if (machine.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
        machine.SetDword(L"OstraVersion", 1);
      }
    }
    language_ = setting.language;
    RegKey user;
    if (user.Open(HKEY_CURRENT_USER, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS ||
        user.Create(HKEY_CURRENT_USER, kProductKeyPath) == ERROR_SUCCESS) {
      user.SetString(L"UserLanguage", language_.c_str());
    }
  }
  RUN_LOG(LogLevel::Info, log_module::kConfig) << L"current language: " << language_;
}

void GlobalConfig::InitKeywordInfo() {
  if (params_.sourceId.empty()) return;
  RegKey key;
  LONG result = key.Create(HKEY_CURRENT_USER, kProductKeyPath);
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, log_module::kConfig) << L"open/create Orvo register key in HKEY_CURRENT_USER failed. error code: "
                                        << result;
    return;
  }
  wchar_t stored[kTextCapacity] = {};
  DWORD capacity = kTextCapacity;
  result = key.QueryString(L"Keyword", stored, &capacity);
  // Only a successful read leaves a terminated text in the buffer; a failed one may leave it full.
  const std::wstring existing = result == ERROR_SUCCESS ? std::wstring(stored) : std::wstring();
  // The first channel's keyword stays; so does a value this program cannot read as text.
  if (!existing.empty() || (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)) {
    RUN_LOG(LogLevel::Info, log_module::kConfig) << L"keyword[" << existing << L"] is already existis.";
    return;
  }
  const std::wstring keyword = Utf8ToWide(params_.sourceId);
  result = key.SetString(L"Keyword", keyword.c_str());
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, log_module::kConfig) << L"set keyword[" << keyword << L"] into register failed. error code: "
                                        << result;
  } else {
    RUN_LOG(LogLevel::Info, log_module::kConfig) << L"set keyword[" << keyword << L"] into register.";
  }
}
