// The POST twin of HttpGetText, used by the HTTPS report channel.
#pragma once

#include <memory>
#include <string>

#include "net/http_client.h"

// url, body and contentType are UTF-8. ok: a response was received; status and body (UTF-8) are set
// only then; error is the request's lastError in every case. An empty contentType sends no
// Content-Type header at all. A cancelled request fails at once with kHttpErrorCancelled.
HttpResult HttpPostText(const std::string& url, const std::string& body, const std::string& contentType,
                        std::shared_ptr<HttpCancellation> cancellation = nullptr);
