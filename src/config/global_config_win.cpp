#include <windows.h>

#include <string>
#include <vector>

#include "app/log/run_log.h"
#include "config/global_config.h"
#include "config/language_setting.h"
#include "config/param_block.h"
#include "config/stale_install_win.h"
#include "report/data_report.h"
#include "report/report_manager.h"
#include "ui/language.h"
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
constexpr int32_t kEventStaleInstall = 3;

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Reads the program's own file by offset; the handle stays open for the whole walk.
class SelfFileSource : public param_block::BlockSource {
 public:
  explicit SelfFileSource(HANDLE file) : file_(file) {}
  uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!::ReadFile(file_, buffer, length, &read, &position)) return ::GetLastError();
    return read == length ? 0 : param_block::kErrorHandleEof;
  }

 private:
  HANDLE file_;
};

// What the walk met, kept so that InitParamsFromSelf writes the lines itself and they carry its name.
struct ChainEvent {
  enum Kind { kHeaderReadFailed, kChainEnded, kDataReadFailed, kDigestMismatch, kParseFailed, kBlockFound };
  ChainEvent(Kind kind, uint32_t code = 0, const void* buffer = nullptr, std::string text1 = {},
             std::string text2 = {})
      : kind(kind), code(code), buffer(buffer), text1(std::move(text1)), text2(std::move(text2)) {}
  Kind kind;
  uint32_t code;
  const void* buffer;  // only an address for the log; the data is gone by then
  std::string text1;
  std::string text2;
};

class ChainEvents : public param_block::ChainObserver {
 public:
  std::vector<ChainEvent> events;
  void HeaderReadFailed(uint32_t code) override { events.push_back({ChainEvent::kHeaderReadFailed, code}); }
  void ChainEnded() override { events.push_back({ChainEvent::kChainEnded}); }
  void DataReadFailed(uint32_t code) override { events.push_back({ChainEvent::kDataReadFailed, code}); }
  void DigestMismatch(const std::string& trailerDigest, const std::string& computed) override {
    events.push_back({ChainEvent::kDigestMismatch, 0, nullptr, trailerDigest, computed});
  }
  void ParseFailed(const void* buffer, const char* message) override {
    events.push_back({ChainEvent::kParseFailed, 0, buffer, message});
  }
  void BlockFound(const void* buffer) override { events.push_back({ChainEvent::kBlockFound, 0, buffer}); }
};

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
  const bool staleInstall = HasDamagedComponentKey();
  InitParamsFromSelf();
  InitTempPath();
  InitInstallPath();
  InitSupplyid();
  InitLanguageSetting();
  InitKeywordInfo();
  HandIdentityToReporting();
  // The probe runs first, but its event waits for the identity: raised earlier, it would race a pool
  // thread reading the identity while it is written, and on the client path it would fix the report
  // header with version and supply id 0 for the whole run.
  if (staleInstall) DataReport::Instance().Report(kEventStaleInstall, 0, 0, 0, 0);
  RUN_LOG(LogLevel::Info, "GConfig") << L"client id: 200110";
}

