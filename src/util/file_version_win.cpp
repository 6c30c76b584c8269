// A file's fixed version from its version resource.
#include <windows.h>

#include <vector>

#include "util/file_version.h"

uint64_t GetFileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return 0;
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return 0;

  void* fixed = nullptr;
  UINT fixedLength = 0;
  if (!::VerQueryValueW(block.data(), L"\\", &fixed, &fixedLength) || fixed == nullptr ||
      fixedLength < sizeof(VS_FIXEDFILEINFO)) {
    return 0;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
  if (info->dwSignature != 0xFEEF04BD) return 0;
  // MS holds the first two parts and LS the last two, the same packing ParseVersionText builds.
  return (static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

bool IsFileVersionAtLeast(const std::wstring& path, const std::wstring& versionText) {
  uint64_t wanted = 0;
  // Unparsable text answers false instead of comparing against 0.
  if (!ParseVersionText(versionText, &wanted)) return false;
  return GetFileVersion(path) >= wanted;
}
