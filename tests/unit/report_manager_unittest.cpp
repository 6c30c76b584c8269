/*
 * Drives CReportManager with a scripted component. FakeLoader hands out plain function exports
 * that write into the FakeComponent reached through g_fake, and each FakeClient logs its calls and
 * copies the template, head and bodies it receives. Each report is expected to create one client,
 * call Init, SetHead, AddBody and Send on it, then release it. The header record is built once per
 * run, at the first report, and the report record becomes the single body. Other tests cover
 * counted Init and UnInit, failures to load or to create clients, header identity fallbacks,
 * concurrent reports, browser version packing and which component copies are kept.
 */
#include "report/report_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/data_report.h"
#include "report/report_component.h"
#include "report/report_header.h"

namespace KxReportMgr {
namespace {

using ClientDataReport::IReportClient;
using ClientDataReport::PacketHeaderTemplate;
using Bytes = std::vector<uint8_t>;

// "00 01 ab" -> bytes; blanks are for the reader.
Bytes Hex(const std::string& text) {
  // Blanks are dropped first, then the digits are read two at a time; the i + 1 bound ignores an
  // odd last digit.
  Bytes bytes;
  std::string digits;
  for (const char c : text) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  // Joins the parts in the order given, with nothing between them.
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What one client was given, and every call in the order the component saw them.
struct Sent {
  // The id comes from FakeCreate's counter, so the first client is 1. A Sent is copied into
  // FakeComponent::sent only when its client's Send runs.
  int client = 0;
  Bytes packetTemplate, head;
  std::vector<Bytes> bodies;
};

struct Call {
  int client;
  std::string what;
};

// A scripted report component: the exports are plain functions, so they reach the test's state through
// one global.
struct FakeComponent {
  // Guards calls, sent and the fields FakeCreate sets, since reports may arrive from several
  // threads.
  std::mutex mutex;
  std::vector<Call> calls;
  std::vector<Sent> sent;
  int initCalls = 0, unInitCalls = 0, lastInitFlag = 0, lastUnInitTimeout = 0;
  std::string lastHost;
  int lastPort = 0, lastClientFlag = 0;
  // Makes FakeCreate return null, as a component that cannot create a client would.
  bool nullClients = false;
  // When false, FakeGetGuid fails, which forces the manager down to its last fallback identity.
  bool guidAvailable = true;
  int nextClient = 0;
  bool slowClients = false;  // yields inside every call, so interleaved senders would show

  void Record(int client, const char* what) {
    std::lock_guard lock(mutex);
    calls.push_back({client, what});
  }
};
// Set in the fixture's SetUp and cleared in TearDown; the exports dereference it, so they may run
// only while a fixture test is active.
FakeComponent* g_fake = nullptr;

class FakeClient final : public IReportClient {
 public:
  explicit FakeClient(int id) { sent_.client = id; }
  bool Init(const PacketHeaderTemplate* header) override {
    Step("Init");
    // The template's raw bytes are copied, so the test sees the structure as it lies in memory, in
    // host byte order.
    const auto* p = reinterpret_cast<const uint8_t*>(header);
    sent_.packetTemplate.assign(p, p + sizeof(*header));
    return true;
  }
  bool SetHead(const void* bytes, uint32_t length) override {
    Step("SetHead");
    sent_.head.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    return true;
  }
  bool AddBody(const void* bytes, uint32_t length) override {
    Step("AddBody");
    sent_.bodies.emplace_back(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
    return true;
  }
  bool Send() override {
    Step("Send");
    std::lock_guard lock(g_fake->mutex);
    // The whole gathered state is copied under the lock; the client's own copy is not reset.
    g_fake->sent.push_back(sent_);
    return true;
  }
  uint32_t LastDeliveryTime() override { return 0; }
  int id() const { return sent_.client; }

 private:
  // Logs the call and optionally yields, which widens the window in which another thread's calls
  // could land between this client's steps.
  void Step(const char* what) {
    g_fake->Record(sent_.client, what);
    if (g_fake->slowClients) std::this_thread::yield();
  }
  Sent sent_;
};

void FakeInit(int flag) {
  ++g_fake->initCalls;
  g_fake->lastInitFlag = flag;
}
IReportClient* FakeCreate(const char* host, int port, int flag) {
  int id;
  {
    std::lock_guard lock(g_fake->mutex);
    g_fake->lastHost = host;
    g_fake->lastPort = port;
    g_fake->lastClientFlag = flag;
    // Incrementing under the lock gives each client a distinct id even when threads create at the
    // same moment. The Create below is logged even when null is returned.
    id = ++g_fake->nextClient;
  }
  g_fake->Record(id, "Create");
  return g_fake->nullClients ? nullptr : new FakeClient(id);
}
void FakeRelease(IReportClient* client) {
  // The cast relies on every released client having come from FakeCreate.
  g_fake->Record(static_cast<FakeClient*>(client)->id(), "Release");
  delete client;
}
bool FakeGetGuid(unsigned char* out16) {
  if (!g_fake->guidAvailable) return false;
  // The bytes run 0x00, 0x11, up to 0xFF, which the manager writes into the head as the hex text
  // 00112233445566778899aabbccddeeff.
  for (int i = 0; i < 16; ++i) out16[i] = static_cast<unsigned char>(i * 0x11);
  return true;
}
void FakeUnInit(int timeoutMs) {
  ++g_fake->unInitCalls;
  g_fake->lastUnInitTimeout = timeoutMs;
}

struct LoaderLog {
  int loads = 0, unloads = 0;
  std::wstring lastPath;
};

class FakeLoader final : public ComponentLoader {
 public:
  FakeLoader(LoaderLog& log, bool loads, ComponentExports exports) : log_(log), loads_(loads), exports_(exports) {}
  bool Load(const std::wstring& path, ComponentExports* exports) override {
    ++log_.loads;
    log_.lastPath = path;
    // A refusal leaves the caller's exports untouched.
    if (!loads_) return false;
    *exports = exports_;
    return true;
  }
  void Unload() override { ++log_.unloads; }

 private:
  LoaderLog& log_;
  bool loads_;
  ComponentExports exports_;
};

// The order follows ComponentExports: init, createClient, releaseClient, getGuid, unInit.
ComponentExports FakeExports() { return {&FakeInit, &FakeCreate, &FakeRelease, &FakeGetGuid, &FakeUnInit}; }

HeaderSystemFacts SampleFacts() {
  HeaderSystemFacts facts;
  facts.osMajor = 6;
  facts.osMinor = 1;
  facts.osBuild = 7601;
  facts.osBuildFlags = 0xF000;
  facts.processorArchitecture = 9;
  facts.language = 0x0804;
  // Packs to 0x000B000025804C8D: 11, 0, 9600 and 19597 as four 16-bit parts, which is how the
  // expected head carries it.
  facts.browserVersion = PackBrowserVersion("11.0.9600.19597");
  return facts;
}

class ReportManagerTest : public ::testing::Test {
 protected:
  // g_fake points at this test's FakeComponent before any export can run.
  void SetUp() override { g_fake = &fake; }
  void TearDown() override { g_fake = nullptr; }

  // A manager with the fake component; Init not yet called.
  void UseComponent(bool loads = true, ComponentExports exports = FakeExports()) {
    // The loader, the facts source and the server are all set before Init; the host and port are
    // what FakeCreate later receives.
    manager.SetComponentLoader(std::make_unique<FakeLoader>(loader, loads, exports));
    manager.SetSystemFactsSource(&SampleFacts);
    manager.SetServer("127.0.0.1", 43817);
  }

  FakeComponent fake;
  LoaderLog loader;
  // Declared last, so it is destroyed before the FakeComponent and the LoaderLog its loader refers
  // to.
  CReportManager manager;
};

// --- bytes handed to the component ---------------------------------------------------------------------

constexpr const char* kNoStrings9 = "000100 000100 000100 000100 000100 000100 000100 000100 000100";

// Every event goes out as: the packet header template (host order), the header record, one report
// record. The records are checked here byte for byte, from the DataReport call to the component.
TEST_F(ReportManagerTest, EventsReachTheComponentByteForByte) {
  struct Case {
    const char* name;
    void (*raise)(DataReport&);
    Bytes body;
  };
  const Bytes i32Zero = Hex("00000000");
  const Bytes u64Zero = Hex("0000000000000000");
  const Bytes noInfo = Hex("000100 000100");
  const Bytes common = Hex("0007 73 72 63 e4 b8 ad 00");  // "src中"
  const Bytes version = Hex("0000000000000005");             // low 32 bits of 0x1_0000_0005
  // Each body holds six 32-bit fields, where type is 2 and step is 100 (0x64), or 101 for a click.
  // Then come two empty info strings and ten 64-bit values. Report puts its code in the second
  // value and its other four arguments in the sixth to ninth, a click puts its id in the first,
  // and the tenth holds the version. The common string and nine empty strings end the body.
  const Case cases[] = {
      {"download start of component 7", [](DataReport& r) { r.Report(201, 0, 7, 0, 0); },
       Cat({Hex("00000002"), i32Zero, i32Zero, i32Zero, Hex("00000064"), i32Zero, noInfo,
            u64Zero, Hex("00000000000000c9"), u64Zero, u64Zero, u64Zero,
            u64Zero, Hex("0000000000000007"), u64Zero, u64Zero, version, common, Hex(kNoStrings9)})},
      {"negative code, all four values", [](DataReport& r) { r.Report(-1, 20, 3, 404, 0x8000000000000001ull); },
       Cat({Hex("00000002"), i32Zero, i32Zero, i32Zero, Hex("00000064"), i32Zero, noInfo,
            u64Zero, Hex("ffffffffffffffff"), u64Zero, u64Zero, u64Zero,
            Hex("0000000000000014"), Hex("0000000000000003"), Hex("0000000000000194"), Hex("8000000000000001"),
            version, common, Hex(kNoStrings9)})},
      {"click on the close button", [](DataReport& r) { r.ReportClick(6); },
       Cat({Hex("00000002"), i32Zero, i32Zero, i32Zero, Hex("00000065"), i32Zero, noInfo,
            Hex("0000000000000006"), u64Zero, u64Zero, u64Zero, u64Zero,
            u64Zero, u64Zero, u64Zero, u64Zero, version, common, Hex(kNoStrings9)})},
  };
  UseComponent();
  ASSERT_TRUE(manager.Init(L"C:/x/dr.dll"));
  manager.SetGuid("00112233445566778899aabbccddeeff");
  manager.SetClientVersion(0x0102030405060708ull);
  manager.SetSupplyId(4000123);

  DataReport report;
  // Its length field 7 counts the six UTF-8 bytes plus the NUL.
  report.SetCommonString("src\xe4\xb8\xad");
  report.SetClientVersion(0x100000005ull);
  // Each raise hands its ReportRecord straight to manager.Report, which sends it through a newly
  // created client.
  report.UseClientPath([this](const ReportRecord& record) { return manager.Report(record); });

  const Bytes packetTemplate = Hex("5cd8 0000 0100 251b 00000000 00000000 0000");  // x86: little-endian
  // 0021 is 33, the 32 hex digits plus the NUL, and supply id 4000123 is 0x003D097B. The manager's
  // client version goes into the head in full, while the DataReport's version lands in the body's
  // tenth value.
  const Bytes head = Cat({Hex("0021"), Bytes({'0', '0', '1', '1', '2', '2', '3', '3', '4', '4', '5', '5', '6', '6', '7', '7',
                                              '8', '8', '9', '9', 'a', 'a', 'b', 'b', 'c', 'c', 'd', 'd', 'e', 'e', 'f', 'f', 0}),
                          Hex("0102030405060708"), Hex("003d097b"), u64Zero,
                          Hex("0006 0001 1db1 f000 0009 0804"), Hex("000b 0000 2580 4c8d"), u64Zero, u64Zero,
                          Hex("000100")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that index 0 is this case's only client.
    fake.sent.clear();
    c.raise(report);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].packetTemplate, packetTemplate);
    EXPECT_EQ(fake.sent[0].head, head);
    ASSERT_EQ(fake.sent[0].bodies.size(), 1u);
    EXPECT_EQ(fake.sent[0].bodies[0], c.body);
  }
  EXPECT_EQ(fake.lastHost, "127.0.0.1");
  // Clients are created for the server given to SetServer, with flag 1.
  EXPECT_EQ((std::pair{fake.lastPort, fake.lastClientFlag}), (std::pair{43817, 1}));
}

// The identity falls back to the component's own, and to 32 zeros when that fails too.
TEST_F(ReportManagerTest, HeaderIdentityWithoutAConfiguredGuid) {
  const std::string ownIdentity = "00112233445566778899aabbccddeeff";
  struct Case {
    const char* name;
    bool guidAvailable;
    std::string expected;
  } cases[] = {{"component identity", true, ownIdentity}, {"none at all", false, std::string(32, '0')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReportManager fresh;
    fake.guidAvailable = c.guidAvailable;
    fake.sent.clear();
    fresh.SetComponentLoader(std::make_unique<FakeLoader>(loader, true, FakeExports()));
    // With zeroed facts the rest of the head keeps a fixed size, and only the identity is
    // compared.
    fresh.SetSystemFactsSource([] { return HeaderSystemFacts{}; });
    ASSERT_TRUE(fresh.Init(L"dr.dll"));
    ASSERT_TRUE(fresh.Report(ReportRecord{}));
    Bytes expected = Hex("0021");
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(0);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(Bytes(fake.sent[0].head.begin(), fake.sent[0].head.begin() + 35), expected);
    // 35 is two length bytes, the 32 digits and the NUL. Then come 8 for the version, 4 for the
    // supply id, 8 reserved, 12 for the OS, architecture and language, 24 for the browser version
    // and two reserved values, and 3 for the empty string.
    EXPECT_EQ(fake.sent[0].head.size(), 35u + 8 + 4 + 8 + 12 + 24 + 3);
    EXPECT_TRUE(fresh.UnInit());
  }
}

// --- header lifetime -----------------------------------------------------------------------------------

TEST_F(ReportManagerTest, HeaderIsBuiltAtTheFirstReportAndKeptForTheRun) {
  UseComponent();
  manager.SetClientVersion(99);  // before Init: Init starts the run's identity from zero
  manager.SetSupplyId(99);
  ASSERT_TRUE(manager.Init(L"dr.dll"));
  // An event raised before the configuration hands its values over.
  ASSERT_TRUE(manager.Report(ReportRecord{}));
  manager.SetClientVersion(0x100000005ull);
  manager.SetSupplyId(4000123);
  manager.SetGuid("ffeeddccbbaa99887766554433221100");
  ASSERT_TRUE(manager.Report(ReportRecord{}));

  ASSERT_EQ(fake.sent.size(), 2u);
  // Identical heads: values set after the first report do not reach this run's header.
  EXPECT_EQ(fake.sent[0].head, fake.sent[1].head);
  const Bytes& head = fake.sent[1].head;
  // The identity is the component's own, from FakeGetGuid, because no guid had been set when the
  // header was built.
  EXPECT_EQ(std::string(head.begin() + 2, head.begin() + 34), "00112233445566778899aabbccddeeff");
  // Client version and supply id are zero: Init reset the 99s, and the later values came too late.
  EXPECT_EQ(Bytes(head.begin() + 35, head.begin() + 47), Hex("0000000000000000 00000000"));

  // A new run (UnInit to zero, Init again) builds a new header from the values of that moment.
  ASSERT_TRUE(manager.UnInit());
  ASSERT_TRUE(manager.Init(L"dr.dll"));
  manager.SetClientVersion(0x100000005ull);
  manager.SetSupplyId(4000123);
  ASSERT_TRUE(manager.Report(ReportRecord{}));
  const Bytes& next = fake.sent.back().head;
  // The guid set during the previous run survives UnInit and Init, unlike the version and supply
  // id, which have to be set again here.
  EXPECT_EQ(std::string(next.begin() + 2, next.begin() + 34), "ffeeddccbbaa99887766554433221100");
  // 0x100000005 in full and 4000123 as 0x003D097B.
  EXPECT_EQ(Bytes(next.begin() + 35, next.begin() + 47), Hex("0000000100000005 003d097b"));
}

// --- lifecycle -----------------------------------------------------------------------------------------

TEST_F(ReportManagerTest, InitIsCountedAndTheLastUnInitUnloads) {
  UseComponent();
  EXPECT_TRUE(manager.Init(L"C:/a/dr.dll"));
  EXPECT_TRUE(manager.Init(L"C:/a/dr.dll"));
  EXPECT_EQ(manager.InitCount(), 2);
  // Only the first Init loads the component and calls its init, with flag 1.
  EXPECT_EQ(fake.initCalls, 1);
  EXPECT_EQ(fake.lastInitFlag, 1);
  EXPECT_EQ(loader.loads, 1);
  EXPECT_EQ(loader.lastPath, L"C:/a/dr.dll");

  // An UnInit that leaves the count above zero returns false and keeps the component in use.
  EXPECT_FALSE(manager.UnInit());
  EXPECT_TRUE(manager.IsInitialised());
  EXPECT_EQ(fake.unInitCalls, 0);
  EXPECT_TRUE(manager.Report(ReportRecord{}));

  EXPECT_TRUE(manager.UnInit());
  EXPECT_FALSE(manager.IsInitialised());
  EXPECT_EQ(fake.unInitCalls, 1);
  // The last UnInit calls the component's unInit with a 10000 ms timeout and unloads it.
  EXPECT_EQ(fake.lastUnInitTimeout, 10000);
  EXPECT_EQ(loader.unloads, 1);
  // Once uninitialised, reports are dropped.
  EXPECT_FALSE(manager.Report(ReportRecord{}));

  // Unbalanced: the count stays at zero and nothing is called again.
  EXPECT_FALSE(manager.UnInit());
  EXPECT_EQ(manager.InitCount(), 0);
  EXPECT_EQ(fake.unInitCalls, 1);
}

TEST_F(ReportManagerTest, ComponentThatCannotBeUsedFailsInitAndDropsEveryReport) {
  struct Case {
    const char* name;
    bool loads;
    ComponentExports exports;
    int unloads;
  };
  ComponentExports noUnInit = FakeExports();
  noUnInit.unInit = nullptr;
  // A missing unInit export is only discovered after a successful load, so that case unloads once;
  // a failed load has nothing to unload.
  const Case cases[] = {{"load fails", false, FakeExports(), 0}, {"an export is missing", true, noUnInit, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CReportManager fresh;
    LoaderLog log;
    fresh.SetComponentLoader(std::make_unique<FakeLoader>(log, c.loads, c.exports));
    EXPECT_FALSE(fresh.Init(L"dr.dll"));
    EXPECT_EQ(fresh.InitCount(), 1);  // the entry's one UnInit still balances it
    EXPECT_EQ(log.unloads, c.unloads);
    EXPECT_FALSE(fresh.IsInitialised());
    EXPECT_FALSE(fresh.Report(ReportRecord{}));
    EXPECT_TRUE(fresh.UnInit());
  }
  // In neither case did any of the component's exports run.
  EXPECT_EQ(fake.initCalls, 0);
  EXPECT_EQ(fake.nextClient, 0);
  EXPECT_EQ(fake.unInitCalls, 0);

  CReportManager noLoader;
  // With no loader set, Init fails but still counts, as a failed load does.
  EXPECT_FALSE(noLoader.Init(L"dr.dll"));
  EXPECT_FALSE(noLoader.Init(L""));
  EXPECT_EQ(noLoader.InitCount(), 1);  // an empty path is refused before it counts
}

TEST_F(ReportManagerTest, ClientTheComponentCannotCreateFailsThatOneReport) {
  UseComponent();
  ASSERT_TRUE(manager.Init(L"dr.dll"));
  fake.nullClients = true;
  EXPECT_FALSE(manager.Report(ReportRecord{}));
  fake.nullClients = false;
  EXPECT_TRUE(manager.Report(ReportRecord{}));
  // One Create for the null client, then the six calls of a whole report; nothing else ran for the
  // failed one.
  ASSERT_EQ(fake.calls.size(), 1u + 6u);
  EXPECT_EQ(fake.calls[0].what, "Create");
  EXPECT_EQ(fake.calls[1].what, "Create");
}

// --- concurrency ---------------------------------------------------------------------------------------

// Reports from several threads are sent one whole client at a time: create, the four calls, release.
TEST_F(ReportManagerTest, ConcurrentReportsNeverInterleave) {
  UseComponent();
  ASSERT_TRUE(manager.Init(L"dr.dll"));
  fake.slowClients = true;
  // 600 reports in all; because slowClients yields at each step, unserialised senders would
  // interleave.
  constexpr int kThreads = 4, kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        ReportRecord record;
        record.ireserve[5] = t;
        record.ireserve[6] = i;
        manager.Report(record);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  const char* const sequence[] = {"Create", "Init", "SetHead", "AddBody", "Send", "Release"};
  ASSERT_EQ(fake.calls.size(), size_t{kThreads * kEach * 6});
  // Calls come in groups of six starting at index 0, each group the fixed sequence for a single
  // client, so no two reports overlapped at the component.
  for (size_t i = 0; i < fake.calls.size(); ++i) {
    ASSERT_EQ(fake.calls[i].what, sequence[i % 6]) << "call " << i;
    ASSERT_EQ(fake.calls[i].client, fake.calls[i - i % 6].client) << "call " << i;
  }
  // Every record once, and each thread's records in the order it raised them.
  std::vector<int> next(kThreads, 0);
  // ireserve[5] starts 70 bytes into the body: 24 for the six integers, 6 for the two empty
  // strings and 40 for five 64-bit values.
  const size_t ireserve5 = 24 + 6 + 5 * 8;
  for (const Sent& s : fake.sent) {
    const Bytes& body = s.bodies.at(0);
    // Values are big-endian: the thread number 0 to 3 is the last byte of ireserve[5], and the
    // index up to 149 is read from the last two bytes of ireserve[6].
    const int thread = body[ireserve5 + 7];
    const int index = body[ireserve5 + 8 + 6] << 8 | body[ireserve5 + 8 + 7];
    // next holds each thread's count of reports seen so far; matching it shows order is kept and
    // no report is lost or repeated.
    ASSERT_EQ(index, next.at(thread)++);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
}

// --- small pieces --------------------------------------------------------------------------------------

TEST(ReportHeaderTest, BrowserVersionParsesLikeFourUnsignedConversions) {
  const struct {
    const char* text;
    uint64_t packed;
  } cases[] = {
      {"11.0.9600.19597", (11ull << 48) | (0ull << 32) | (9600ull << 16) | 19597},
      {"9.11.19041.1202 extra", (9ull << 48) | (11ull << 32) | (19041ull << 16) | 1202},
      {"70000.1.2.3", (uint64_t{70000 & 0xFFFF} << 48) | (1ull << 32) | (2ull << 16) | 3},  // cut to 16 bits
      {" 8. 0.6001.18702", (8ull << 48) | (0ull << 32) | (6001ull << 16) | 18702},
      {"8.0.6001", 0},
      {"8.0.6001.", 0},
      {"", 0},
      {"x.1.2.3", 0},
  };
  // All four numbers have to convert. Blanks before a number are skipped and text after the fourth
  // is ignored, while fewer parts, a trailing dot or a non-digit start give 0.
  for (const auto& c : cases) EXPECT_EQ(PackBrowserVersion(c.text), c.packed) << c.text;
}

TEST(ReportComponentTest, OnlyTheAcceptedCopyIsKept) {
  const std::wstring accepted = L"2814acbd607ba47bdbcdf6ac3076ee95";
  const struct {
    const char* name;
    bool exists, versionOk;
    std::wstring digest;
    bool kept;
  } cases[] = {
      {"good copy", true, true, accepted, true},
      {"digest in capitals", true, true, L"2814ACBD607BA47BDBCDF6AC3076EE95", true},
      {"other digest", true, true, L"2814acbd607ba47bdbcdf6ac3076ee96", false},
      {"older version, same digest", true, false, accepted, false},
      {"missing file", false, false, L"", false},
      {"digest unreadable", true, true, L"", false},
  };
  for (const auto& c : cases) {
    // A copy is kept only if it exists, its version check passes, and its digest equals the
    // accepted one regardless of case.
    EXPECT_EQ(IsAcceptedComponentCopy(c.exists, c.versionOk, c.digest, accepted), c.kept) << c.name;
  }
  // Two empty digests do not count as the same, so an unreadable digest never matches, even an
  // empty accepted one.
  EXPECT_FALSE(SameDigest(L"", L""));
}

}  // namespace
}  // namespace KxReportMgr
