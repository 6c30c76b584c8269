// Response headers and ranges on arbitrary text. Beyond not crashing: a resume decision to append only
// follows a 206 for exactly the offset asked.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/http_resume.h"
#include "net/http_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Bytes become UTF-16 units (pairs) so that non-ASCII text is reached too.
  std::wstring text;
  for (size_t i = 4; i + 1 < size; i += 2) {
    text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }

  (void)FindHeader(text, L"Content-Type");
  std::optional<uint64_t> length = ParseContentLength(text);
  std::wstring charset = ExtractCharset(text);
  if (charset.size() > text.size()) std::abort();
  (void)ParseStatusCode(text);
  if (auto range = ParseContentRange(text)) {
    if (range->last < range->first || (range->total && range->last >= *range->total)) std::abort();
  }
  const uint64_t from = data[0] % 3 == 0 ? 0 : (static_cast<uint64_t>(data[1]) << 8 | data[2]);
  const int32_t status = 100 + data[3] % 4 * 100 + data[3] / 4 % 20;
  ResumeDecision decision = DecideResume(from, status, text, length);
  if (decision.action == ResumeAction::Append) {
    if (status != 206 || from == 0) std::abort();
    auto range = ParseContentRange(FindHeader(text, L"Content-Range").value_or(L""));
    if (!range || range->first != from) std::abort();
  }
  return 0;
}
