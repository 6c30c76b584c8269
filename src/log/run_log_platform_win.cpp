#include <windows.h>
#include <shlobj.h>

#include <cstdio>

#include "log/run_log_platform.h"
#include "util/paths.h"
#include "util/secure_files_win.h"

uint32_t LogThreadId() { return ::GetCurrentThreadId(); }

LocalTimeStamp LogLocalTime() {
  SYSTEMTIME now = {};
  ::GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::wstring LogTempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring folder(buffer, length);
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring LogProgramFile() {
  // Long paths do not fit MAX_PATH: grow until the name is no longer cut.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

namespace {

// The log lives in the user's temporary folder, which the user controls; the program runs as
// administrator. A link anywhere on the way would turn the log's writes into an administrator's writes
// wherever it points, so the log is not written then. The log cannot report on itself: the refusal
// goes to the debugger output.
bool LinkOnTheWay(const std::wstring& path) {
  const std::wstring link = FindLinkBeforeWrite(path);
  if (link.empty()) return false;
  const std::wstring line = L"[Error][RunLog] write " + path + L" skipped: " + link + L" is a link. error code: " +
                            std::to_wstring(ERROR_CANT_ACCESS_FILE) + L"\n";
  ::OutputDebugStringW(line.c_str());
  return true;
}

}  // namespace

bool CreateLogFolder(const std::wstring& folder) {
  return !LinkOnTheWay(folder) && CreateFolderIfMissing(folder);
}

FILE* OpenLogFile(const std::wstring& path, bool truncate) {
  if (LinkOnTheWay(path)) return nullptr;
  return ::_wfopen(path.c_str(), truncate ? L"wt" : L"at");
}

bool LogFileExists(const std::wstring& path) { return PathExists(path); }

bool DeleteLogFile(const std::wstring& path) { return ::DeleteFileW(path.c_str()) != FALSE; }

bool RenameLogFile(const std::wstring& from, const std::wstring& to) {
  if (LinkOnTheWay(from) || LinkOnTheWay(to)) return false;
  return ::MoveFileW(from.c_str(), to.c_str()) != FALSE;
}
