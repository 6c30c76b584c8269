/*
 * Checks the report path. PercentEncode and the nonce and signature helpers are tested first, then
 * the JSON events DataReport builds. SignReport stamps an event with the identity and turns it
 * into data, a sign and a URL. The tests also cover the acceptance rule for a server answer, and
 * the client path, which hands events to a callback as ReportRecord values instead of sending
 * them.
 */
#include "report/data_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "minilib/worker_pool.h"
#include "report/report_http.h"
#include "report/report_platform.h"
#include "report/report_record.h"

namespace {

ReportIdentity SampleIdentity() {
  ReportIdentity identity;
  // 0x100000005 is 4294967301, which separates the two halves: the JSON carries all 64 bits, and
  // the client-path record only the low 5.
  identity.clientVersion = 0x100000005ull;
  identity.supplyId = 77;
  identity.guid = "00112233445566778899aabbccddeeff";
  identity.commonString = "src";
  identity.language = L"zh_CN";
  identity.sysMajor = 6;
  identity.sysMinor = 1;
  identity.sysBuild = 7601;
  return identity;
}

// A DataReport whose dispatch keeps the raw events.
struct CapturingReport {
  CapturingReport() {
    // The dispatch is replaced by one that keeps each event, so the tests see the raw JSON.
    report.SetDispatch([this](nlohmann::json event) { events.push_back(std::move(event)); });
  }
  DataReport report;
  std::vector<nlohmann::json> events;
};

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only when two more characters follow it; otherwise it is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The query of a URL as name -> raw value, in the way a server splits it.
std::map<std::string, std::string> QueryOf(const std::string& url) {
  std::map<std::string, std::string> query;
  std::string rest = url.substr(url.find('?') + 1);
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('&', start), rest.size());
    const std::string pair = rest.substr(start, end - start);
    const size_t equals = pair.find('=');
    // Every pair must have '=' and no name may repeat, so a '&' or '=' left unencoded inside a
    // value shows up as a failure.
    EXPECT_NE(equals, std::string::npos) << pair;
    EXPECT_EQ(query.count(pair.substr(0, equals)), 0u) << "repeated key in " << url;
    query[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  return query;
}

TEST(PercentEncodeTest, Table) {
  const struct {
    std::string text;
    std::string encoded;
  } kCases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"&#%+=?/", "%26%23%25%2B%3D%3F%2F"},
      {"{\"k\":1,\"s\":\"x\"}", "%7B%22k%22%3A1%2C%22s%22%3A%22x%22%7D"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},  // one CJK character in UTF-8
      {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
  };
  // Only letters, digits and "-._~" stay as they are; every other byte, high UTF-8 bytes included,
  // becomes '%' and two upper-case hex digits.
  for (const auto& c : kCases) EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;

  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string encoded = PercentEncode(everyByte);
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
            std::string::npos);
  // Encoding all 256 byte values and decoding them back shows that no byte is lost or merged.
  EXPECT_EQ(PercentDecode(encoded), everyByte);
}

TEST(ReportNonceTest, RejectionSamplingKeepsFiveDigitsAndNoBias) {
  const struct {
    std::vector<uint32_t> draws;
    uint32_t nonce;
  } kCases[] = {
      {{0}, 10000},
      {{89999}, 99999},
      {{90000}, 10000},
      {{4294889999u}, 99999},            // the last accepted draw
      {{4294890000u, 5}, 10005},         // the first rejected one
      {{0xFFFFFFFFu, 4294967000u, 123456}, 43456},
  };
  // A draw is accepted only below 4294890000 = 47721 * 90000, the largest multiple of 90000 within
  // 32 bits, so each five-digit value has exactly 47721 draws. The nonce is 10000 + draw % 90000;
  // for example, 123456 gives 10000 + 33456 = 43456 after two rejected draws.
  for (const auto& c : kCases) {
    size_t next = 0;
    EXPECT_EQ(NonceFromDraws([&] { return c.draws.at(next++); }), c.nonce);
    // Exactly the listed draws are taken: one for each rejection plus the one that is accepted.
    EXPECT_EQ(next, c.draws.size());
  }
  for (int i = 0; i < 2000; ++i) {
    const uint32_t nonce = NonceFromDraws(DrawSystemRandom);
    ASSERT_GE(nonce, 10000u);
    ASSERT_LE(nonce, 99999u);
  }
}

TEST(ReportSignatureTest, KnownValues) {
  EXPECT_EQ(ReportSignature(12345, "00112233445566778899aabbccddeeff"), "df52340be7eb37e14c5a59cf954caa80");
  // An empty guid: the source text ends in "|".
  EXPECT_EQ(ReportSignature(10000, ""), "12f83743700bab280035317722ea08f8");
}

