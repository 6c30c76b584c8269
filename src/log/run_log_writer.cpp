#include "log/run_log_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log/run_log_platform.h"
#include "util/text_convert.h"

namespace {

constexpr const char* kLevelNames[] = {"Debug", "Info", "Warn", "Error"};
constexpr auto kWriterWait = std::chrono::milliseconds(1000);

template <size_t N>
void CopyTruncated(char (&field)[N], std::string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

std::string_view OrEmpty(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The last "operator" keyword (a whole word) before `end`, or npos.
size_t FindOperatorKeyword(std::string_view text) {
  constexpr std::string_view kKeyword = "operator";
  for (size_t at = text.rfind(kKeyword); at != std::string_view::npos; at = at == 0 ? std::string_view::npos : text.rfind(kKeyword, at - 1)) {
    const size_t after = at + kKeyword.size();
    const bool wordStart = at == 0 || !IsIdentifierChar(text[at - 1]);
    const bool wordEnd = after >= text.size() || !IsIdentifierChar(text[after]);
    if (wordStart && wordEnd) return at;
  }
  return std::string_view::npos;
}

// "f() const::<lambda()>": a blank followed by a qualifier of an enclosing function is part of the name.
bool StartsWithQualifier(std::string_view text) {
  const size_t end = text.find_first_of(" :");
  const std::string_view word = text.substr(0, end);
  return word == "const" || word == "volatile" || word == "&" || word == "&&";
}

}  // namespace

uint32_t ClampLogLevel(LogLevel level) {
  return std::clamp(static_cast<uint32_t>(level), static_cast<uint32_t>(LogLevel::Info),
                    static_cast<uint32_t>(LogLevel::Error));
}

std::string_view SourceBaseName(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view QualifiedFunctionView(std::string_view text) {
  // A template's arguments trail the signature: "T ns::A::t(T) [with T = int]".
  if (!text.empty() && text.back() == ']') {
    const size_t with = text.rfind(" [with ");
    if (with != std::string_view::npos) text = text.substr(0, with);
  }

  // The name ends where the function's own parameter list begins; a lambda's generated name
  // ("<lambda(int)>") ends the text instead. Trailing qualifiers (" const") fall away either way.
  size_t end = text.size();
  const size_t last = text.find_last_of(")>");
  if (last != std::string_view::npos) {
    end = last + 1;
    if (text[last] == ')') {
      int depth = 0;
      for (size_t i = last + 1; i-- > 0;) {
        if (text[i] == ')') {
          ++depth;
        } else if (text[i] == '(' && --depth == 0) {
          end = i;
          break;
        }
      }
    }
  }
  text = text.substr(0, end);

  // The name begins after the last blank outside brackets: what precedes it is the return type.
  // Operators carry their own symbols and blanks ("operator<", "operator bool"), so the search starts
  // before the keyword.
  const size_t keyword = FindOperatorKeyword(text);
  int depth = 0;
  size_t start = 0;
  for (size_t i = keyword != std::string_view::npos ? keyword : text.size(); i-- > 0;) {
    const char c = text[i];
    if (c == '>' || c == ')' || c == ']') {
      ++depth;
    } else if (c == '<' || c == '(' || c == '[') {
      if (depth > 0) --depth;
    } else if (c == ' ' && depth == 0 && !StartsWithQualifier(text.substr(i + 1))) {
      start = i + 1;
      break;
    }
  }
  return text.substr(start);
}

std::string FormatLogTime(const LocalTimeStamp& time) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d:%03d", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  return buffer;
}

std::string FormatLogLine(const LogEntry& entry) {
  char header[512];
  std::snprintf(header, sizeof(header), " [tid=%d][%s][%s][%s][%s@%d] ", static_cast<int>(entry.threadId),
                kLevelNames[std::min<uint32_t>(entry.level, 3)], entry.module, entry.file, entry.function,
                static_cast<int>(entry.line));
  std::string line = FormatLogTime(entry.time);
  line += header;
  line += WideToUtf8(entry.message);
  line += '\n';
  return line;
}

namespace {
std::wstring LogFolderFor(const std::wstring& tempFolder) {
  if (tempFolder.empty()) return {};
  // The folder keeps the temporary folder's own separator; one is added if it lacks it.
  const wchar_t last = tempFolder.back();
  const wchar_t separator = (last == L'/' || last == L'\\') ? last : L'\\';
  std::wstring folder = tempFolder;
  if (separator != last) folder += separator;
  return folder + L"GameDownloadLog" + separator;
}
}  // namespace

std::wstring LogFilePathFor(const std::wstring& tempFolder, const std::wstring& programFile,
                            const LocalTimeStamp& now) {
  if (tempFolder.empty() || programFile.empty()) return {};
  std::wstring base = programFile.substr(programFile.find_last_of(L"\\/") + 1);
  // Only the program's own extension goes: a dot in a folder name ("C:\Users\jo.doe\") must not cut
  // the path when the program file has none.
  const size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);

  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "_%04d%02d%02d_%02d%02d%02d.log", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return LogFolderFor(tempFolder) + base + std::wstring(stamp, stamp + std::strlen(stamp));
}

std::wstring DefaultLogFilePath() {
  const std::wstring temp = LogTempFolder();
  if (temp.empty()) return {};
  std::wstring program = LogProgramFile();
  if (program.empty()) program = L"OrvoDownloader.exe";
  const std::wstring folder = LogFolderFor(temp);
  CreateLogFolder(folder.substr(0, folder.size() - 1));
  return LogFilePathFor(temp, program, LogLocalTime());
}

// ---------------------------------------------------------------------------------------------------

namespace {
std::atomic<RunLog*> g_processLog{nullptr};
}

RunLog::RunLog(std::wstring path, int64_t rotateSize) : path_(std::move(path)), rotateSize_(rotateSize) {
  if (path_.empty()) return;
  try {
    writer_ = std::thread(&RunLog::WriterLoop, this);
    enabled_ = true;
  } catch (const std::exception&) {
    // No thread, no log: the program runs on without one.
  }
}

RunLog::~RunLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true);
  }
  pushed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

