// The process-wide sender of usage events. Report and ReportClick build a small event object and hand
// it to the dispatch chosen once at start: either the report client component (ReportByClient, the
// default) or the HTTPS channel (PostReport), which queues the event on the worker pool so the caller
// never waits for the network.
//
//   DataReport::Instance().Report(report_event::kDownloadStart, 0, componentId, 0, 0);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "report/report_http.h"
#include "report/report_record.h"
#include "report/reports_in_flight.h"

class DataReport {
 public:
  using Dispatch = std::function<void(nlohmann::json event)>;
  // Receives the client path's records; returns the send result (ignored).
  using ClientSink = std::function<bool(const ReportRecord& record)>;

  // Created on first use and never destroyed: pool threads and the crash filter may report until the
  // process ends. The first call is made on the main thread during start-up.
  static DataReport& Instance();

  // Reads the OS version and the machine identifier. Instance() is the one object of the program;
  // tests build their own.
  DataReport();
  DataReport(const DataReport&) = delete;
  DataReport& operator=(const DataReport&) = delete;

  // Fire-and-forget; any thread.
  void Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4);
  void ReportClick(int32_t button);

  // Dispatch targets.
  void PostReport(nlohmann::json event);        // queues ReportDataByHttp on the worker pool
  void ReportDataByHttp(nlohmann::json event);  // signs and sends one event; failures go to the run log
  // The shut-down's last word for the HTTPS path: sends under way give up at once, later ones never start.
  void CancelReportsInFlight() { inFlight_.CancelAll(); }
  void ReportByClient(nlohmann::json event);    // converts to a record for the client sink

  // Chosen once during start-up, before any event is reported.
  void UseHttpPath();
  void UseClientPath(ClientSink sink);
  void SetDispatch(Dispatch dispatch);

  // The channel identity, copied in once while the global configuration is built. The HTTPS path reads
  // it when a worker sends, not when the event is raised.
  void SetClientVersion(uint64_t clientVersion) { identity_.clientVersion = clientVersion; }
  void SetSupplyId(uint64_t supplyId) { identity_.supplyId = supplyId; }
  void SetCommonString(std::string commonString) { identity_.commonString = std::move(commonString); }
  void SetLanguage(std::wstring language) { identity_.language = std::move(language); }
  void SetGuid(std::string guid) { identity_.guid = std::move(guid); }

  uint64_t ClientVersion() const { return identity_.clientVersion; }
  uint64_t SupplyId() const { return identity_.supplyId; }
  const std::string& Guid() const { return identity_.guid; }
  const std::string& CommonString() const { return identity_.commonString; }
  const std::wstring& Language() const { return identity_.language; }
  const ReportIdentity& Identity() const { return identity_; }

  // The report service's address with its query (UTF-8). Starts as the deployment setting; test
  // programs point it at a local server.
  void SetReportUrl(std::string url) { reportUrl_ = std::move(url); }
  const std::string& ReportUrl() const { return reportUrl_; }

 private:
  ReportIdentity identity_;
  std::string reportUrl_;
  Dispatch dispatch_;
  ClientSink clientSink_;  // empty until the report client component is ready: records are dropped
  ReportsInFlight inFlight_;
};
