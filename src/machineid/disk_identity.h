// Reading a disk's serial number, model and firmware revision out of what the drivers return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machineid/fingerprints.h"

namespace KxMacID {

constexpr size_t kAtaIdentifySize = 512;
constexpr size_t kAtaModelOffset = 27 * 2;

// From ATA identify data: serial = words 10-19, model = 27-46, firmware = 23-26, each word high byte
// first, up to a NUL, trailing spaces removed. Words beyond size read as absent.
DiskIdentity ParseAtaIdentify(const uint8_t* data, size_t size);

// Storage descriptor strings are either plain text or the text written as hexadecimal pairs.
std::string DecodeDescriptorString(std::string_view text, bool swap);

// A storage device descriptor as IOCTL_STORAGE_QUERY_PROPERTY returns it, size being the bytes the
// driver returned. True when the answer counts: the serial's first or twentieth character is a letter
// or a digit. Offsets outside the returned bytes read as absent strings.
bool ParseStorageDescriptor(const uint8_t* data, size_t size, DiskIdentity* identity);

}  // namespace KxMacID
