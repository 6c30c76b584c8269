// Live-instance counters for the callback machinery. Callbacks are created on one thread and destroyed on
// another, so every change is atomic. The first use of a counter registers an exit report that prints one
// line to standard output when instances are still alive at normal process exit:
//   *** Leaked objects detected: 2 instance(s) of class CBChecker
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace minilib {

std::atomic<int32_t>& BinderBaseLiveCounter();
std::atomic<int32_t>& CBCheckerLiveCounter();

// Current counts, for diagnostics and tests.
inline int32_t LiveBinderCount() { return BinderBaseLiveCounter().load(); }
inline int32_t LiveCallbackCount() { return CBCheckerLiveCounter().load(); }

// The line the exit report writes for `count` live instances of `className`; empty when count <= 0.
std::string LeakLine(int32_t count, const char* className);

}  // namespace minilib
