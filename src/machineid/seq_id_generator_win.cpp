// The front on Windows: the identity cell in a shared image section, the hardware sources and the
// profile file under the roaming application-data folder.
#include <windows.h>
#include <shlobj.h>

#include <chrono>
#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "machineid/cpu_brand.h"
#include "machineid/fingerprints.h"
#include "machineid/hdd_fetcher_win.h"
#include "machineid/identity_cell.h"
#include "machineid/mac_fetcher_win.h"
#include "machineid/machine_id.h"
#include "machineid/machine_profile.h"
#include "util/scoped_handle_win.h"
#include "util/secure_files_win.h"

namespace KxMacID {
namespace {

constexpr const char* kLogTag = log_module::kMachineId;
// The profile is six short lines; anything far larger is not one, and is replaced.
constexpr LONGLONG kMaxProfileSize = 64 * 1024;
// Computing takes well under a second on real hardware, a few seconds where NetBIOS is slow.
constexpr std::chrono::seconds kComputePatience(30);

// Every process that has this image loaded maps the same bytes of this section.
__attribute__((section(".KxGuid"), shared)) IdentityCell g_identityCell = {{0, 0, 0, 0}, kCellNotComputed};

class ProfileFile final : public ProfileStore {
 public:
  // False when there is no profile for this run.
  bool Open();
  bool Existed() const override { return existed_; }
  bool ReadAll(std::string* text) override;
  bool Rewrite(const std::string& text) override;

 private:
  std::wstring path_;
  ScopedFileHandle file_;
  bool existed_ = false;
};

bool ProfileFile::Open() {
  wchar_t appData[MAX_PATH] = {};
  const HRESULT result =
      ::SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData);
  if (FAILED(result)) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Get application data folder failed. error code: "
                                      << static_cast<unsigned long>(result);
    return false;
  }
  std::wstring folder = appData;
  // The profile folder is the user's: a link on the way would make this administrator's write land
  // wherever it points. No profile for this run then.
  const std::wstring link = FindLinkBeforeWrite(folder + L"\\Corvane\\Tidewell\\GlobalMgr.db");
  if (!link.empty()) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Open profile skipped: " << link << L" is a link. error code: "
                                      << static_cast<unsigned long>(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  for (const wchar_t* part : {L"\\Corvane", L"\\Tidewell"}) {
    folder += part;
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
        RUN_LOG(LogLevel::Error, kLogTag) << L"Create folder " << folder << L" failed. error code: " << error;
        return false;
      }
    }
  }

  path_ = folder + L"\\GlobalMgr.db";
  // One call opens or creates, so two programs starting together cannot both take it for new.
  file_.Reset(::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const DWORD error = ::GetLastError();
  if (!file_) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Open " << path_ << L" failed. error code: " << error;
    return false;
  }
  existed_ = error == ERROR_ALREADY_EXISTS;
  return true;
}

bool ProfileFile::ReadAll(std::string* text) {
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file_.Get(), &size)) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Get size of " << path_ << L" failed. error code: " << ::GetLastError();
    return false;
  }
  if (size.QuadPart > kMaxProfileSize) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"Profile " << path_ << L" is too large to be one: "
                                     << static_cast<unsigned long>(size.QuadPart) << L" bytes.";
    return false;
  }
  text->assign(static_cast<size_t>(size.QuadPart), '\0');
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN)) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Seek in " << path_ << L" failed. error code: " << ::GetLastError();
    return false;
  }
  size_t filled = 0;
  while (filled < text->size()) {
    DWORD read = 0;
    if (!::ReadFile(file_.Get(), text->data() + filled, static_cast<DWORD>(text->size() - filled), &read, nullptr)) {
      RUN_LOG(LogLevel::Error, kLogTag) << L"Read " << path_ << L" failed. error code: " << ::GetLastError();
      return false;
    }
    if (read == 0) break;  // another program shortened it meanwhile
    filled += read;
  }
  text->resize(filled);
  return true;
}

bool ProfileFile::Rewrite(const std::string& text) {
  LARGE_INTEGER start = {};
  if (!::SetFilePointerEx(file_.Get(), start, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_.Get())) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"Truncate " << path_ << L" failed. error code: " << ::GetLastError();
  }
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(file_.Get(), &size) || size.QuadPart != 0) {
    file_.Reset(::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
      RUN_LOG(LogLevel::Error, kLogTag) << L"Create " << path_ << L" failed. error code: " << ::GetLastError();
      return false;
    }
  }
  DWORD written = 0;
  if (!::WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"Write " << path_ << L" failed. error code: " << ::GetLastError();
    return false;
  }
  return true;
}

void GenerateOnThisMachine(uint8_t* id) {
  HardwareFacts facts;
  CMacFetcher macFetcher;
  macFetcher.Fetch(facts.adapter.data());

  DiskIdentity disk;
  CHddFetcher hddFetcher;
  if (hddFetcher.Fetch(disk.serial, disk.model, disk.firmware)) facts.disk = disk;

  std::string brand;
  if (ReadCpuBrand(&brand)) facts.cpuBrand = brand;

  ProfileFile profile;
  const bool haveProfile = profile.Open();
  GenerateMachineId(facts, haveProfile ? &profile : nullptr, id);
}

}  // namespace

bool CSeqIDGenerator::GetId(uint8_t id[kMachineIdSize]) {
  const CellWaitPolicy policy{[] { ::SwitchToThread(); }, kComputePatience};
  TakeIdentity(g_identityCell, GenerateOnThisMachine, policy, id);
  return true;
}

}  // namespace KxMacID