RunLog& RunLog::Instance() {
  static RunLog* const log = [] {
    auto* created = new RunLog(DefaultLogFilePath());
    // The process ends without waiting for the thread beyond StopRunLog's bound.
    if (created->writer_.joinable()) created->writer_.detach();
    g_processLog.store(created);
    return created;
  }();
  return *log;
}

RunLog* RunLog::Existing() { return g_processLog.load(); }

void RunLog::Submit(LogLevel level, const char* module, const char* file, std::string_view function, int line,
                    uint32_t threadId, std::wstring&& message) {
  if (!enabled_ || stopping_.load(std::memory_order_relaxed)) return;
  auto entry = std::make_unique<LogEntry>();
  entry->level = ClampLogLevel(level);
  CopyTruncated(entry->module, OrEmpty(module));
  CopyTruncated(entry->file, SourceBaseName(OrEmpty(file)));
  CopyTruncated(entry->function, function);
  entry->line = line;
  entry->threadId = threadId;
  entry->time = LogLocalTime();
  entry->message = std::move(message);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested again under the lock: the writer's last batch then holds every line accepted before Stop.
    if (stopping_.load()) return;
    queue_.push_back(std::move(entry));
  }
  pushed_.notify_one();
}

bool RunLog::Stop(std::chrono::milliseconds wait) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.exchange(true);
  }
  pushed_.notify_all();
  if (!enabled_) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  return finishedSignal_.wait_for(lock, wait, [this] { return finished_; });
}

bool RunLog::Rotate() const {
  const std::wstring backup = path_ + L".bak";
  if (LogFileExists(backup)) DeleteLogFile(backup);
  return RenameLogFile(path_, backup);
}

void RunLog::WriterLoop() {
  FILE* file = OpenLogFile(path_, false);
  std::vector<std::unique_ptr<LogEntry>> batch;
  for (;;) {
    bool stopping = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!stopping_.load() && queue_.empty()) pushed_.wait_for(lock, kWriterWait);
      stopping = stopping_.load();
      batch.swap(queue_);  // the emptied batch hands its capacity back to the producers
    }
    for (const auto& entry : batch) {
      if (file == nullptr) continue;
      const std::string line = FormatLogLine(*entry);
      std::fwrite(line.data(), 1, line.size(), file);
      std::fflush(file);
    }
    batch.clear();
    if (stopping) break;

    if (file != nullptr) {
      const long position = std::ftell(file);
      if (position >= 0 && position > rotateSize_) {
        std::fclose(file);
        // When the move fails (another run holds the backup), the live file still holds every line
        // so far: go on appending to it rather than emptying it.
        const bool moved = Rotate();
        file = OpenLogFile(path_, moved);
      }
    }
  }

  if (file != nullptr) {
    const std::string closing = FormatLogTime(LogLocalTime()) + " End...\n";
    std::fwrite(closing.data(), 1, closing.size(), file);
    std::fflush(file);
    const long size = std::ftell(file);
    std::fclose(file);
    if (size >= 0 && size > rotateSize_) Rotate();
  }

  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  finishedSignal_.notify_all();
}
