/*
 * Provides the process-wide source of skin files and shown texts. It opens a zip archive from
 * memory or from a module resource, answers existence checks and reads by archive path, and maps
 * held text ids through an optional lookup. Paths are converted to UTF-8 before the archive sees
 * them, and every failure is logged here, so callers only test the returned bool.
 */
#include "toolkit/skin_resources_win.h"

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/text_convert.h"

namespace toolkit {

SkinResources& SkinResources::Instance() {
  // A function-local static, built on first use; the private constructor means this is the only
  // instance.
  static SkinResources instance;
  return instance;
}

bool SkinResources::OpenArchive(const void* data, size_t size) {
  if (!archive_.Open(static_cast<const uint8_t*>(data), size)) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"open skin archive of " << static_cast<unsigned long>(size)
                                        << L" bytes failed. error code: " << static_cast<unsigned long>(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}

bool SkinResources::OpenArchiveFromResource(HMODULE module, UINT id, const wchar_t* type) {
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (found == nullptr) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"find skin resource " << id << L" failed. error code: " << ::GetLastError();
    return false;
  }
  const DWORD size = ::SizeofResource(module, found);
  HGLOBAL loaded = ::LoadResource(module, found);
  // LockResource is only called on a successfully loaded resource; a null result or a zero size
  // counts as failure.
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr || size == 0) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"load skin resource " << id << L" failed. error code: " << ::GetLastError();
    return false;
  }
  // Resource memory belongs to the module image; the archive keeps its own copy.
  return OpenArchive(data, size);
}

bool SkinResources::HasFile(std::wstring_view path) const {
  return archive_.IsOpen() && archive_.Contains(WideToUtf8(path));
}

bool SkinResources::ReadFile(std::wstring_view path, std::vector<uint8_t>* bytes) const {
  // Cleared first so a failed read never leaves stale bytes in the caller's buffer.
  bytes->clear();
  if (!archive_.IsOpen()) return false;
  const ZipArchive::ReadStatus status = archive_.Read(WideToUtf8(path), bytes);
  if (status == ZipArchive::ReadStatus::kOk) return true;
  RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"read skin file " << std::wstring(path)
                                      << L" failed. error code: " << static_cast<int>(status);
  return false;
}

void SkinResources::SetResourceFolder(std::wstring folder) {
  // Adds the separator once: "dir" becomes "dir\", "dir\" is kept, and an empty folder stays
  // empty.
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  resourceFolder_ = std::move(folder);
}

// With no lookup set, the id itself is the shown text.
std::wstring SkinResources::LookupText(const std::wstring& id) const { return lookup_ ? lookup_(id) : id; }

}  // namespace toolkit
