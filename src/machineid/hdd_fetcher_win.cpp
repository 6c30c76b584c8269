/*
 * Reads a physical disk's serial, model and firmware on Windows by trying four driver queries in a
 * fixed order: SMART with the IDE device map, the SCSI miniport pass-through, the storage property
 * query, and then plain SMART. Each query probes device numbers 0 to 15 and stops at the first
 * answer that parses. The raw bytes are decoded by disk_identity. CHddFetcher::Fetch runs the
 * queries only on NT platforms and copies the first success into its out-parameters.
 */
#include "machineid/hdd_fetcher_win.h"

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "machineid/disk_identity.h"
#include "util/scoped_handle_win.h"

namespace KxMacID {
namespace {

constexpr const char* kLogTag = log_module::kMachineId;
constexpr int kDeviceCount = 16;
constexpr BYTE kAtaIdentify = 0xEC;
constexpr BYTE kAtapiIdentify = 0xA1;
constexpr DWORD kScsiMiniportIdentify = 0x001B0501;  // (FILE_DEVICE_SCSI << 16) + 0x0501
constexpr DWORD kSmartAnswerMinimum = 46;
constexpr DWORD kStorageDescriptorBufferSize = 2048;

// The identify answer follows the fixed part of SENDCMDOUTPARAMS.
constexpr size_t kSendCmdOutHeader = offsetof(SENDCMDOUTPARAMS, bBuffer);
// SENDCMDINPARAMS ends in a one-byte bBuffer placeholder, so the request sent carries no data
// bytes.
constexpr size_t kSendCmdInSize = sizeof(SENDCMDINPARAMS) - 1;
constexpr size_t kSendCmdOutSize = kSendCmdOutHeader + kAtaIdentifySize;
// The 16-byte header before bBuffer plus the 512 identify bytes must total 528, so a layout change
// stops the build rather than shifting the offsets.
static_assert(kSendCmdOutSize == 528, "identify answer layout");

std::wstring DevicePath(const wchar_t* format, int number) {
  wchar_t path[32];
  ::swprintf(path, 32, format, number);
  return path;
}

ScopedFileHandle OpenDevice(const std::wstring& path, DWORD access) {
  return ScopedFileHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
}

bool SmartGetVersion(HANDLE device, GETVERSIONINPARAMS* version) {
  *version = {};
  DWORD returned = 0;
  return ::DeviceIoControl(device, SMART_GET_VERSION, nullptr, 0, version, sizeof(*version), &returned, nullptr) !=
         FALSE;
}

bool SmartIdentify(HANDLE device, int drive, BYTE command, DiskIdentity* identity) {
  SENDCMDINPARAMS in = {};
  in.cBufferSize = kAtaIdentifySize;
  in.irDriveRegs.bSectorCountReg = 1;
  in.irDriveRegs.bSectorNumberReg = 1;
  // Bit 4 of the ATA drive/head register selects the second device on a channel, so odd drive
  // numbers get 0xB0 and even ones 0xA0.
  in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>((drive & 1) ? 0xB0 : 0xA0);
  in.irDriveRegs.bCommandReg = command;
  in.bDriveNumber = static_cast<BYTE>(drive);

  std::vector<uint8_t> out(kSendCmdOutSize);
  DWORD returned = 0;
  if (!::DeviceIoControl(device, SMART_RCV_DRIVE_DATA, &in, static_cast<DWORD>(kSendCmdInSize), out.data(),
                         static_cast<DWORD>(out.size()), &returned, nullptr)) {
    return false;
  }
  DWORD answered = 0;
  std::memcpy(&answered, out.data() + offsetof(SENDCMDOUTPARAMS, cBufferSize), sizeof(answered));
  // An answer of 46 bytes or fewer counts as failure and leaves identity untouched. Otherwise the
  // parsed length is the least of the bytes returned after the header, the answered count and 512.
  // For example, 100 returned and 512 answered gives 84.
  if (answered <= kSmartAnswerMinimum) return false;
  // Only what the driver actually wrote is read.
  const size_t usable = std::min<size_t>({returned > kSendCmdOutHeader ? returned - kSendCmdOutHeader : 0,
                                          answered, kAtaIdentifySize});
  *identity = ParseAtaIdentify(out.data() + kSendCmdOutHeader, usable);
  return true;
}

bool ReadBySmartWithDeviceMap(DiskIdentity* identity) {
  for (int drive = 0; drive < kDeviceCount; ++drive) {
    ScopedFileHandle device = OpenDevice(DevicePath(L"\\\\.\\PhysicalDrive%d", drive), GENERIC_READ | GENERIC_WRITE);
    if (!device) continue;
    GETVERSIONINPARAMS version;
    if (!SmartGetVersion(device.Get(), &version) || version.bIDEDeviceMap == 0) continue;
    // A set bit at position drive + 4 in the device map selects the ATAPI identify command;
    // otherwise the ATA one is used. A zero map skips the drive entirely.
    const BYTE command = ((version.bIDEDeviceMap >> drive) & 0x10) ? kAtapiIdentify : kAtaIdentify;
    if (SmartIdentify(device.Get(), drive, command, identity)) return true;
  }
  // GetLastError reports whatever code the last call in the loop left behind, after all 16 numbers
  // have been tried.
  RUN_LOG(LogLevel::Debug, kLogTag) << L"Read disk identity by SMART device map failed. error code: "
                                    << ::GetLastError();
  return false;
}

bool ReadByScsiMiniport(DiskIdentity* identity) {
  constexpr size_t kSrbSize = sizeof(SRB_IO_CONTROL);
  constexpr DWORD kIdentifyLength = kSendCmdOutSize + 1;  // 529: SENDCMDOUTPARAMS with its answer
  for (int controller = 0; controller < kDeviceCount; ++controller) {
    ScopedFileHandle device = OpenDevice(DevicePath(L"\\\\.\\Scsi%d:", controller), GENERIC_READ | GENERIC_WRITE);
    if (!device) continue;
    bool answered = false;
    // Targets 0 and 1 are both asked on each controller, and the controller succeeds if either of
    // them answered.
    for (int target = 0; target < 2; ++target) {
      // A fresh zeroed buffer for each target holds the SRB_IO_CONTROL header, then the identify
      // request at kSrbSize, which the answer later overwrites.
      std::vector<uint8_t> buffer(kSrbSize + kIdentifyLength);
      auto* srb = reinterpret_cast<SRB_IO_CONTROL*>(buffer.data());
      srb->HeaderLength = kSrbSize;
      std::memcpy(srb->Signature, "SCSIDISK", 8);
      srb->Timeout = 10000;
      srb->ControlCode = kScsiMiniportIdentify;
      srb->Length = kIdentifyLength;
      auto* in = reinterpret_cast<SENDCMDINPARAMS*>(buffer.data() + kSrbSize);
      in->irDriveRegs.bCommandReg = kAtaIdentify;
      in->bDriveNumber = static_cast<BYTE>(target);

      DWORD returned = 0;
      // Only the header and the request go in, and the whole buffer is offered for the answer,
      // which is 529 bytes past the header.
      if (!::DeviceIoControl(device.Get(), IOCTL_SCSI_MINIPORT, buffer.data(), static_cast<DWORD>(kSrbSize + kSendCmdInSize),
                             buffer.data(), static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
        continue;
      }
      const size_t headers = kSrbSize + kSendCmdOutHeader;
      const size_t usable = std::min<size_t>(returned > headers ? returned - headers : 0, kAtaIdentifySize);
      const uint8_t* data = buffer.data() + headers;
      // An answer counts only if it reaches past byte 54, where the model text begins, and that
      // byte is not NUL.
      if (usable <= kAtaModelOffset || data[kAtaModelOffset] == 0) continue;
      // A later target that answers replaces an earlier one.
      *identity = ParseAtaIdentify(data, usable);
      answered = true;
    }
    if (answered) return true;
  }
  RUN_LOG(LogLevel::Debug, kLogTag) << L"Read disk identity by SCSI miniport failed. error code: " << ::GetLastError();
  return false;
}

bool ReadByStorageQuery(DiskIdentity* identity) {
  for (int drive = 0; drive < kDeviceCount; ++drive) {
    ScopedFileHandle device = OpenDevice(DevicePath(L"\\\\.\\PhysicalDrive%d", drive), 0);
    if (!device) continue;
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<uint8_t> out(kStorageDescriptorBufferSize);
    DWORD returned = 0;
    if (!::DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), out.data(),
                           static_cast<DWORD>(out.size()), &returned, nullptr)) {
      continue;
    }
    // Only the bytes the driver reported are parsed, capped at the 2048-byte buffer. A descriptor
    // whose serial does not count moves on to the next drive.
    if (ParseStorageDescriptor(out.data(), std::min<size_t>(returned, out.size()), identity)) return true;
  }
  RUN_LOG(LogLevel::Debug, kLogTag) << L"Read disk identity by storage query failed. error code: " << ::GetLastError();
  return false;
}

bool ReadBySmart(DiskIdentity* identity) {
  for (int drive = 0; drive < kDeviceCount; ++drive) {
    ScopedFileHandle device = OpenDevice(DevicePath(L"\\\\.\\PhysicalDrive%d", drive), GENERIC_READ | GENERIC_WRITE);
    if (!device) continue;
    GETVERSIONINPARAMS version;
    // Unlike the device map route, any drive that answers the version query gets the ATA identify
    // command, whatever its map holds.
    if (!SmartGetVersion(device.Get(), &version)) continue;
    if (SmartIdentify(device.Get(), drive, kAtaIdentify, identity)) return true;
  }
  RUN_LOG(LogLevel::Debug, kLogTag) << L"Read disk identity by SMART failed. error code: " << ::GetLastError();
  return false;
}

}  // namespace

bool CHddFetcher::Fetch(std::string& serial, std::string& model, std::string& firmware) {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!::GetVersionExW(&version)) {
    RUN_LOG(LogLevel::Error, kLogTag) << L"GetVersionEx failed. error code: " << ::GetLastError();
    return false;
  }
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;

  DiskIdentity identity;
  // The routes short-circuit, so a later one runs only when every earlier one found nothing.
  // Identity is written only by the route that succeeds.
  if (!ReadBySmartWithDeviceMap(&identity) && !ReadByScsiMiniport(&identity) && !ReadByStorageQuery(&identity) &&
      !ReadBySmart(&identity)) {
    RUN_LOG(LogLevel::Warn, kLogTag) << L"No disk answered an identify query.";
    return false;
  }
  // The out-parameters change only on success.
  serial = identity.serial;
  model = identity.model;
  firmware = identity.firmware;
  return true;
}

}  // namespace KxMacID
