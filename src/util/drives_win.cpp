// The drive to install on: a fixed, writable drive that is not on USB, with the most room for the user.
#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstdio>

#include "util/drives.h"
#include "util/scoped_handle_win.h"

namespace {

std::wstring DriveRoot(wchar_t letter) { return std::wstring{letter, L':', L'\\'}; }

// Opens the write-test file so that it disappears when closed. An existing file of the fixed name
// belongs to someone else: it is left alone and a unique name in the root is used instead.
ScopedFileHandle OpenWriteTestFile(wchar_t letter) {
  wchar_t name[16];
  std::swprintf(name, 16, L"%c:\\test.tmp", letter);
  constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE;
  ScopedFileHandle file(::CreateFileW(name, kAccess, FILE_SHARE_READ, nullptr, CREATE_NEW, kFlags, nullptr));
  if (file || ::GetLastError() != ERROR_FILE_EXISTS) return file;

  wchar_t unique[MAX_PATH];
  if (::GetTempFileNameW(DriveRoot(letter).c_str(), L"tst", 0, unique) == 0) return file;
  file.Reset(::CreateFileW(unique, kAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kFlags, nullptr));
  if (!file) ::DeleteFileW(unique);
  return file;
}

}  // namespace

bool IsUsbDrive(wchar_t letter) {
  wchar_t volume[16];
  std::swprintf(volume, 16, L"\\\\?\\%c:", letter);
  ScopedFileHandle device(::CreateFileW(volume, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  if (!device) return false;

  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  alignas(STORAGE_DEVICE_DESCRIPTOR) BYTE buffer[552] = {};
  DWORD returned = 0;
  if (!::DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), buffer,
                         sizeof(buffer), &returned, nullptr)) {
    return false;
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer);
  if (returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(descriptor->BusType)) return false;
  return descriptor->BusType == BusTypeUsb;
}

bool IsDriveWritable(wchar_t letter) {
  ScopedFileHandle file = OpenWriteTestFile(letter);
  if (!file) return false;

  const DWORD written = ::GetTickCount();
  DWORD count = 0;
  if (!::WriteFile(file.Get(), &written, sizeof(written), &count, nullptr) || count != sizeof(written)) return false;
  if (::SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD read = 0;
  count = 0;
  if (!::ReadFile(file.Get(), &read, sizeof(read), &count, nullptr)) return false;
  return count == sizeof(read) && read == written;
}

std::wstring ChooseInstallDrive() {
  const DWORD drives = ::GetLogicalDrives();
  std::wstring chosen = L"A:\\";
  ULONGLONG mostFree = 0;
  bool found = false;
  for (int bit = 2; bit <= 25; ++bit) {  // C to Z: floppy letters are never install targets
    if ((drives & (1u << bit)) == 0) continue;
    const wchar_t letter = static_cast<wchar_t>(L'A' + bit);
    const std::wstring root = DriveRoot(letter);
    if (::GetDriveTypeW(root.c_str()) != DRIVE_FIXED) continue;
    if (IsUsbDrive(letter) || !IsDriveWritable(letter)) continue;
    ULARGE_INTEGER freeForCaller{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &freeForCaller, nullptr, nullptr)) continue;
    // A later letter with as much room wins the tie.
    if (!found || freeForCaller.QuadPart >= mostFree) {
      found = true;
      mostFree = freeForCaller.QuadPart;
      chosen = root;
    }
  }
  return chosen;
}
