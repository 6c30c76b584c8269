#include "report/component/machine_guid_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace dr {
namespace {

std::wstring SystemVolumeSerial() {
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (n < 3 || n >= MAX_PATH) return {};
  const std::wstring root(windows, 3);  // "C:\"
  DWORD serial = 0;
  if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return {};
  return L"volume:" + std::to_wstring(serial);
}

std::wstring InstallationGuid() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t value[128] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status = ::RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::wstring(L"machine:") + value;
}

std::wstring ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size)) return {};
  return std::wstring(L"computer:") + name;
}

std::optional<std::array<uint8_t, 16>> Md5(const std::wstring& text) {
  HCRYPTPROV provider = 0;
  if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return std::nullopt;
  std::optional<std::array<uint8_t, 16>> digest;
  HCRYPTHASH hash = 0;
  if (::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    std::array<uint8_t, 16> out{};
    DWORD size = static_cast<DWORD>(out.size());
    if (::CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()),
                        static_cast<DWORD>(text.size() * sizeof(wchar_t)), 0) &&
        ::CryptGetHashParam(hash, HP_HASHVAL, out.data(), &size, 0) && size == out.size()) {
      digest = out;
    }
    ::CryptDestroyHash(hash);
  }
  ::CryptReleaseContext(provider, 0);
  return digest;
}

}  // namespace

std::optional<std::array<uint8_t, 16>> ComputeMachineGuid() {
  const std::wstring sources = SystemVolumeSerial() + L"|" + InstallationGuid() + L"|" + ComputerName();
  if (sources == L"||") return std::nullopt;
  return Md5(sources);
}

}  // namespace dr
