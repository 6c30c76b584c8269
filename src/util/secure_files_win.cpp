/*
 * Creates folders and holds files under the protected DACL of kProtectedFolderSddl, and runs the
 * checks that go with those holds. Each public call builds its own ProtectedDescriptor, so no
 * descriptor outlives the call. A run folder gets a random name and stays open through the
 * caller's handle. A held file can be given the protected DACL and the Administrators as owner,
 * renamed through its own handle, and compared with a loaded module by volume serial and file
 * index. The link check walks from the profile folder down to the target with the helpers of
 * util/secure_paths.h.
 */
#include "util/secure_files_win.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>

#include "util/paths.h"
#include "util/secure_paths.h"

namespace {

// The protected security descriptor, made once per call: cheap, and nothing global to release.
class ProtectedDescriptor {
 public:
  ProtectedDescriptor() {
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1,
                                                           descriptor_.Receive(), nullptr);
  }

  PSECURITY_DESCRIPTOR Get() const { return descriptor_.Get(); }
  // Refilled on each call so it points at the current descriptor. It is nullptr when the
  // conversion failed; CreateProtectedFolder tests Get() first, so it never passes nullptr, which
  // would mean default security.
  SECURITY_ATTRIBUTES* Attributes() {
    attributes_ = {sizeof(attributes_), descriptor_.Get(), FALSE};
    return descriptor_ ? &attributes_ : nullptr;
  }
  // Returns nullptr both without a descriptor and when the descriptor carries no DACL.
  // ProtectHeldFile then stops, so it never sets a null DACL, which would grant everyone access.
  PACL Dacl() const {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor_ || !::GetSecurityDescriptorDacl(descriptor_.Get(), &present, &dacl, &defaulted)) {
      return nullptr;
    }
    return present ? dacl : nullptr;
  }

 private:
  ScopedLocalMemory<PSECURITY_DESCRIPTOR> descriptor_;
  SECURITY_ATTRIBUTES attributes_{};
};

// "C:\a\b\" gives "C:\a", "C:\a" gives "C:\", and "C:\" or a text without a separator gives "".
// Trailing separators are trimmed first, but never below the three characters of a root.
std::wstring ParentOf(const std::wstring& path) {
  std::wstring trimmed = path;
  while (trimmed.size() > 3 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
  const size_t slash = trimmed.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 >= trimmed.size() || trimmed.size() <= 3) return std::wstring();
  return trimmed.substr(0, slash < 3 ? 3 : slash);
}

// The per-process sequence changes the value between two calls inside one counter tick. A name
// that still collides is retried by CreateFreshRunFolder.
uint32_t RandomNumber() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  static volatile LONG sequence = 0;
  const uint32_t mixed = static_cast<uint32_t>(counter.QuadPart) ^ (::GetCurrentProcessId() << 16) ^
                         static_cast<uint32_t>(::InterlockedIncrement(&sequence)) * 0x9E3779B9u;
  return mixed;
}

std::wstring ProfileFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::wstring();
  return folder;
}

}  // namespace

bool CreateProtectedFolder(const std::wstring& path) {
  ProtectedDescriptor descriptor;
  if (descriptor.Get() == nullptr) return false;
  return ::CreateDirectoryW(path.c_str(), descriptor.Attributes()) != FALSE;
}

// Recurses up through ParentOf to the first folder that exists, then creates the missing ones from
// the top down. ERROR_ALREADY_EXISTS is tolerated because another process may create the folder
// meanwhile; the last IsFolder still fails if what appeared is a file.
bool CreateProtectedFolderIfMissing(const std::wstring& path) {
  if (path.empty()) return false;
  const std::wstring full = FullPath(path);
  if (IsFolder(full)) return true;
  const std::wstring parent = ParentOf(full);
  if (!parent.empty() && !IsFolder(parent) && !CreateProtectedFolderIfMissing(parent)) return false;
  if (!CreateProtectedFolder(full) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return IsFolder(full);
}

bool ProtectHeldFile(HANDLE file) {
  ProtectedDescriptor descriptor;
  PACL dacl = descriptor.Dacl();
  if (dacl == nullptr) return false;
  // The owner first: an owner may always rewrite the DACL, so the one who planted the file must not
  // stay its owner. Taking ownership for the Administrators is allowed to an elevated administrator.
  PSID administrators = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  if (::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &administrators)) {
    const DWORD owner = ::SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators, nullptr,
                                          nullptr, nullptr);
    ::FreeSid(administrators);
    if (owner != ERROR_SUCCESS) {
      ::SetLastError(owner);
      return false;
    }
  }
  // The PROTECTED flag drops what the file inherited from its folder, so only the protected
  // entries remain. The result, ERROR_SUCCESS included, becomes the last error.
  const DWORD result = ::SetSecurityInfo(file, SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, dacl, nullptr);
  ::SetLastError(result);
  return result == ERROR_SUCCESS;
}

