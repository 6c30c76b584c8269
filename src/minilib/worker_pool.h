// One process-wide pool of threads that run callbacks from an unbounded first-in-first-out queue, so a
// thread that raises a usage event never waits for the network.
//
// Stopping drops what is still queued (it is destroyed with the pool at exit) and waits for the tasks
// that are running. Events may reach the server in a different order from the one they were posted in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "minilib/callback.h"

namespace minilib {

class TaskQueue {
 public:
  using Task = std::function<void()>;

  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;
  ~TaskQueue();

  // Never refused, closed or not.
  void Push(Task task);
  // Blocks until a task is there or the queue is closed; false once closed, even with tasks left.
  // A task handed out counts as running until TaskDone.
  bool Pop(Task& out);
  void TaskDone();
  // Waits until nothing is queued or running, at most `budget`; whether that was reached.
  bool WaitIdle(std::chrono::milliseconds budget);
  void Close();
  void Open();
  size_t Size();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;
  std::deque<Task> tasks_;
  size_t running_ = 0;
  bool closed_ = false;
};

class WorkerPool {
 public:
  // The pool, started on first use with one thread per logical processor.
  static WorkerPool& Instance();

  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  // Starts `count` threads (at least one) unless the pool is already running.
  void Start(unsigned count);
  // Queues a copy of the callback. A callback posted after Stop stays queued and never runs.
  void Post(const Callback& callback);
  // Waits for running tasks, leaves queued ones unrun. A second call does nothing.
  void Stop();
  // Waits until every queued task has run and none is running, at most `budget`; whether that was
  // reached. A stopped pool runs nothing more: it only answers whether it is idle now.
  bool WaitIdle(std::chrono::milliseconds budget);

  bool IsRunning() const { return running_.load(); }
  size_t ThreadCount();
  size_t QueuedCount() { return queue_.Size(); }

 private:
  void Run();

  std::vector<std::thread> threads_;
  TaskQueue queue_;
  std::mutex control_;  // serialises Start and Stop; taken before the queue's mutex
  std::atomic<bool> running_{false};
};

}  // namespace minilib
