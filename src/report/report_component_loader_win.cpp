#include "report/report_component_loader_win.h"

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/md5_file_win.h"
#include "util/secure_files_win.h"
#include "util/system_library_win.h"

namespace KxReportMgr {
namespace {

// ERROR_INVALID_IMAGE_HASH: the file is not the image it must be. Not every SDK names it.
constexpr unsigned long kErrorInvalidImageHash = 577;

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

bool HeldFileComponentLoader::Load(const std::wstring& path, ComponentExports* exports) {
  if (module_) {
    *exports = exports_;
    return true;
  }
  // Read sharing only: the loader maps the file while others may still read it, but nobody can write,
  // rename or delete it until Unload.
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"open dr.dll " << path << L" failed. error code: " << error;
    return false;
  }
  DigestFailure failure;
  const std::wstring digest = GetHandleHexMd5(file.Get(), path, &failure);
  if (digest.empty()) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << failure.step << L" failed. error code: " << failure.error;
  }
  if (!SameDigest(digest, acceptedDigest_)) {
    // Not the component this build carries: running its code would run whatever was put there.
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"check dr.dll " << path << L" md5 " << digest << L" failed. error code: "
                                     << kErrorInvalidImageHash;
    return false;
  }
  // Its dependencies come from the system folder, never from the user-writable folder it lies in.
  DWORD error = 0;
  ScopedModule module = LoadHeldLibraryNow(path, &error);
  if (!module) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"load dr.dll " << path << L" failed. error code: " << error;
    return false;
  }
  // The loader opened the path anew: a link changed in between would have brought in another file.
  if (!IsModuleOfFile(module.Get(), file.Get())) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"check loaded dr.dll " << path << L" failed. error code: "
                                                << kErrorInvalidImageHash;
    return false;
  }
  ComponentExports found;
  found.init = Export<DrInitFn>(module.Get(), "Init");
  found.createClient = Export<DrCreateIReportClientFn>(module.Get(), "CreateIReportClient");
  found.releaseClient = Export<DrReleaseIReportClientFn>(module.Get(), "ReleaseIReportClient");
  found.getGuid = Export<DrGetGuidFn>(module.Get(), "GetGuid");
  found.unInit = Export<DrUnInitFn>(module.Get(), "UnInit");
  if (found.init == nullptr || found.createClient == nullptr || found.releaseClient == nullptr ||
      found.getGuid == nullptr || found.unInit == nullptr) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"find the exports of dr.dll " << path << L" failed. error code: "
                                     << static_cast<unsigned long>(ERROR_PROC_NOT_FOUND);
    return false;
  }
  file_ = std::move(file);
  module_ = std::move(module);
  exports_ = found;
  *exports = found;
  return true;
}

void HeldFileComponentLoader::Unload() {
  module_.Reset();
  exports_ = ComponentExports{};
  file_.Reset();
}

}  // namespace KxReportMgr
