#include "app/singleton_win.h"

#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"

namespace {
constexpr wchar_t kMutexBaseName[] = L"{0C196968-D540-49D0-A765-8F113FBECF04}_OrvoDownloader";
}

bool CheckSingleton(ScopedHandle* holder) {
  DWORD sessionId = 0;
  ::ProcessIdToSessionId(::GetCurrentProcessId(), &sessionId);
  const std::wstring name = std::wstring(kMutexBaseName) + L"_" + std::to_wstring(sessionId);

  if (ScopedHandle(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str()))) return false;
  // Any answer but "not found" (access denied, say) means a rival we cannot see into.
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;

  holder->Reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = ::GetLastError();
  if (!holder->Valid()) {
    RUN_LOG(LogLevel::Error, log_module::kMain) << L"Create singleton mutex " << name << L" failed. error code: " << error;
  }
  // A failed creation lets this copy carry on; a rival that won the race between open and create does not.
  return error != ERROR_ALREADY_EXISTS;
}
