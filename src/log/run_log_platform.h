// The system calls the run log needs, one small set per platform (run_log_platform_win.cpp and the
// native stand-ins in run_log_platform_host.cpp). None of them logs: the log cannot report on itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "log/run_log_writer.h"

uint32_t LogThreadId();
LocalTimeStamp LogLocalTime();

// The user's temporary folder ending in its separator; empty when the system cannot tell.
std::wstring LogTempFolder();
// The full path of the running program's file; empty when unknown.
std::wstring LogProgramFile();
// Creates the folder and any missing parents; true when it exists afterwards.
bool CreateLogFolder(const std::wstring& folder);

// Opens the log for appending (or truncating) in text mode; null on failure.
FILE* OpenLogFile(const std::wstring& path, bool truncate);
bool LogFileExists(const std::wstring& path);
bool DeleteLogFile(const std::wstring& path);
// Fails when `to` exists.
bool RenameLogFile(const std::wstring& from, const std::wstring& to);
