// Shared by the stand-ins for the maker's programs (package, Stager.exe, Mercato.exe).
//
// Tests steer them through the folder named by the environment variable ORVO_FAKE_DIR:
//   control.ini   what to do (exit codes, whether to unpack, how long to wait), read per program
//   records.jsonl one JSON line appended per start: what the program was given
// Without the variable they record nothing and succeed, which is what a demo run wants.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "util/text_convert.h"

namespace standin {

inline std::wstring FakeDir() {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"ORVO_FAKE_DIR", value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value) : std::wstring();
}

// An integer from control.ini, or `fallback`.
inline int ControlInt(const wchar_t* section, const std::wstring& key, int fallback) {
  const std::wstring dir = FakeDir();
  if (dir.empty()) return fallback;
  const std::wstring file = dir + L"\\control.ini";
  return static_cast<int>(::GetPrivateProfileIntW(section, key.c_str(), fallback, file.c_str()));
}

inline std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length < MAX_PATH ? length : 0);
}

inline std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

inline std::wstring NameOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

inline std::wstring CurrentFolder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
  return std::wstring(folder, length < MAX_PATH ? length : 0);
}

// The command line after the program's own name and the one blank that separates them.
inline std::wstring Arguments() {
  const wchar_t* line = ::GetCommandLineW();
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
  }
  if (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// The common part of every record: program, folder, how it was asked to show itself, what it was given.
inline nlohmann::json BaseRecord(const char* kind) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  ::GetStartupInfoW(&startup);
  nlohmann::json record;
  record["kind"] = kind;
  record["program"] = WideToUtf8(OwnPath());
  record["cwd"] = WideToUtf8(CurrentFolder());
  record["show"] = (startup.dwFlags & STARTF_USESHOWWINDOW) ? static_cast<int>(startup.wShowWindow) : -1;
  record["args"] = WideToUtf8(Arguments());
  record["commandLine"] = WideToUtf8(::GetCommandLineW());
  return record;
}

inline void AppendRecord(const nlohmann::json& record) {
  const std::wstring dir = FakeDir();
  if (dir.empty()) return;
  const std::wstring file = dir + L"\\records.jsonl";
  FILE* out = _wfopen(file.c_str(), L"ab");
  if (out == nullptr) return;
  const std::string line = record.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fclose(out);
}

// Creates every folder on the way to `path` (a file path).
inline void CreateParentFolders(const std::wstring& path) {
  for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
    ::CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  }
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  CreateParentFolders(path);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace standin
