// Native stand-in: the native build has no HTTP client, so every post fails as "not supported".
#include "report/http_post_text.h"

HttpResult HttpPostText(const std::string&, const std::string&, const std::string&) {
  HttpResult result;
  result.error = 50;  // ERROR_NOT_SUPPORTED
  return result;
}
