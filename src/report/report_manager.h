// The report manager: owns the loaded report component, the per-run header record and the send
// sequence. Every report creates its own component client, hands it the packet header template, the
// encoded header record and the encoded report record, and releases it again.
//
// Reports from any thread are strictly serialised: the manager lock is held for the whole send (the
// caller waits for the component's queueing, never for the network). Lock order: manager lock, then
// send lock.
//
//   CReportManager& manager = CReportManager::Instance();
//   manager.SetComponentLoader(...);
//   if (manager.Init(path)) ... manager.Report(record) ...
//   manager.UnInit();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "report/record_encoding.h"
#include "report/report_component.h"
#include "report/report_header.h"
#include "report/report_record.h"

namespace KxReportMgr {

class CReportManager {
 public:
  // Created on first use (concurrent first callers wait for the one object) and never destroyed:
  // the crash filter may report on any thread until the process is gone.
  static CReportManager& Instance();

  // Tests build their own.
  CReportManager();
  ~CReportManager();
  CReportManager(const CReportManager&) = delete;
  CReportManager& operator=(const CReportManager&) = delete;

  // Loads the component at path and calls its Init(1). Counted: every call, successful or not, needs
  // one UnInit. False when the component cannot be used; every Report then drops its record.
  bool Init(const std::wstring& componentPath);
  // Sends one record through a fresh component client; the send result. Builds the header record at the
  // first report.
  bool Report(const ReportRecord& record);
  // True when this call brought the init count to zero; the component is then shut down (UnInit(10000))
  // and unloaded, and the header record forgotten.
  bool UnInit();

  // The channel identity, copied in once while the global configuration is built. Values that arrive
  // after the first report do not reach the header record.
  void SetClientVersion(uint64_t clientVersion);
  void SetSupplyId(uint32_t supplyId);
  void SetGuid(std::string guid);

  // How the component is brought in; without a loader nothing can be loaded.
  void SetComponentLoader(std::unique_ptr<ComponentLoader> loader);
  // Where the header's system facts come from (ReadHeaderSystemFacts unless replaced).
  void SetSystemFactsSource(std::function<HeaderSystemFacts()> source);
  // The report server handed to every client: the deployment's report host and port (the entry sets them).
  void SetServer(std::string host, int port);

  bool IsInitialised() const;
  int32_t InitCount() const { return initCount_.load(); }

 private:
  // Both under the manager lock.
  bool PrepareHeader();
  bool LoadComponent(const std::wstring& path);

  // The channel identity for the header record.
  uint64_t clientVersion_ = 0;
  uint32_t supplyId_ = 0;
  std::string guid_;
  // Built once per run, at the first report.
  std::optional<HeaderRecord> header_;
  std::vector<uint8_t> encodedHeader_;
  bool componentInitialised_ = false;  // loaded, and its Init(1) called
  // Recursive, as a critical section is: a crash inside a send reaches the crash filter's own report on
  // the same thread, which must not hang the process.
  std::recursive_mutex sendLock_;
  bool componentLoaded_ = false;
  bool ready_ = false;
  mutable std::recursive_mutex managerLock_;
  std::atomic<int32_t> initCount_{0};

  std::unique_ptr<ComponentLoader> loader_;
  ComponentExports exports_;
  std::function<HeaderSystemFacts()> systemFacts_;
  std::string host_;
  int port_ = 0;
};

}  // namespace KxReportMgr
