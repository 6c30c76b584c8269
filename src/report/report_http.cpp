/*
 * Prepares one event for the HTTPS channel. It draws a nonce without bias and signs the key, nonce
 * and guid. It stamps the event with the channel identity and serializes it, then builds a URL
 * that carries all three percent-encoded. IsReportAccepted then judges the response.
 */
#include "report/report_http.h"

#include <nlohmann/json.hpp>

#include "util/md5.h"
#include "util/text_convert.h"

uint32_t NonceFromDraws(const std::function<uint32_t()>& draw) {
  constexpr uint64_t kRange = kReportNonceMax - kReportNonceMin + 1;
  // Rejection sampling keeps the nonce unbiased. With a range of 10, kLimit is 4294967290, and the
  // six draws from there to 4294967295 are drawn again because they would favour the low residues.
  constexpr uint64_t kLimit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % kRange);
  for (;;) {
    const uint32_t value = draw();
    if (value < kLimit) return kReportNonceMin + static_cast<uint32_t>(value % kRange);
  }
}

std::string ReportSignature(uint32_t nonce, const std::string& guid) {
  const std::string source = std::string(kReportSigningKey) + "|" + std::to_string(nonce) + "|" + guid;
  const std::wstring hex = GetDataHexMd5(source.data(), source.size());
  return std::string(hex.begin(), hex.end());  // hex digits only
}

std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The RFC 3986 unreserved set stays as it is, and every other byte becomes %XX in upper-case
    // hex, so "a b/é" in UTF-8 gives "a%20b%2F%C3%A9".
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

void StampReportEvent(nlohmann::json& event, const ReportIdentity& identity, int64_t unixTime) {
  // A non-object event is replaced by an empty object, and the stamped keys overwrite any the
  // event already had.
  if (!event.is_object()) event = nlohmann::json::object();
  event["time_t"] = unixTime;
  event["guid"] = identity.guid;
  event["client_version"] = identity.clientVersion;
  event["supplyid"] = identity.supplyId;
  event["sys_major"] = identity.sysMajor;
  event["sys_minor"] = identity.sysMinor;
  event["sys_build"] = identity.sysBuild;
  event["language"] = WideToUtf8(identity.language);
  event["type"] = int64_t{2};
  event["strcommon0"] = identity.commonString;
  event["icommon0"] = identity.clientVersion;
}

std::string SerializeReportEvent(const nlohmann::json& event) {
  // Compact output with non-ASCII left as UTF-8; invalid UTF-8 is replaced by U+FFFD instead of
  // throwing.
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

SignedReport SignReport(nlohmann::json event, const ReportIdentity& identity, uint32_t nonce, int64_t unixTime,
                        std::string_view baseUrl) {
  SignedReport report;
  report.nonce = nonce;
  report.sign = ReportSignature(nonce, identity.guid);
  StampReportEvent(event, identity, unixTime);
  report.data = SerializeReportEvent(event);

  report.url.assign(baseUrl);
  // A base that already has a query, such as "r?a=1", gets "&sign=" appended instead of "?sign=".
  report.url += baseUrl.find('?') == std::string_view::npos ? "?" : "&";
  report.url += "sign=" + PercentEncode(report.sign);
  report.url += "&nonce=" + PercentEncode(std::to_string(nonce));
  report.url += "&data=" + PercentEncode(report.data);
  return report;
}

bool IsReportAccepted(bool ok, int32_t status, const std::string& body) {
  return ok && status < 400 && !body.empty();
}