TEST(DataReportTest, EventsAsBuiltByReportAndReportClick) {
  CapturingReport capture;
  capture.report.Report(202, 21, 3, 404, 12029);
  capture.report.Report(-1, 0, 0, 0, 0);
  capture.report.ReportClick(6);
  ASSERT_EQ(capture.events.size(), 3u);
  // nlohmann::json keeps object keys sorted, which fixes the order of this dump. Report fills
  // ireserve1, 5, 6, 7 and 8 in argument order under step 100, and ReportClick fills ireserve0
  // under step 101.
  EXPECT_EQ(capture.events[0].dump(),
            R"({"ireserve1":202,"ireserve5":21,"ireserve6":3,"ireserve7":404,"ireserve8":12029,"step":100})");
  // The -1 passed for ireserve1 is stored as the unsigned 64-bit number 2^64 - 1.
  EXPECT_EQ(capture.events[1]["ireserve1"].dump(), "18446744073709551615");
  EXPECT_EQ(capture.events[2].dump(), R"({"ireserve0":6,"step":101})");
}

TEST(DataReportTest, SignedReportOfADownloadStartEvent) {
  CapturingReport capture;
  capture.report.Report(201, 0, 7, 0, 0);
  ASSERT_EQ(capture.events.size(), 1u);

  const std::string base = "https://127.0.0.1:8443/report/clientreport?retflag=json";
  const SignedReport signedReport = SignReport(capture.events[0], SampleIdentity(), 12345, 1700000000, base);
  // The identity fields are merged into the event and type is set to 2; client_version and
  // icommon0 both carry the full 4294967301, and time_t is the value passed in.
  EXPECT_EQ(signedReport.data,
            R"({"client_version":4294967301,"guid":"00112233445566778899aabbccddeeff","icommon0":4294967301,)"
            R"("ireserve1":201,"ireserve5":0,"ireserve6":7,"ireserve7":0,"ireserve8":0,"language":"zh_CN",)"
            R"("step":100,"strcommon0":"src","supplyid":77,"sys_build":7601,"sys_major":6,"sys_minor":1,)"
            R"("time_t":1700000000,"type":2})");
  // This equals ReportSignature(12345, guid) from the known values, so here the sign depends on
  // the nonce and the guid.
  EXPECT_EQ(signedReport.sign, "df52340be7eb37e14c5a59cf954caa80");
  // The base URL already has a query, so each parameter follows with '&', and data comes last,
  // percent-encoded.
  EXPECT_EQ(signedReport.url, base + "&sign=df52340be7eb37e14c5a59cf954caa80&nonce=12345&data=" +
                                  PercentEncode(signedReport.data));
}

TEST(DataReportTest, StampingReplacesWhatTheEventHeld) {
  const nlohmann::json event = {{"type", 5}, {"guid", "forged"}, {"time_t", -1}, {"step", 100}};
  ReportIdentity identity = SampleIdentity();
  identity.guid.clear();
  const SignedReport signedReport = SignReport(event, identity, 10000, 42, "https://h/r?retflag=json");
  const nlohmann::json sent = nlohmann::json::parse(signedReport.data);
  // The type, guid and time_t from the event are overwritten by 2, the identity's empty guid and
  // the time passed in, and the sign matches the empty-guid known value rather than one for
  // "forged".
  EXPECT_EQ(sent["type"], 2);
  EXPECT_EQ(sent["guid"], "");
  EXPECT_EQ(sent["time_t"], 42);
  EXPECT_EQ(signedReport.sign, "12f83743700bab280035317722ea08f8");
}

TEST(DataReportTest, AwkwardTextArrivesIntactAsOneQueryValue) {
  ReportIdentity identity = SampleIdentity();
  identity.commonString = "a&b=c #100% + d?\xE4\xB8\xAD\xE6\x96\x87";  // ends in two CJK characters
  identity.language = L"pt_BR\u00e7";
  nlohmann::json event = {{"step", 100}, {"strreserve3", "x&data=forged"}};

  const SignedReport signedReport = SignReport(event, identity, 54321, 1, "https://h/report/clientreport");
  // A base without '?' gets one, and sign is the first parameter.
  EXPECT_EQ(signedReport.url.rfind("https://h/report/clientreport?sign=", 0), 0u) << signedReport.url;
  EXPECT_EQ(signedReport.url.find_first_of(" #\"{}\x80\xE4"), std::string::npos) << signedReport.url;

  const auto query = QueryOf(signedReport.url);
  // Only three names appear: the "&data=" inside strreserve3 was encoded, so it added no fourth
  // pair and no second data.
  ASSERT_EQ(query.size(), 3u);
  EXPECT_EQ(query.at("nonce"), "54321");
  const nlohmann::json received = nlohmann::json::parse(PercentDecode(query.at("data")));
  EXPECT_EQ(received["strcommon0"], identity.commonString);
  EXPECT_EQ(received["strreserve3"], "x&data=forged");
  // The wide language text reaches the JSON as UTF-8, with "\xC3\xA7" for its last character.
  EXPECT_EQ(received["language"], "pt_BR\xC3\xA7");
  // Non-ASCII text is raw UTF-8 in the JSON, not \u escapes.
  EXPECT_NE(signedReport.data.find("d?\xE4\xB8\xAD\xE6\x96\x87"), std::string::npos);
}

