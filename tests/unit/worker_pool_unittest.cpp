/*
 * Tests WorkerPool and Callback. Every posted task must run exactly once, and Stop must wait for
 * the running task while leaving queued ones unrun. WaitIdle must count both queued and running
 * work, and Start after Stop must bring workers back. Copies of a Callback must share one binder.
 * LiveCallbackCount and LiveBinderCount are read before and after a scope to check that nothing
 * stays alive. Gate lets a task block until the test releases it.
 */
#include "minilib/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace minilib {
namespace {

using namespace std::chrono_literals;

// A one-shot gate a task can wait on.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes a wait that begins after Open return at once, and it ignores spurious
    // wakeups. The result is false only when the limit passes with the gate still closed.
    return changed_.wait_for(lock, limit, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(WorkerPoolTest, EveryPostedCallbackRunsExactlyOnce) {
  constexpr int kTasks = 300;
  // std::atomic cannot be copied or moved, so the vector is sized once in its constructor and
  // never grows.
  std::vector<std::atomic<int>> runs(kTasks);
  std::atomic<int> done{0};
  Gate allDone;
  {
    WorkerPool pool;
    pool.Start(4);
    EXPECT_EQ(pool.ThreadCount(), 4u);
    for (int i = 0; i < kTasks; ++i) {
      pool.Post(Callback([&, i] {
        runs[i].fetch_add(1);
        // fetch_add returns the old value, so only the task that sees 299 and brings the count to
        // 300 opens the gate.
        if (done.fetch_add(1) + 1 == kTasks) allDone.Open();
      }));
    }
    ASSERT_TRUE(allDone.WaitFor(20s));
    pool.Stop();
    EXPECT_EQ(pool.ThreadCount(), 0u);
  }
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(WorkerPoolTest, StopAwaitsRunningTaskAndLeavesQueuedOnesUnrun) {
  const int32_t callbacksBefore = LiveCallbackCount();
  const int32_t bindersBefore = LiveBinderCount();
  Gate started, release;
  std::atomic<int> queuedRuns{0};
  {
    WorkerPool pool;
    pool.Start(1);
    pool.Post(Callback([&] {
      started.Open();
      release.WaitFor(20s);
    }));
    // Waits until the single worker is inside the first task, so the next five are certainly
    // queued rather than running.
    ASSERT_TRUE(started.WaitFor(20s));
    for (int i = 0; i < 5; ++i) pool.Post(Callback([&] { queuedRuns.fetch_add(1); }));

    // Stop runs on another thread because it blocks until the running task returns; the 200 ms
    // check sees it still waiting.
    auto stopped = std::async(std::launch::async, [&] { pool.Stop(); });
    EXPECT_EQ(stopped.wait_for(200ms), std::future_status::timeout) << "Stop must wait for the running task";
    release.Open();
    stopped.get();

    EXPECT_FALSE(pool.IsRunning());
    // With one worker held in the first task, the five later tasks never started.
    EXPECT_EQ(pool.QueuedCount(), 5u);
    // The queued callbacks stay alive until the pool itself goes.
    EXPECT_EQ(LiveCallbackCount() - callbacksBefore, 5);
    EXPECT_EQ(LiveBinderCount() - bindersBefore, 5);

    pool.Stop();  // a second stop is a no-op
    pool.Post(Callback([&] { queuedRuns.fetch_add(1); }));
    EXPECT_EQ(pool.QueuedCount(), 6u);
  }
  EXPECT_EQ(queuedRuns.load(), 0);
  EXPECT_EQ(LiveCallbackCount(), callbacksBefore);
  EXPECT_EQ(LiveBinderCount(), bindersBefore);
}

TEST(WorkerPoolTest, WaitIdleCoversQueuedAndRunningTasksWithinItsBudget) {
  Gate release;
  std::atomic<int> runs{0};
  WorkerPool pool;
  pool.Start(1);
  pool.Post(Callback([&] {
    release.WaitFor(20s);
    runs.fetch_add(1);
  }));
  for (int i = 0; i < 3; ++i) pool.Post(Callback([&] { runs.fetch_add(1); }));
  EXPECT_FALSE(pool.WaitIdle(50ms)) << "a task still runs";
  release.Open();
  EXPECT_TRUE(pool.WaitIdle(20s));
  EXPECT_EQ(runs.load(), 4) << "idle means the queued tasks have run too";
  EXPECT_TRUE(pool.WaitIdle(0ms));

  // A stopped pool runs nothing more: waiting for it would only use up the budget.
  pool.Stop();
  pool.Post(Callback([&] { runs.fetch_add(1); }));
  // Run asynchronously so that, if WaitIdle used its whole 60 s budget, the 10 s wait below fails
  // instead of hanging the test.
  auto waited = std::async(std::launch::async, [&] { return pool.WaitIdle(60s); });
  ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waited.get());
  EXPECT_EQ(runs.load(), 4);
}

TEST(WorkerPoolTest, StartBringsAStoppedPoolBack) {
  WorkerPool pool;
  pool.Start(2);
  pool.Start(5);  // already running: ignored
  EXPECT_EQ(pool.ThreadCount(), 2u);
  pool.Stop();
  pool.Start(0);  // an unknown processor count still gives one worker
  EXPECT_EQ(pool.ThreadCount(), 1u);
  Gate ran;
  pool.Post(Callback([&] { ran.Open(); }));
  EXPECT_TRUE(ran.WaitFor(20s));
}

TEST(CallbackTest, CopiesShareOneBinderAndCountersReturnToZero) {
  const int32_t callbacksBefore = LiveCallbackCount();
  const int32_t bindersBefore = LiveBinderCount();
  int calls = 0;
  std::string seen;
  {
    const std::string event = "event";
    Callback original([&calls, &seen, event] {
      ++calls;
      seen += event;
    });
    Callback copy1(original);
    Callback copy2 = copy1;
    Callback copy3;
    copy3 = copy2;
    // Four Callback objects but one binder: copy construction and copy assignment share the bound
    // state.
    EXPECT_EQ(LiveCallbackCount() - callbacksBefore, 4);
    EXPECT_EQ(LiveBinderCount() - bindersBefore, 1);

    Callback moved(std::move(copy3));
    EXPECT_FALSE(copy3);  // NOLINT: the source of a move is left empty
    copy3();              // and running it does nothing
    // The moved-from object still exists, so five Callback objects are alive.
    EXPECT_EQ(LiveCallbackCount() - callbacksBefore, 5);

    moved();
    copy1();  // the bound state is not consumed by a run
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, "eventevent");
  }
  EXPECT_EQ(LiveCallbackCount(), callbacksBefore);
  EXPECT_EQ(LiveBinderCount(), bindersBefore);
}

TEST(LeakLineTest, Format) {
  EXPECT_EQ(LeakLine(1, "CBChecker"), "*** Leaked objects detected: 1 instance(s) of class CBChecker");
  EXPECT_EQ(LeakLine(12, "BinderBase"), "*** Leaked objects detected: 12 instance(s) of class BinderBase");
  EXPECT_EQ(LeakLine(0, "CBChecker"), "");
  EXPECT_EQ(LeakLine(-3, "CBChecker"), "");
}

}  // namespace
}  // namespace minilib
