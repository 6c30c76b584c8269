// The run log: one plain-text trace per run in "%TEMP%\GameDownloadLog\". A statement only formats its
// text and queues a record; a writer thread owns the file.
//
//   RUN_LOG(LogLevel::Info, "Main") << "OrvoDownload Start.";
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LogLevel : uint32_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

class RunLog;

class LogLine {
 public:
  LogLine(LogLevel level, const char* module, const char* file, const char* function, int line);
  // Writes into the given log instead of the process-wide one (tests use their own files).
  LogLine(RunLog* target, LogLevel level, const char* module, const char* file, const char* function, int line);
  ~LogLine();  // submits the line
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  LogLine& operator<<(const char* text);  // read in the system ANSI code page
  LogLine& operator<<(const std::string& text);
  LogLine& operator<<(const wchar_t* text);
  LogLine& operator<<(const std::wstring& text);
  LogLine& operator<<(int value);            // "%d"
  LogLine& operator<<(long value);           // "%d" (Windows' LONG)
  LogLine& operator<<(unsigned int value);   // "%u"
  LogLine& operator<<(unsigned long value);  // "%u" (Windows' DWORD)
  LogLine& operator<<(const void* pointer);  // "0x%08X"

 private:
  LogLine& Append(std::wstring_view text);
  LogLine& AppendAnsi(std::string_view text);

  RunLog* target_;  // null: the process-wide log
  std::wstring message_;
  LogLevel level_;
  const char* module_;
  const char* file_;
  std::string_view function_;  // a view into the compiler's static name text: no copy on the caller
  int line_;
  uint32_t threadId_;
};

// The compiler's qualified function name without return type and parameters
// ("bool GlobalConfig::InitParamsFromSelf()" -> "GlobalConfig::InitParamsFromSelf").
std::string QualifiedFunctionName(const char* prettyFunction);

#define RUN_LOG(level, module) LogLine((level), (module), __FILE__, __PRETTY_FUNCTION__, __LINE__)
