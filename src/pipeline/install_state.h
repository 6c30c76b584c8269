// What the install run shares with its window: the phase it reached, the error it stopped with and the
// request to stop; the error codes with the text ids the error page shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace install_state {
inline constexpr int32_t kIdle = 0;
inline constexpr int32_t kRunning = 1;     // catalogue and downloads
inline constexpr int32_t kInstalling = 2;
inline constexpr int32_t kFinished = 10;
inline constexpr int32_t kStopped = 11;
}  // namespace install_state

namespace install_error {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kCommon = 1;               // empty catalogue path, unexpected failure
inline constexpr int32_t kCatalogueDownload = 2;
inline constexpr int32_t kCatalogueParse = 3;
inline constexpr int32_t kPackageExit = 14;
inline constexpr int32_t kInstallerMissing = 15;
inline constexpr int32_t kInstallerExit = 16;
inline constexpr int32_t kRegistry = 17;
inline constexpr int32_t kCatalogueTempFile = 18;
inline constexpr int32_t kSetupFolder = 19;
inline constexpr int32_t kPackageHash = 20;
inline constexpr int32_t kPackageDownload = 21;
}  // namespace install_error

// Error code -> locale text id, codes 0 to 21.
const std::map<int32_t, const wchar_t*>& ErrorTextTable();
// The text id for a code; "error_common" for a code the table does not hold.
const wchar_t* ErrorTextId(int32_t code);

// Texts of the logic errors that end a run.
namespace stop_reason {
inline constexpr char kCatalogueDownload[] = "stop install by download component xml error.";
inline constexpr char kCatalogueParse[] = "stop install by parse component xml error.";
inline constexpr char kDownload[] = "stop install by download error.";
inline constexpr char kInstall[] = "stop install by install error.";
inline constexpr char kExitRequest[] = "stop install by exit request.";
}  // namespace stop_reason

// Raised by a step that sees the stop request: the window is going away, so the run ends quietly
// (no error page, no failure events).
class InstallStopRequested : public std::runtime_error {
 public:
  InstallStopRequested() : std::runtime_error(stop_reason::kExitRequest) {}
};

class InstallRunState {
 public:
  int32_t installState() const { return installState_.load(); }
  void SetInstallState(int32_t state) { installState_.exchange(state); }
  int32_t errorCode() const { return errorCode_.load(); }
  void SetErrorCode(int32_t code) { errorCode_.store(code); }

  bool StopRequested() const { return stopRequested_.load(); }
  void RequestStop() { stopRequested_.store(true); }

  // The text the run stopped with; empty while it runs or after success.
  std::string stopReason() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopReason_;
  }
  void SetStopReason(std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopReason_ = std::move(reason);
  }

 private:
  std::atomic<int32_t> installState_{install_state::kIdle};
  std::atomic<int32_t> errorCode_{install_error::kNone};
  std::atomic<bool> stopRequested_{false};
  mutable std::mutex mutex_;
  std::string stopReason_;
};
