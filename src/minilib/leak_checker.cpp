#include "minilib/leak_checker.h"

#include <cstdio>
#include <cstdlib>

namespace minilib {
namespace {

// The counters are trivially destructible, so an exit report can still read them after static
// destructors of objects created later have run.
void ReportLeaks(const std::atomic<int32_t>& counter, const char* className) {
  const std::string line = LeakLine(counter.load(), className);
  if (line.empty()) return;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ReportBinderLeaks() { ReportLeaks(BinderBaseLiveCounter(), "BinderBase"); }
void ReportCallbackLeaks() { ReportLeaks(CBCheckerLiveCounter(), "CBChecker"); }

}  // namespace

std::string LeakLine(int32_t count, const char* className) {
  if (count <= 0) return {};
  return "*** Leaked objects detected: " + std::to_string(count) + " instance(s) of class " + className;
}

// Registration happens on first use, which is the first callback ever built: that is before the worker
// pool exists, so the pool (and the callbacks still queued in it) is destroyed before the counts are read.
std::atomic<int32_t>& BinderBaseLiveCounter() {
  static std::atomic<int32_t> counter{0};
  static const bool registered = (std::atexit(ReportBinderLeaks), true);
  (void)registered;
  return counter;
}

std::atomic<int32_t>& CBCheckerLiveCounter() {
  static std::atomic<int32_t> counter{0};
  static const bool registered = (std::atexit(ReportCallbackLeaks), true);
  (void)registered;
  return counter;
}

}  // namespace minilib
