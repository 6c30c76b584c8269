#include "minilib/worker_pool.h"

namespace minilib {

TaskQueue::~TaskQueue() { Close(); }

void TaskQueue::Push(Task task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

bool TaskQueue::Pop(Task& out) {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
  if (closed_) return false;
  out = std::move(tasks_.front());
  tasks_.pop_front();
  ++running_;
  return true;
}

void TaskQueue::TaskDone() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  idle_.notify_all();
}

bool TaskQueue::WaitIdle(std::chrono::milliseconds budget) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, budget, [this] { return tasks_.empty() && running_ == 0; });
}

void TaskQueue::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

void TaskQueue::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = false;
}

size_t TaskQueue::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

WorkerPool& WorkerPool::Instance() {
  static WorkerPool pool;
  static const bool started = (pool.Start(std::thread::hardware_concurrency()), true);
  (void)started;
  return pool;
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Start(unsigned count) {
  std::lock_guard<std::mutex> lock(control_);
  if (running_.load()) return;
  running_.store(true);
  queue_.Open();
  // The system may not know its processor count (0); a pool without threads would never send anything.
  if (count == 0) count = 1;
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back(&WorkerPool::Run, this);
}

void WorkerPool::Post(const Callback& callback) {
  queue_.Push([callback] { callback(); });
}

void WorkerPool::Stop() {
  std::lock_guard<std::mutex> lock(control_);
  if (!running_.exchange(false)) return;
  queue_.Close();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

bool WorkerPool::WaitIdle(std::chrono::milliseconds budget) {
  return queue_.WaitIdle(running_.load() ? budget : std::chrono::milliseconds(0));
}

size_t WorkerPool::ThreadCount() {
  std::lock_guard<std::mutex> lock(control_);
  return threads_.size();
}

void WorkerPool::Run() {
  for (;;) {
    TaskQueue::Task task;
    // A closed queue ends the worker; only Stop closes it, after clearing running.
    if (!queue_.Pop(task)) return;
    task();  // an empty task throws std::bad_function_call; posted callbacks are never empty
    task = nullptr;  // what the task holds goes before it counts as done
    queue_.TaskDone();
    if (!running_.load()) return;
  }
}

}  // namespace minilib
