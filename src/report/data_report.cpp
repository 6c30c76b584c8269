/*
 * Builds report events as JSON objects, each tagged with a step number, and hands them to whatever
 * dispatch_ currently holds. The default dispatch turns each event into a ReportRecord for the
 * client sink. UseHttpPath instead posts each event to the worker pool, where it is signed with
 * the machine identity read at construction, a nonce and the current time, then sent over HTTP. A
 * rejected post is only logged.
 */
#include "report/data_report.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "minilib/callback.h"
#include "minilib/worker_pool.h"
#include "report/http_post_text.h"
#include "report/report_platform.h"

namespace {

// Event values are carried unsigned; a negative code or button is sign-extended first, so -1 travels
// as 2^64 - 1.
uint64_t SignExtended(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

}  // namespace

DataReport& DataReport::Instance() {
  // The object is allocated with new and the static holds only a pointer, so nothing destroys it
  // at exit and it stays usable during static destruction.
  static DataReport* const instance = new DataReport();
  return *instance;
}

DataReport::DataReport() {
  // Until UseClientPath supplies a sink, clientSink_ is empty and events on this default path are
  // dropped.
  dispatch_ = [this](nlohmann::json event) { ReportByClient(std::move(event)); };
  const NtVersion version = ReadNtVersionNumbers();
  identity_.sysMajor = version.major;
  identity_.sysMinor = version.minor;
  identity_.sysBuild = version.build;
  identity_.guid = ReadMachineGuid();
}

void DataReport::Report(int32_t code, uint64_t value1, uint64_t value2, uint64_t value3, uint64_t value4) {
  nlohmann::json event = nlohmann::json::object();
  event["step"] = int64_t{100};
  event["ireserve1"] = SignExtended(code);
  event["ireserve5"] = value1;
  event["ireserve6"] = value2;
  event["ireserve7"] = value3;
  event["ireserve8"] = value4;
  dispatch_(std::move(event));
}

void DataReport::ReportClick(int32_t button) {
  nlohmann::json event = nlohmann::json::object();
  event["step"] = int64_t{101};
  event["ireserve0"] = SignExtended(button);
  dispatch_(std::move(event));
}

void DataReport::PostReport(nlohmann::json event) {
  // The event moves into the callback, so the caller returns at once while signing and the HTTP
  // post run on a pool thread.
  minilib::Callback send([this, event = std::move(event)] { ReportDataByHttp(event); });
  minilib::WorkerPool::Instance().Post(send);
}

void DataReport::ReportDataByHttp(nlohmann::json event) {
  const uint32_t nonce = NonceFromDraws(DrawSystemRandom);
  const SignedReport report =
      SignReport(std::move(event), identity_, nonce, static_cast<int64_t>(std::time(nullptr)), reportUrl_);
  // The cancellation object is registered with inFlight_ for exactly the span of the post.
  const std::shared_ptr<HttpCancellation> cancellation = inFlight_.Begin();
  const HttpResult result = HttpPostText(report.url, std::string(), std::string(), cancellation);
  inFlight_.End(cancellation);
  if (!IsReportAccepted(result.ok, result.status, result.body)) {
    // One line and no retry: the event is lost.
    RUN_LOG(LogLevel::Error, log_module::kReport) << "report data error, status: " << result.status
                                       << " error code: " << result.error;
  }
}

void DataReport::ReportByClient(nlohmann::json event) {
  const ReportRecord record = ClientReportRecord(event, identity_.commonString, identity_.clientVersion);
  if (clientSink_) clientSink_(record);
}

void DataReport::UseHttpPath() {
  dispatch_ = [this](nlohmann::json event) { PostReport(std::move(event)); };
}

void DataReport::UseClientPath(ClientSink sink) {
  // The sink is stored before dispatch_ switches, so the first event on the new path already finds
  // it.
  clientSink_ = std::move(sink);
  dispatch_ = [this](nlohmann::json event) { ReportByClient(std::move(event)); };
}

void DataReport::SetDispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }
