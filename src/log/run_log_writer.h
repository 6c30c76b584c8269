// The run log's writer: the queue of finished lines, the thread that owns the file, the line layout and
// the file name rule. Portable: the few system calls it needs are in run_log_platform.h.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log/run_log.h"

struct LocalTimeStamp {
  int year = 0;  // full, e.g. 2020
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// One finished line on its way to the file. The texts are fixed-size so the entry is one allocation.
struct LogEntry {
  uint32_t level = 1;  // already clamped to Info..Error
  char module[64] = {};
  char file[256] = {};  // the source file's base name
  char function[128] = {};
  int32_t line = 0;
  uint32_t threadId = 0;
  LocalTimeStamp time;
  std::wstring message;
};

class RunLog {
 public:
  static constexpr int64_t kRotateSize = 8388608;  // bytes; past this the file moves to its ".bak"
  static constexpr std::chrono::milliseconds kStopWait{2000};

  // An empty path runs without a log: lines are dropped and no thread is started.
  explicit RunLog(std::wstring path, int64_t rotateSize = kRotateSize);
  // Stops and waits for the writer. The process-wide log is never destroyed (its writer is detached).
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The process-wide log, created by the first line of the run.
  static RunLog& Instance();
  // The process-wide log if a line has created it, else null.
  static RunLog* Existing();

  // Queues one line; the caller's thread does no file I/O. Dropped once Stop has begun.
  void Submit(LogLevel level, const char* module, const char* file, std::string_view function, int line,
              uint32_t threadId, std::wstring&& message);

  // Sets the stop flag (the first call only) and waits up to `wait` for the writer to write what was
  // queued before it and its closing line. True when the writer finished in time.
  bool Stop(std::chrono::milliseconds wait = kStopWait);

  const std::wstring& path() const { return path_; }

 private:
  void WriterLoop();
  bool Rotate() const;  // true when the live file moved to its backup

  const std::wstring path_;
  const int64_t rotateSize_;
  bool enabled_ = false;  // a path and a running writer
  std::mutex mutex_;
  std::condition_variable pushed_;
  std::condition_variable finishedSignal_;
  std::vector<std::unique_ptr<LogEntry>> queue_;
  std::atomic<bool> stopping_{false};
  bool finished_ = false;  // guarded by mutex_
  std::thread writer_;
};

// The level clamp applied when a line is queued: below Info is Info, above Error is Error.
uint32_t ClampLogLevel(LogLevel level);

// The part of a source path after its last separator ('\\', or '/' as some build paths carry).
std::string_view SourceBaseName(std::string_view path);

// The qualified function name inside a compiler's pretty function text, as a view into it.
std::string_view QualifiedFunctionView(std::string_view prettyFunction);

// "2020-02-17 04:43:25:042"
std::string FormatLogTime(const LocalTimeStamp& time);
// One whole line of the file, time, header and UTF-8 message, ending in '\n'.
std::string FormatLogLine(const LogEntry& entry);

// "<temp>GameDownloadLog<sep><program base name without extension>_YYYYMMDD_HHMMSS.log". The temporary
// folder ends in its separator, which is reused for the log folder. Empty when either input is empty.
std::wstring LogFilePathFor(const std::wstring& tempFolder, const std::wstring& programFile,
                            const LocalTimeStamp& now);
// The path of this run's log, after creating its folder; empty when the temporary folder is unknown.
std::wstring DefaultLogFilePath();
