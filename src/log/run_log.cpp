#include "log/run_log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "log/run_log_platform.h"
#include "log/run_log_shutdown.h"
#include "log/run_log_writer.h"
#include "util/text_convert.h"

namespace {

// Set once at process end; read without a lock by every statement.
std::atomic<bool> g_processStopped{false};

constexpr size_t kReservedMessage = 512;

// Digits are written by hand backwards from `end`: no locale, no allocation, the same on every platform.
// Returns where they begin.
wchar_t* FormatDigits(unsigned long long value, unsigned base, int minDigits, wchar_t* end) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  wchar_t* out = end;
  do {
    *--out = kDigits[value % base];
    value /= base;
  } while (value != 0 || end - out < minDigits);
  return out;
}

}  // namespace

LogLine::LogLine(LogLevel level, const char* module, const char* file, const char* function, int line)
    : LogLine(nullptr, level, module, file, function, line) {}

LogLine::LogLine(RunLog* target, LogLevel level, const char* module, const char* file, const char* function,
                 int line)
    : target_(target),
      level_(level),
      module_(module),
      file_(file),
      function_(function != nullptr ? QualifiedFunctionView(function) : std::string_view()),
      line_(line),
      threadId_(LogThreadId()) {
  try {
    message_.reserve(kReservedMessage);
  } catch (...) {
    // The line still works, growing as it goes.
  }
}

LogLine::~LogLine() {
  try {
    if (target_ != nullptr) {
      target_->Submit(level_, module_, file_, function_, line_, threadId_, std::move(message_));
    } else if (!g_processStopped.load(std::memory_order_relaxed)) {
      RunLog::Instance().Submit(level_, module_, file_, function_, line_, threadId_, std::move(message_));
    }
  } catch (...) {
    // Logging never fails its caller; a line that cannot be queued is lost.
  }
}

LogLine& LogLine::Append(std::wstring_view text) {
  try {
    message_.append(text);
  } catch (...) {
  }
  return *this;
}

LogLine& LogLine::AppendAnsi(std::string_view text) {
  // Every ANSI code page agrees with ASCII, so the common all-ASCII piece is widened in place; only
  // other text goes through the code-page conversion and its temporary string.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  try {
    if (ascii) {
      message_.append(text.begin(), text.end());
    } else {
      message_.append(AnsiToWide(text.data(), static_cast<int>(text.size())));
    }
  } catch (...) {
  }
  return *this;
}

LogLine& LogLine::operator<<(const char* text) { return text != nullptr ? AppendAnsi(text) : *this; }

LogLine& LogLine::operator<<(const std::string& text) { return AppendAnsi(text); }

LogLine& LogLine::operator<<(const wchar_t* text) {
  return text != nullptr ? Append(text) : *this;
}

LogLine& LogLine::operator<<(const std::wstring& text) { return Append(text); }

LogLine& LogLine::operator<<(int value) { return *this << static_cast<long>(value); }

LogLine& LogLine::operator<<(long value) {
  wchar_t buffer[24];
  wchar_t* const end = buffer + 24;
  // The magnitude in unsigned arithmetic: negating the smallest value would overflow.
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  wchar_t* begin = FormatDigits(magnitude, 10, 1, end);
  if (value < 0) *--begin = L'-';
  return Append(std::wstring_view(begin, static_cast<size_t>(end - begin)));
}

LogLine& LogLine::operator<<(unsigned int value) { return *this << static_cast<unsigned long>(value); }

LogLine& LogLine::operator<<(unsigned long value) {
  wchar_t buffer[24];
  wchar_t* const end = buffer + 24;
  const wchar_t* begin = FormatDigits(value, 10, 1, end);
  return Append(std::wstring_view(begin, static_cast<size_t>(end - begin)));
}

LogLine& LogLine::operator<<(const void* pointer) {
  wchar_t buffer[24];
  wchar_t* const end = buffer + 24;
  wchar_t* begin = FormatDigits(reinterpret_cast<uintptr_t>(pointer), 16, 8, end);
  *--begin = L'x';
  *--begin = L'0';
  return Append(std::wstring_view(begin, static_cast<size_t>(end - begin)));
}

std::string QualifiedFunctionName(const char* prettyFunction) {
  if (prettyFunction == nullptr) return {};
  return std::string(QualifiedFunctionView(prettyFunction));
}

void StopRunLog() {
  if (g_processStopped.exchange(true)) return;
  if (RunLog* log = RunLog::Existing()) log->Stop(RunLog::kStopWait);
}
