// The process-wide configuration: the channel values of the parameter block, the folders, the
// interface language and the identity reported with every usage event. Built once, on the main thread,
// before any other thread exists; read without locks afterwards (only installPath changes, on the window
// thread, before the install worker starts).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "config/launch_params.h"

class GlobalConfig {
 public:
  static GlobalConfig& Instance();

  const LaunchParams& launchParams() const { return params_; }
  uint32_t supplyId() const { return params_.supplyId; }
  uint64_t buildId() const { return params_.buildId; }
  std::string sourceId() const { return params_.sourceId; }
  int32_t silentMode() const { return params_.silentMode; }
  int32_t bkgPngNumber() const { return params_.bkgPngNumber; }
  std::wstring title() const { return title_; }
  std::wstring gameName() const { return gameName_; }
  std::wstring language() const { return language_; }
  std::wstring tempPath() const { return tempPath_; }
  std::wstring installDrive() const { return installDrive_; }
  std::wstring installPath() const { return installPath_; }
  // A damaged component subkey of an earlier install was found (probed before anything was written).
  bool staleInstall() const { return staleInstall_; }

  // The deployment's catalogue addresses (UTF-8), set by the entry before the window exists.
  const std::string& catalogueUrl() const { return catalogueUrl_; }
  const std::string& catalogueFallbackUrl() const { return catalogueFallbackUrl_; }
  void SetCatalogueAddresses(std::string primary, std::string fallback) {
    catalogueUrl_ = std::move(primary);
    catalogueFallbackUrl_ = std::move(fallback);
  }

  // The user's folder choice, from the window thread before the install worker starts.
  void SetInstallPath(const std::wstring& path) { installPath_ = path; }

  GlobalConfig(const GlobalConfig&) = delete;
  GlobalConfig& operator=(const GlobalConfig&) = delete;

 private:
  GlobalConfig();

  void InitParamsFromSelf();
  void InitTempPath();
  void InitInstallPath();
  void InitSupplyid();
  void InitLanguageSetting();
  void InitKeywordInfo();
  void TakeLaunchParams(LaunchParams params);

  LaunchParams params_;  // the channel's values; title and gameName also held decoded below
  std::wstring title_;
  std::wstring gameName_;
  std::wstring language_ = L"zh_CN";
  std::wstring tempPath_;
  std::wstring installDrive_;
  std::wstring installPath_;
  bool staleInstall_ = false;
  std::string catalogueUrl_;
  std::string catalogueFallbackUrl_;
};
