#include "net/http_resume.h"

#include "net/http_text.h"

namespace {

// Decimal digits at the front of text, advancing it; nothing when there are none or they overflow.
std::optional<uint64_t> TakeNumber(std::wstring_view& text) {
  size_t i = 0;
  uint64_t value = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    uint64_t digit = static_cast<uint64_t>(text[i] - L'0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++i;
  }
  if (i == 0) return std::nullopt;
  text.remove_prefix(i);
  return value;
}

bool TakeChar(std::wstring_view& text, wchar_t c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::wstring_view value) {
  if (value.size() < 6 || (value.substr(0, 5) != L"bytes" && value.substr(0, 5) != L"BYTES")) return std::nullopt;
  value.remove_prefix(5);
  if (!TakeChar(value, L' ')) return std::nullopt;
  while (TakeChar(value, L' ')) {
  }
  ContentRange range;
  auto first = TakeNumber(value);
  if (!first || !TakeChar(value, L'-')) return std::nullopt;
  auto last = TakeNumber(value);
  if (!last || *last < *first || !TakeChar(value, L'/')) return std::nullopt;
  range.first = *first;
  range.last = *last;
  if (TakeChar(value, L'*')) {
    if (!value.empty()) return std::nullopt;
    return range;
  }
  auto total = TakeNumber(value);
  if (!total || !value.empty() || *last >= *total) return std::nullopt;
  range.total = total;
  return range;
}

std::wstring RangeHeaderFrom(uint64_t offset) { return L"Range: bytes=" + std::to_wstring(offset) + L"-\r\n"; }

namespace {

// Visible ASCII and spaces only: the value goes into a record file and back into a request header.
bool IsPlainHeaderValue(std::wstring_view value) {
  if (value.empty()) return false;
  for (const wchar_t c : value) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool IsStrongEtag(std::wstring_view value) {
  return value.size() >= 2 && value.front() == L'"' && value.back() == L'"' &&
         value.substr(1, value.size() - 2).find(L'"') == std::wstring_view::npos;
}

}  // namespace

std::wstring ResumeValidator(std::wstring_view headers) {
  if (auto etag = FindHeader(headers, L"ETag")) {
    // With an entity tag at hand, a date must not be used instead (and a weak tag cannot be).
    return IsPlainHeaderValue(*etag) && IsStrongEtag(*etag) ? *etag : std::wstring();
  }
  if (auto modified = FindHeader(headers, L"Last-Modified"); modified && IsPlainHeaderValue(*modified)) {
    return *modified;
  }
  return {};
}

std::wstring IfRangeHeader(std::wstring_view validator) {
  return L"If-Range: " + std::wstring(validator) + L"\r\n";
}

ResumeDecision DecideResume(uint64_t requestedFrom, int32_t status, std::wstring_view headers,
                            std::optional<uint64_t> contentLength, std::wstring_view validator) {
  ResumeDecision decision;
  if (requestedFrom > 0 && status == 416) {
    // Nothing left beyond the part, or the resource shrank: the part cannot be trusted.
    decision.action = ResumeAction::DropPartAndRetry;
    return decision;
  }
  if (status < 200 || status > 299) {
    decision.action = ResumeAction::WriteAside;
    decision.total = contentLength.value_or(0);
    return decision;
  }
  if (requestedFrom > 0 && status == 206) {
    auto header = FindHeader(headers, L"Content-Range");
    auto range = header ? ParseContentRange(*header) : std::nullopt;
    if (!range || range->first != requestedFrom ||
        (contentLength && *contentLength != range->last - range->first + 1)) {
      decision.action = ResumeAction::DropPartAndRetry;
      return decision;
    }
    if (!validator.empty()) {
      const bool isEtag = validator.front() == L'"';
      auto named = FindHeader(headers, isEtag ? L"ETag" : L"Last-Modified");
      if (named && *named != validator) {
        decision.action = ResumeAction::DropPartAndRetry;
        return decision;
      }
    }
    decision.action = ResumeAction::Append;
    decision.total = range->total ? *range->total : 0;
    return decision;
  }
  if (status == 206) {
    // A part nobody asked for cannot be placed in the file.
    decision.action = ResumeAction::DropPartAndRetry;
    return decision;
  }
  decision.action = ResumeAction::StartOver;
  decision.total = contentLength.value_or(0);
  return decision;
}
