// The process-wide configuration: the channel values of the parameter block, the folders, the
// interface language and the identity reported with every usage event. Built once, on the main thread,
// before any other thread exists; read without locks afterwards (only installPath changes, on the window
// thread, before the install worker starts).
#pragma once

#include <cstdint>
#include <string>

#include "config/launch_params.h"

class GlobalConfig {
 public:
  static GlobalConfig& Instance();

  int32_t international() const { return international_; }
  uint32_t supplyId() const { return supplyId_; }
  uint64_t buildId() const { return buildId_; }
  std::string area() const { return area_; }
  std::string sourceId() const { return sourceId_; }
  std::string pkgName() const { return pkgName_; }
  std::string marketExternParams() const { return marketExternParams_; }
  int32_t silentMode() const { return silentMode_; }
  int32_t bkgPngNumber() const { return bkgPngNumber_; }
  std::wstring title() const { return title_; }
  std::wstring gameName() const { return gameName_; }
  std::wstring language() const { return language_; }
  std::wstring tempPath() const { return tempPath_; }
  std::wstring installDrive() const { return installDrive_; }
  std::wstring installPath() const { return installPath_; }
  bool createMarketIcon() const { return createMarketIcon_; }
  bool installMarket() const { return installMarket_; }
  bool installUI() const { return installUI_; }
  bool installRootfs() const { return installRootfs_; }
  bool installVDI() const { return installVDI_; }
  bool installVDI71() const { return installVDI71_; }
  bool installVmbox() const { return installVmbox_; }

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
  void HandIdentityToReporting();
  void TakeLaunchParams(const LaunchParams& params);

  int32_t international_ = 0;
  uint32_t supplyId_ = 0;
  uint64_t buildId_ = 0;
  std::string area_;
  std::string sourceId_;
  std::string pkgName_;
  std::string marketExternParams_;
  int32_t silentMode_ = 0;
  int32_t bkgPngNumber_ = 0;
  std::wstring title_;
  std::wstring gameName_;
  std::wstring language_ = L"zh_CN";
  std::wstring tempPath_;
  std::wstring installDrive_;
  std::wstring installPath_;
  bool createMarketIcon_ = false;
  bool installMarket_ = true;
  bool installUI_ = false;
  bool installRootfs_ = false;
  bool installVDI_ = false;
  bool installVDI71_ = false;
  bool installVmbox_ = false;
};
