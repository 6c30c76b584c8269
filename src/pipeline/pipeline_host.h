// What the install pipeline needs from the window that owns it. The pipeline knows nothing of windows:
// the window implements this, and the pipeline runs its steps on the worker thread through it.
#pragma once

#include <cstdint>
#include <functional>

class PipelineHost {
 public:
  virtual ~PipelineHost() = default;

  // Runs `task` on the window thread after every task posted before it; dropped when the window is gone.
  virtual void PostToUi(std::function<void()> task) = 0;
  // Window-thread work, reached through PostToUi: the progress display and its speed sample.
  virtual void OnDownloadProgress(double percent, uint32_t speedSample) = 0;

  // Requests from the worker thread; the window brings them to its own thread.
  virtual void SetInstallProgress(int value) = 0;
  virtual void StartInstallStatusTimer() = 0;
  virtual void StopInstallStatusTimer() = 0;
  virtual void ShowComplete() = 0;
  virtual void ShowError() = 0;

  // A usage event; fire-and-forget, any thread.
  virtual void Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4) = 0;
};
