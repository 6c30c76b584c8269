// The registry key owner.
#include "util/reg_key.h"

#include <utility>

namespace {

// The access used both by Create and for the keys that DeleteSubKeyTree opens.
constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;
// The registry's limit on a key name, in characters; one more is kept for the NUL.
constexpr DWORD kMaxKeyNameLength = 255;

using RegDeleteKeyExFunction = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// Systems before Vista have no RegDeleteKeyExW; it is looked up once instead of being imported.
LONG DeleteKey(HKEY parent, const wchar_t* name) {
  // A static local is initialised once even when threads race; GetModuleHandleW takes no
  // reference, so nothing is released here.
  static const RegDeleteKeyExFunction deleteKeyEx = [] {
    HMODULE advapi = ::GetModuleHandleW(L"advapi32.dll");
    return advapi ? reinterpret_cast<RegDeleteKeyExFunction>(
                        reinterpret_cast<void*>(::GetProcAddress(advapi, "RegDeleteKeyExW")))
                  : nullptr;
  }();
  // Access 0 deletes from the default registry view.
  return deleteKeyEx ? deleteKeyEx(parent, name, 0, 0) : ::RegDeleteKeyW(parent, name);
}

}  // namespace

RegKey::RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
  // Without the self check, Close would release the key and then adopt the null just taken from
  // itself.
  if (this != &other) {
    Close();
    key_ = std::exchange(other.key_, nullptr);
  }
  return *this;
}

LONG RegKey::Open(HKEY root, const wchar_t* path, REGSAM access) {
  HKEY key = nullptr;
  const LONG result = ::RegOpenKeyExW(root, path, 0, access, &key);
  if (result != ERROR_SUCCESS) return result;
  // The old key is closed only after the new one has opened, so a failed Open leaves the held key
  // in use.
  Close();
  key_ = key;
  return ERROR_SUCCESS;
}

LONG RegKey::Create(HKEY root, const wchar_t* path, DWORD* disposition) {
  HKEY key = nullptr;
  DWORD created = 0;
  const LONG result = ::RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr, &key,
                                        &created);
  if (result != ERROR_SUCCESS) return result;
  Close();
  key_ = key;
  if (disposition) *disposition = created;
  return ERROR_SUCCESS;
}

LONG RegKey::QueryString(const wchar_t* name, wchar_t* buffer, DWORD* capacity) const {
  if (buffer == nullptr || capacity == nullptr) return ERROR_INVALID_PARAMETER;
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  constexpr DWORD kMaxCharacters = MAXDWORD / sizeof(wchar_t);
  DWORD type = REG_NONE;
  // The character count is capped so that the byte count cannot overflow a DWORD; a capacity of 10
  // asks for 20 bytes.
  DWORD bytes = (*capacity > kMaxCharacters ? kMaxCharacters : *capacity) * sizeof(wchar_t);
  const LONG result = ::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  if (result != ERROR_SUCCESS) return result;
  // An odd byte count cannot be made of whole wide characters.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes % sizeof(wchar_t) != 0) return ERROR_INVALID_DATA;

  DWORD length = bytes / sizeof(wchar_t);
  if (length == 0) {
    // An empty value still reads as a terminated empty text, which needs room for its NUL.
    if (*capacity == 0) return ERROR_MORE_DATA;
    buffer[0] = L'\0';
    length = 1;
  } else if (buffer[length - 1] != L'\0') {
    return ERROR_INVALID_DATA;
  }
  *capacity = length;
  return ERROR_SUCCESS;
}

LONG RegKey::SetString(const wchar_t* name, const wchar_t* text) {
  if (text == nullptr) return ERROR_INVALID_DATA;
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  // The stored size counts the NUL: L"ab" is stored as 6 bytes.
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  if (bytes > MAXDWORD) return ERROR_INVALID_DATA;
  return ::RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(bytes));
}

LONG RegKey::QueryDword(const wchar_t* name, DWORD* value) const {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  DWORD type = REG_NONE;
  DWORD read = 0;
  DWORD size = sizeof(read);
  const LONG result = ::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
  if (result != ERROR_SUCCESS) return result;
  if (type != REG_DWORD || size != sizeof(read)) return ERROR_INVALID_DATA;
  *value = read;
  return ERROR_SUCCESS;
}

LONG RegKey::SetDword(const wchar_t* name, DWORD value) {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  return ::RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LONG RegKey::DeleteSubKeyTree(const wchar_t* name) {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  // An empty name would make the held key itself the one that is emptied.
  if (name == nullptr || name[0] == L'\0') return ERROR_INVALID_PARAMETER;

  RegKey subKey;
  LONG result = subKey.Open(key_, name, kReadWrite);
  if (result != ERROR_SUCCESS) return result;
  // Index 0 each time: deleting a child moves the rest down, and enumeration ends when none is
  // left.
  for (;;) {
    wchar_t child[kMaxKeyNameLength + 1];
    DWORD childLength = kMaxKeyNameLength + 1;
    if (::RegEnumKeyExW(subKey.key_, 0, child, &childLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    // Depth-first: a child's own children go before it, because the final deletion removes only a
    // key that has no subkeys.
    result = subKey.DeleteSubKeyTree(child);
    if (result != ERROR_SUCCESS) return result;
  }
  // Closed before its own deletion, the last step, which goes through the parent key.
  subKey.Close();
  return DeleteKey(key_, name);
}

void RegKey::Close() {
  if (key_ != nullptr) {
    ::RegCloseKey(key_);
    key_ = nullptr;
  }
}
