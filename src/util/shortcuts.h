// Desktop shortcuts. Results: 0 success, 1 desktop folder unknown, negative COM/save failure.
#pragma once

#include <string>

long CreateDesktopShortcut(const std::wstring& target, const std::wstring& linkName, const wchar_t* arguments,
                           const std::wstring& description, const wchar_t* iconPath);
// marketFolder: the install folder of the market component (its probed path).
long CreateGameDesktopLink(const std::wstring& marketFolder, const std::wstring& pkg, const std::wstring& linkName,
                           const std::wstring& extraArg, const wchar_t* iconPath);
long CreateBrandDesktopLink(const std::wstring& target, bool international);
