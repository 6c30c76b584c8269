// Stand-in for a component package. Started in its download folder, it unpacks the files it carries
// ("Setup\Stager.exe", the installer's settings and the component's files) next to itself and exits
// with the code control.ini gives for its file name (section [package], default 0). Section
// [package.unpack] set to 0 for its name makes it unpack nothing; [package.sleep] makes it wait that many
// ms before it exits.
//
// What it carries is appended to the program: entries of (u32 name length, UTF-8 name, u32 data
// length, data), then any padding, then a 24-byte trailer: "ORVOPKG1", u64 offset and u64 length of
// the entries (tests/servers/sample_catalogue.py builds the packages).
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "standin_support.h"

namespace {

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD length) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
         ::ReadFile(file, buffer, length, &read, nullptr) && read == length;
}

// The carried entries, or empty when the program carries none.
std::string CarriedEntries(const std::wstring& self) {
  HANDLE file = ::CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string entries;
  LARGE_INTEGER size{};
  char trailer[24];
  if (::GetFileSizeEx(file, &size) && size.QuadPart >= 24 &&
      ReadAt(file, static_cast<uint64_t>(size.QuadPart) - 24, trailer, 24) && std::memcmp(trailer, "ORVOPKG1", 8) == 0) {
    uint64_t offset = 0, length = 0;
    std::memcpy(&offset, trailer + 8, 8);
    std::memcpy(&length, trailer + 16, 8);
    if (length < (64u << 20) && offset + length <= static_cast<uint64_t>(size.QuadPart)) {
      entries.resize(static_cast<size_t>(length));
      if (!ReadAt(file, offset, entries.data(), static_cast<DWORD>(length))) entries.clear();
    }
  }
  ::CloseHandle(file);
  return entries;
}

bool Unpack(const std::string& entries, const std::wstring& folder) {
  size_t at = 0;
  auto take32 = [&](uint32_t* value) {
    if (entries.size() - at < 4) return false;
    std::memcpy(value, entries.data() + at, 4);
    at += 4;
    return true;
  };
  while (at < entries.size()) {
    uint32_t nameLength = 0, dataLength = 0;
    if (!take32(&nameLength) || entries.size() - at < nameLength) return false;
    const std::wstring name = Utf8ToWide(entries.substr(at, nameLength));
    at += nameLength;
    if (!take32(&dataLength) || entries.size() - at < dataLength) return false;
    if (!standin::WriteFileBytes(folder + L"\\" + name, entries.substr(at, dataLength))) return false;
    at += dataLength;
  }
  return true;
}

}  // namespace

int wmain() {
  const std::wstring self = standin::OwnPath();
  const std::wstring name = standin::NameOf(self);
  nlohmann::json record = standin::BaseRecord("package");
  record["name"] = WideToUtf8(name);
  const int exitCode = standin::ControlInt(L"package", name, 0);
  const bool unpack = standin::ControlInt(L"package.unpack", name, 1) != 0;
  record["unpacked"] = unpack && Unpack(CarriedEntries(self), standin::FolderOf(self));
  standin::AppendRecord(record);
  if (const int sleepMs = standin::ControlInt(L"package.sleep", name, 0)) ::Sleep(static_cast<DWORD>(sleepMs));
  return exitCode;
}