TEST(DataReportTest, InvalidUtf8DoesNotStopTheReport) {
  ReportIdentity identity = SampleIdentity();
  identity.commonString = "bad\xFF";
  const SignedReport signedReport = SignReport(nlohmann::json::object(), identity, 10000, 1, "https://h/?q=1");
  // The 0xFF byte is replaced by EF BF BD, the UTF-8 form of U+FFFD, and the report is still made.
  EXPECT_NE(signedReport.data.find("\"strcommon0\":\"bad\xEF\xBF\xBD\""), std::string::npos) << signedReport.data;
}

TEST(DataReportTest, ReportAcceptance) {
  // A report is accepted only when the request succeeded, the status is below 400 (399 passes, 400
  // fails) and the body is not empty; what the body says is not read.
  EXPECT_TRUE(IsReportAccepted(true, 200, "{\"ret\":0}"));
  EXPECT_TRUE(IsReportAccepted(true, 399, "x"));
  EXPECT_FALSE(IsReportAccepted(true, 200, ""));  // an empty answer is a failure
  EXPECT_FALSE(IsReportAccepted(true, 400, "x"));
  EXPECT_FALSE(IsReportAccepted(false, 200, "x"));
}

// The text value the record test puts under key number i.
std::string TextFor(int i) {
  std::string text = std::to_string(i);
  text.insert(text.begin(), 's');
  return text;
}

TEST(ReportRecordTest, EveryKeyLandsInItsFieldAndWrongKindsAreIgnored) {
  nlohmann::json event = nlohmann::json::object();
  // Keys 6, 7 and 18 onwards take text and the rest take the number i + 1. So ireserve[k], at key
  // 8 + k, gets 9 + k, and strreserve[k], at key 18 + k, gets "s" followed by 18 + k.
  for (int i = 0; i < 28; ++i) {
    if (i == 6 || i == 7 || i >= 18) {
      event[kReportRecordKeys[i]] = TextFor(i);
    } else {
      event[kReportRecordKeys[i]] = i + 1;
    }
  }
  ReportRecord record = ReportRecordFromEvent(event);
  EXPECT_EQ(record.type, 1);
  EXPECT_EQ(record.result, 2);
  EXPECT_EQ(record.error, 3);
  EXPECT_EQ(record.errorEx, 4);
  EXPECT_EQ(record.step, 5);
  EXPECT_EQ(record.resultEx, 6);
  EXPECT_EQ(record.resultInfo, "s6");
  EXPECT_EQ(record.errorInfo, "s7");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(record.ireserve[i], 9 + i);
    EXPECT_EQ(record.strreserve[i], TextFor(18 + i));
  }

  const nlohmann::json odd = {{"step", "100"}, {"result_info", 5}, {"ireserve2", 1.5}, {"unknown", 1}};
  // A value of the wrong JSON kind, even a float for an integer field, is skipped rather than
  // converted; unknown keys and a non-object event both give an all-default record.
  EXPECT_EQ(ReportRecordFromEvent(odd), ReportRecord());
  EXPECT_EQ(ReportRecordFromEvent(nlohmann::json::array()), ReportRecord());
}

TEST(ReportRecordTest, ClientPathRecords) {
  DataReport report;
  report.SetClientVersion(0x100000005ull);
  report.SetCommonString("channel-7");
  std::vector<ReportRecord> records;
  report.UseClientPath([&](const ReportRecord& record) {
    records.push_back(record);
    return true;
  });
  // On this path -1 stays -1 in the record, unlike the JSON event's unsigned 2^64 - 1.
  report.Report(-1, 21, 3, 404, 12029);
  report.ReportClick(4);
  ASSERT_EQ(records.size(), 2u);

  ReportRecord expected;
  expected.type = 2;
  expected.step = 100;
  expected.ireserve[1] = -1;
  expected.ireserve[5] = 21;
  expected.ireserve[6] = 3;
  expected.ireserve[7] = 404;
  expected.ireserve[8] = 12029;
  expected.ireserve[9] = 5;  // the low half of the client version only
  expected.strreserve[0] = "channel-7";
  // The record also carries type 2 and the common string in strreserve[0], taken from the report's
  // own settings rather than from the call.
  EXPECT_EQ(records[0], expected);

  EXPECT_EQ(records[1].step, 101);
  EXPECT_EQ(records[1].ireserve[0], 4);
  EXPECT_EQ(records[1].type, 2);
}

TEST(ReportRecordTest, ClientPathWithoutAComponentDropsEvents) {
  DataReport report;  // starts on the client path with nothing to hand records to
  // The pool's queued count is read first, so any job the two reports enqueued would show as a
  // difference.
  const size_t queuedBefore = minilib::WorkerPool::Instance().QueuedCount();
  report.Report(1, 0, 0, 0, 0);
  report.ReportClick(0);
  // Neither sent over HTTPS instead nor kept for a component that turns up later.
  EXPECT_EQ(minilib::WorkerPool::Instance().QueuedCount(), queuedBefore);
  std::vector<ReportRecord> records;
  report.UseClientPath([&](const ReportRecord& record) {
    records.push_back(record);
    return true;
  });
  report.Report(2, 0, 0, 0, 0);
  // Only the report made after UseClientPath arrives, carrying 2 rather than the dropped 1.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ireserve[1], 2);
}

}  // namespace
