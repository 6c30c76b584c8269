// Native stand-ins: POSIX calls in place of the Windows ones, paths as UTF-8.
#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "log/run_log_platform.h"
#include "util/text_convert.h"

namespace {
// Paths are handed to the POSIX calls as UTF-8.
std::string Narrow(const std::wstring& path) { return WideToUtf8(path); }
}  // namespace

// The kernel's thread id, a per-thread number in the place of GetCurrentThreadId.
uint32_t LogThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

LocalTimeStamp LogLocalTime() {
  timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local = {};
  ::localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0; milliseconds come from nanoseconds, so 123456789
  // ns gives 123.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,     local.tm_hour,
          local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
}

std::wstring LogTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, and a trailing slash is added so callers append
  // file names directly.
  std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return Utf8ToWide(folder);
}

std::wstring LogProgramFile() {
  char buffer[4096];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink writes no terminator and cuts silently, so a result that fills the buffer is treated
  // as unknown.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) return {};
  return Utf8ToWide(buffer, static_cast<int>(length));
}

bool CreateLogFolder(const std::wstring& folder) {
  const std::string path = Narrow(folder);
  // Each prefix is created in turn, so "/a/b" makes "/a" and then "/a/b"; the search starts at 1
  // so the root itself is never passed to mkdir.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  // EEXIST is also accepted for a file, so the end checks that the path really is a directory.
  struct stat info = {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FILE* OpenLogFile(const std::wstring& path, bool truncate) {
  // "w" truncates and "a" appends; text mode is the same as binary here.
  return std::fopen(Narrow(path).c_str(), truncate ? "w" : "a");
}

bool LogFileExists(const std::wstring& path) { return ::access(Narrow(path).c_str(), F_OK) == 0; }

bool DeleteLogFile(const std::wstring& path) { return ::unlink(Narrow(path).c_str()) == 0; }

bool RenameLogFile(const std::wstring& from, const std::wstring& to) {
  // rename() would replace the target; keep the Windows behaviour the rotation is written against.
  if (LogFileExists(to)) return false;
  return std::rename(Narrow(from).c_str(), Narrow(to).c_str()) == 0;
}
