// File versions as 64-bit values, most significant part first ("6.4.1782.202" = 6<<48|4<<32|1782<<16|202).
#pragma once

#include <cstdint>
#include <string>

bool ParseVersionText(const std::wstring& text, uint64_t* version);  // false unless four parts
uint64_t GetFileVersion(const std::wstring& path);                   // 0 without a version resource
bool IsFileVersionAtLeast(const std::wstring& path, const std::wstring& versionText);