ScopedFileHandle OpenFileToHold(const std::wstring& path) {
  // A scanner or indexer that has the file open for a moment refuses this open; it is asked again for
  // about a second before the file counts as unusable.
  for (int attempt = 0;; ++attempt) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the hold applies
    // to the entry at `path`.
    ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ | DELETE | WRITE_DAC | WRITE_OWNER, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
    // Returns on success, on any error but a sharing violation, or after the 21st open: attempts 0
    // to 20 with 20 pauses of 50 ms in between.
    if (file || ::GetLastError() != ERROR_SHARING_VIOLATION || attempt == 20) return file;
    ::Sleep(50);
  }
}

bool MoveHeldFile(HANDLE file, const std::wstring& target) {
  const size_t nameBytes = target.size() * sizeof(wchar_t);
  // Counted in wchar_t: the struct (which already holds one FileName character) plus the name,
  // plus two zeroed characters. These cover the rounding down and leave a NUL after the name.
  std::wstring buffer((sizeof(FILE_RENAME_INFO) + nameBytes) / sizeof(wchar_t) + 2, L'\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  // Counted in bytes without the NUL: a 10-character target gives 20.
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::copy(target.begin(), target.end(), info->FileName);
  return ::SetFileInformationByHandle(file, FileRenameInfo, info,
                                      static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + nameBytes)) != FALSE;
}

std::wstring CreateFreshRunFolder(const std::wstring& parent, ScopedFileHandle* held) {
  std::wstring base = parent;
  if (!base.empty() && base.back() != L'\\') base += L'\\';
  // Only ERROR_ALREADY_EXISTS moves on to a fresh name; any other creation error ends the call
  // with that error kept.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::wstring folder = base + RunFolderName(RandomNumber());
    if (!CreateProtectedFolder(folder)) {
      if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return std::wstring();
    }
    // Listing access makes the share mode count; without delete sharing no one can rename it away.
    held->Reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    // The new folder is removed again so no unheld folder stays behind, and the open's error is
    // restored after RemoveDirectoryW.
    if (!held->Valid()) {
      const DWORD error = ::GetLastError();
      ::RemoveDirectoryW(folder.c_str());
      ::SetLastError(error);
      return std::wstring();
    }
    return folder + L"\\";
  }
  ::SetLastError(ERROR_ALREADY_EXISTS);
  return std::wstring();
}

bool IsLocalFixedFolder(const std::wstring& path) {
  if (!IsDriveLetterFolderText(path)) return false;
  // GetDriveTypeW wants a root with its backslash, so "D:/games" is asked about as "D:\".
  const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
  return ::GetDriveTypeW(root) == DRIVE_FIXED;
}

bool IsLinkPath(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring FindLinkBeforeWrite(const std::wstring& file) {
  // The chain is tested from the top, so the link reported is the one nearest the profile folder,
  // or nearest the drive root when the file lies outside the profile or the profile is unknown.
  return FirstLinkOnPath(PathsFromRootDown(ProfileFolder(), FullPath(file)), IsLinkPath);
}

bool SameFile(HANDLE first, HANDLE second) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return ::GetFileInformationByHandle(first, &a) && ::GetFileInformationByHandle(second, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool IsModuleOfFile(HMODULE module, HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when it truncates. The buffer then doubles (260,
    // 520, … 33280), and a name still cut at 32768 characters or more gives false.
    const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return false;
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    if (name.size() >= 32768) return false;
    name.resize(name.size() * 2);
  }
  // Attributes only: opening for them takes no part in sharing, so the hold does not refuse it.
  ScopedFileHandle loaded(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  return loaded && SameFile(loaded.Get(), file);
}