void GlobalConfig::InitParamsFromSelf() {
  wchar_t selfPath[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  HANDLE file = ::CreateFileW(selfPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  LARGE_INTEGER size = {};
  if (file == INVALID_HANDLE_VALUE || !::GetFileSizeEx(file, &size)) {
    // An unopened file has no size either; its own error says more than the size query's.
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, "GConfig") << L"get file size failed. error code: " << error;
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return;
  }

  SelfFileSource source(file);
  ChainEvents walk;
  const std::vector<param_block::FoundBlock> blocks =
      param_block::ReadBlockChain(source, static_cast<uint64_t>(size.QuadPart), walk);
  for (const ChainEvent& event : walk.events) {
    switch (event.kind) {
      case ChainEvent::kHeaderReadFailed:
        RUN_LOG(LogLevel::Error, "GConfig") << L"read extern data header failed. error code: " << event.code;
        break;
      case ChainEvent::kChainEnded:
        RUN_LOG(LogLevel::Warn, "GConfig") << L"check magic failed or length is zero";
        break;
      case ChainEvent::kDataReadFailed:
        RUN_LOG(LogLevel::Warn, "GConfig") << L"read extern data failed. error code: " << event.code;
        break;
      case ChainEvent::kDigestMismatch:
        RUN_LOG(LogLevel::Error, "GConfig") << L"extern data md5 is not equal to header md5. header md5: "
                                            << event.text1 << L" data md5: " << event.text2;
        break;
      case ChainEvent::kParseFailed:
        RUN_LOG(LogLevel::Info, "GConfig") << L"parse the inject data: " << event.buffer << L" failed. exception: "
                                           << event.text1;
        break;
      case ChainEvent::kBlockFound:
        RUN_LOG(LogLevel::Info, "GConfig") << L"find the inject data: " << event.buffer;
        break;
    }
  }

  // The fields still hold their defaults here, which are LaunchParams' defaults.
  LaunchParams params;
  const std::string error = ApplyBlockChain(blocks, params);
  if (!error.empty()) RUN_LOG(LogLevel::Error, "GConfig") << L"init params from json failed. exception: " << error;
  for (const RefusedValue& refused : RefuseNonPlainNames(params)) {
    RUN_LOG(LogLevel::Error, "GConfig") << L"refuse " << refused.key << L" [" << Utf8ToWide(refused.value)
                                        << L"]: not a plain file name. error code: " << ERROR_INVALID_NAME;
  }
  TakeLaunchParams(params);

  RUN_LOG(LogLevel::Info, "GConfig") << L"need install pkg [" << pkgName_ << L"]";
  RUN_LOG(LogLevel::Info, "GConfig") << L"OrvoDownloader inner SupplyId [" << supplyId_ << L"]";
  RUN_LOG(LogLevel::Info, "GConfig") << L"OrvoDownloader inner buildid [" << std::to_wstring(buildId_) << L"]";
  RUN_LOG(LogLevel::Info, "GConfig") << L"OrvoDownloader inner appid [" << sourceId_ << L"]";
  RUN_LOG(LogLevel::Info, "GConfig") << L"Background png number: " << bkgPngNumber_;
  ::CloseHandle(file);
}

void GlobalConfig::TakeLaunchParams(const LaunchParams& params) {
  international_ = params.international;
  supplyId_ = params.supplyId;
  buildId_ = params.buildId;
  area_ = params.area;
  sourceId_ = params.sourceId;
  pkgName_ = params.pkgName;
  marketExternParams_ = params.marketExternParams;
  silentMode_ = params.silentMode;
  bkgPngNumber_ = params.bkgPngNumber;
  title_ = Utf8ToWide(params.title);
  gameName_ = Utf8ToWide(params.gameName);
  createMarketIcon_ = params.createMarketIcon;
  installMarket_ = params.installMarket;
  installUI_ = params.installUI;
  installRootfs_ = params.installRootfs;
  installVDI_ = params.installVDI;
  installVDI71_ = params.installVDI71;
  installVmbox_ = params.installVmbox;
}

void GlobalConfig::InitTempPath() {
  RegKey key;
  LONG result = key.Create(HKEY_CURRENT_USER, kProductKeyPath);
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Warn, "GConfig") << L"Open/Create " << kProductKeyPath << L" failed. error code: " << result;
  }
  wchar_t stored[kTextCapacity] = {};
  DWORD capacity = kTextCapacity;
  result = key.QueryString(L"TempPath", stored, &capacity);
  if (result == ERROR_SUCCESS && stored[0] != L'\0') {
    tempPath_ = stored;
  } else {
    RUN_LOG(LogLevel::Warn, "GConfig") << L"TempPath" << L" reg value read failed. error code: " << result;
  }

  // Packages are checked and run from here as administrator: a network share or a device path is not a
  // place whose contents this machine controls.
  if (IsDirectory(tempPath_) && !IsLocalFixedFolder(tempPath_)) {
    RUN_LOG(LogLevel::Warn, "GConfig") << L"TempPath " << tempPath_ << L" is not on a local fixed drive. error code: "
                                       << static_cast<unsigned>(ERROR_BAD_PATHNAME);
    tempPath_.clear();
  }
  if (!IsDirectory(tempPath_)) {
    tempPath_ = installDrive_ + kDefaultTempFolder;
    // "Temp" is a shared folder and keeps the drive's own security; the program's folders below it get
    // the protected one.
    CreateFolderIfMissing(installDrive_ + kSharedTempFolder);
    if (!IsDirectory(tempPath_) && !CreateProtectedFolderIfMissing(tempPath_)) {
      // The run goes on: the downloads report their own failure, and the next run tries again.
      const DWORD error = ::GetLastError();
      RUN_LOG(LogLevel::Error, "GConfig") << L"create " << tempPath_ << L" failed. error code: " << error;
    }
    result = key.SetString(L"TempPath", tempPath_.c_str());
    if (result != ERROR_SUCCESS) {
      RUN_LOG(LogLevel::Warn, "GConfig") << L"Set reg value: " << L"TempPath" << L" failed. error code: " << result;
    }
  }
  RUN_LOG(LogLevel::Info, "GConfig") << L"current temp path: " << tempPath_;
}

