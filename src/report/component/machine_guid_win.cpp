/*
 * Builds a 16-byte machine identity by joining three labelled machine properties with '|' and
 * taking the MD5 digest of the wide-character text. A source that cannot be read gives an empty
 * string, so the join keeps its shape. The digest changes only when a source's text changes or a
 * source becomes readable or unreadable.
 */
#include "report/component/machine_guid_win.h"

#include <windows.h>

#include <string>

#include "util/md5.h"
#include "util/reg_key.h"

namespace dr {
namespace {

std::wstring SystemVolumeSerial() {
  wchar_t windows[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  // n excludes the terminator. Fewer than three characters leaves no "X:\" root, and n ≥ MAX_PATH
  // means the buffer was too small and holds no path.
  if (n < 3 || n >= MAX_PATH) return {};
  const std::wstring root(windows, 3);  // "C:\"
  DWORD serial = 0;
  if (!::GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return {};
  return L"volume:" + std::to_wstring(serial);
}

std::wstring InstallationGuid() {
  RegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", KEY_READ | KEY_WOW64_64KEY) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t value[128] = {};
  // One wchar_t is held back from the size passed, so the zeroed buffer stays terminated even if
  // the stored value lacks a terminator.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  const LSTATUS status =
      ::RegQueryValueExW(key.Handle(), L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::wstring(L"machine:") + value;
}

std::wstring ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size)) return {};
  return std::wstring(L"computer:") + name;
}

std::array<uint8_t, 16> DigestOf(const std::wstring& text) {
  Md5 md5;
  md5.Update(text.data(), text.size() * sizeof(wchar_t));
  std::array<uint8_t, 16> digest{};
  md5.Final(digest.data());
  return digest;
}

}  // namespace

std::optional<std::array<uint8_t, 16>> ComputeMachineGuid() {
  const std::wstring sources = SystemVolumeSerial() + L"|" + InstallationGuid() + L"|" + ComputerName();
  // Because every readable source carries a label, the text is exactly "||" only when all three
  // are empty.
  if (sources == L"||") return std::nullopt;
  return DigestOf(sources);
}

}  // namespace dr
