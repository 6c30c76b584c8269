// The HTTPS report request: how an event is stamped with the channel's identity, signed and put into
// the query of a POST to the report service. Pure functions; the sending lives in DataReport.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Shared with the report service.
inline constexpr char kReportSigningKey[] = "ovz#hayijyWjhslc_743&*~";

// The channel identity every HTTPS report carries.
struct ReportIdentity {
  uint64_t clientVersion = 0;
  uint64_t supplyId = 0;
  std::string guid;          // the machine identifier as 32 lower-case hex digits
  std::string commonString;  // the channel's source id
  std::wstring language;     // UI language code, e.g. L"zh_CN"
  uint32_t sysMajor = 0;
  uint32_t sysMinor = 0;
  uint32_t sysBuild = 0;
};

inline constexpr uint32_t kReportNonceMin = 10000;
inline constexpr uint32_t kReportNonceMax = 99999;

// A uniform nonce in [10000, 99999] from 32-bit random draws: draws at or above the largest multiple of
// 90000 below 2^32 are rejected so that no value is favoured.
uint32_t NonceFromDraws(const std::function<uint32_t()>& draw);

// MD5 of "<key>|<nonce>|<guid>" as 32 lower-case hex digits.
std::string ReportSignature(uint32_t nonce, const std::string& guid);

// Percent-encodes every byte except the RFC 3986 unreserved characters (A-Z a-z 0-9 - . _ ~), so any
// text, including "&", "#", "%", spaces and UTF-8 sequences, survives as one query value.
std::string PercentEncode(std::string_view text);

// Sets the identity keys, "time_t" and "type" 2 in the event, replacing what was there.
void StampReportEvent(nlohmann::json& event, const ReportIdentity& identity, int64_t unixTime);

// Compact JSON with keys in ascending byte order and non-ASCII text as raw UTF-8. Invalid UTF-8 in a
// string becomes U+FFFD instead of failing the whole report.
std::string SerializeReportEvent(const nlohmann::json& event);

struct SignedReport {
  uint32_t nonce = 0;
  std::string sign;
  std::string data;  // the serialised event, before encoding
  std::string url;
};

// Stamps, signs and serialises the event, and appends "&sign=", "&nonce=" and "&data=" with their
// encoded values to baseUrl (which normally carries "?retflag=json" already; "?" is used when it has no
// query yet).
SignedReport SignReport(nlohmann::json event, const ReportIdentity& identity, uint32_t nonce, int64_t unixTime,
                        std::string_view baseUrl);

// A report counts as delivered when the exchange completed, the status is below 400 and the service
// answered something.
bool IsReportAccepted(bool ok, int32_t status, const std::string& body);