void GlobalConfig::InitInstallPath() {
  installPath_ = installDrive_ + kInstallFolder;
  RUN_LOG(LogLevel::Info, "GConfig") << L"current install path: " << installPath_;
}

void GlobalConfig::InitSupplyid() {
  RegKey key;
  DWORD type = REG_NONE;
  DWORD stored = 0;
  DWORD size = sizeof(stored);
  if (key.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS &&
      ::RegQueryValueExW(key.Handle(), L"SupplyId", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD) {
    // The first channel that reached this machine keeps its claim; this run still uses its own id.
    RUN_LOG(LogLevel::Info, "GConfig") << L"read supplyid [" << stored << L"] from register";
  } else if (key.Create(HKEY_LOCAL_MACHINE, kProductKeyPath) == ERROR_SUCCESS) {
    const DWORD value = supplyId_;
    if (::RegSetValueExW(key.Handle(), L"SupplyId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof(value)) == ERROR_SUCCESS) {
      RUN_LOG(LogLevel::Info, "GConfig") << L"write supplyid " << supplyId_ << L" to register";
    }
  }
  RUN_LOG(LogLevel::Info, "GConfig") << L"runtime supplyid [" << supplyId_ << L"]";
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
    const LanguageSetting setting = SettleLanguage(DetectLanguage(), international_, pkgName_);
    if (setting.partnerEdition) {
      RegKey machine;
      if (machine.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
        const DWORD one = 1;
        ::RegSetValueExW(machine.Handle(), L"OstraVersion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                         sizeof(one));
      }
    }
    language_ = setting.language;
    RegKey user;
    if (user.Open(HKEY_CURRENT_USER, kProductKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS ||
        user.Create(HKEY_CURRENT_USER, kProductKeyPath) == ERROR_SUCCESS) {
      user.SetString(L"UserLanguage", language_.c_str());
    }
  }
  RUN_LOG(LogLevel::Info, "GConfig") << L"current language: " << language_;
}

void GlobalConfig::InitKeywordInfo() {
  if (sourceId_.empty()) return;
  RegKey key;
  LONG result = key.Create(HKEY_CURRENT_USER, kProductKeyPath);
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, "GConfig") << L"open/create Orvo register key in HKEY_CURRENT_USER failed. error code: "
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
    RUN_LOG(LogLevel::Info, "GConfig") << L"keyword[" << existing << L"] is already existis.";
    return;
  }
  const std::wstring keyword = Utf8ToWide(sourceId_);
  result = key.SetString(L"Keyword", keyword.c_str());
  if (result != ERROR_SUCCESS) {
    RUN_LOG(LogLevel::Error, "GConfig") << L"set keyword[" << keyword << L"] into register failed. error code: "
                                        << result;
  } else {
    RUN_LOG(LogLevel::Info, "GConfig") << L"set keyword[" << keyword << L"] into register.";
  }
}

void GlobalConfig::HandIdentityToReporting() {
  DataReport& report = DataReport::Instance();
  report.SetCommonString(sourceId_);
  report.SetClientVersion(buildId_);
  report.SetSupplyId(supplyId_);
  report.SetLanguage(language_);
  // The report component's header record takes the same identity at the first report.
  KxReportMgr::CReportManager& manager = KxReportMgr::CReportManager::Instance();
  manager.SetClientVersion(report.ClientVersion());
  manager.SetSupplyId(static_cast<uint32_t>(report.SupplyId()));
  if (!report.Guid().empty()) manager.SetGuid(report.Guid());
}
