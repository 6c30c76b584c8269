// The HTTPS reports being sent, so the shut-down can stop them instead of waiting for a report service
// that accepted the connection and never answers (three attempts, each up to the 30 s receive timeout).
// Each send watches a cancellation of its own: one cancellation follows one request at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "net/http_client.h"

class ReportsInFlight {
 public:
  // A cancellation for one send, held here until End. Once CancelAll has run it comes cancelled, so the
  // send fails at once.
  std::shared_ptr<HttpCancellation> Begin();
  void End(const std::shared_ptr<HttpCancellation>& cancellation);

  // Stops every send under way and every later one. Any thread; a second call changes nothing.
  void CancelAll();

  size_t Count();

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  std::vector<std::shared_ptr<HttpCancellation>> sends_;
};
