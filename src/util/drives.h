// Choosing the drive to install on: fixed, not on USB, writable, most bytes free.
#pragma once

#include <string>

std::wstring ChooseInstallDrive();  // "X:\"; "A:\" when no drive qualifies
bool IsUsbDrive(wchar_t letter);
bool IsDriveWritable(wchar_t letter);
