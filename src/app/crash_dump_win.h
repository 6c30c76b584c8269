// The process's unhandled-exception filter: a minidump under "%LOCALAPPDATA%\downloader_dumps\".
#pragma once

#include <windows.h>

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception);
