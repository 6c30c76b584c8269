#include "report/report_component_loader_win.h"

#include "app/log/run_log.h"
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
  if (module_ != nullptr) {
    *exports = exports_;
    return true;
  }
  // Read sharing only: the loader maps the file while others may still read it, but nobody can write,
  // rename or delete it until Unload.
  ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    RUN_LOG(LogLevel::Error, "Main") << L"open dr.dll " << path << L" failed. error code: " << error;
    return false;
  }
  const std::wstring digest = GetHandleHexMd5(file.Get(), path);
  if (!SameDigest(digest, acceptedDigest_)) {
    // Not the component this build carries: running its code would run whatever was put there.
    RUN_LOG(LogLevel::Error, "Main") << L"check dr.dll " << path << L" md5 " << digest << L" failed. error code: "
                                     << kErrorInvalidImageHash;
    return false;
  }
  // Its dependencies come from the system folder, never from the user-writable folder it lies in.
  DWORD error = 0;
  HMODULE module = LoadHeldLibraryNow(path, &error);
  if (module == nullptr) {
    RUN_LOG(LogLevel::Error, "Main") << L"load dr.dll " << path << L" failed. error code: " << error;
    return false;
  }
  // The loader opened the path anew: a link changed in between would have brought in another file.
  if (!IsModuleOfFile(module, file.Get())) {
    RUN_LOG(LogLevel::Error, "Main") << L"check loaded dr.dll " << path << L" failed. error code: "
                                     << kErrorInvalidImageHash;
    ::FreeLibrary(module);
    return false;
  }
  ComponentExports found;
  found.init = Export<DrInitFn>(module, "Init");
  found.createClient = Export<DrCreateIReportClientFn>(module, "CreateIReportClient");
  found.releaseClient = Export<DrReleaseIReportClientFn>(module, "ReleaseIReportClient");
  found.getGuid = Export<DrGetGuidFn>(module, "GetGuid");
  found.unInit = Export<DrUnInitFn>(module, "UnInit");
  if (found.init == nullptr || found.createClient == nullptr || found.releaseClient == nullptr ||
      found.getGuid == nullptr || found.unInit == nullptr) {
    RUN_LOG(LogLevel::Error, "Main") << L"find the exports of dr.dll " << path << L" failed. error code: "
                                     << static_cast<unsigned long>(ERROR_PROC_NOT_FOUND);
    ::FreeLibrary(module);
    return false;
  }
  file_ = std::move(file);
  module_ = module;
  exports_ = found;
  *exports = found;
  return true;
}

void HeldFileComponentLoader::Unload() {
  if (module_ != nullptr) ::FreeLibrary(module_);
  module_ = nullptr;
  exports_ = ComponentExports{};
  file_.Reset();
}

}  // namespace KxReportMgr
