/*
 * Sends usage records through a report component that is loaded once and shared by the whole
 * process. Init and UnInit are counted under the manager lock, so only the last UnInit shuts the
 * component down. The first Report builds the header record from the identity set so far and
 * encodes it once. Each Report then creates a ReportTransport for the configured host and port,
 * hands it the packet template, the encoded header and the encoded record, and sends under the
 * send lock. The client is released when the transport goes out of scope, whichever way Report
 * leaves.
 */
#include "report/report_manager.h"

#include <new>


namespace KxReportMgr {
namespace {

using ClientDataReport::IReportClient;
using ClientDataReport::PacketHeaderTemplate;

constexpr uint16_t kPacketMagic = 0xD85C;
constexpr uint16_t kPacketVersion = 1;

// One component client, for one send: created with the report server's address, released on every path.
// A null client is kept; every step then does nothing.
class ReportTransport {
 public:
  // The port is narrowed to 16 bits for the component's createClient, and the release function is
  // copied now, so the destructor does not depend on later changes to the manager's exports.
  ReportTransport(const ComponentExports& exports, const std::string& host, int port)
      : client_(exports.createClient(host.c_str(), static_cast<uint16_t>(port), kComponentClientFlag)),
        release_(exports.releaseClient) {}
  // A client that createClient never made is not released.
  ~ReportTransport() {
    if (client_ != nullptr) release_(client_);
  }
  ReportTransport(const ReportTransport&) = delete;
  ReportTransport& operator=(const ReportTransport&) = delete;

  IReportClient* client() const { return client_; }
  // Set by Report before the packet template is built from it.
  uint16_t service = 0;

 private:
  IReportClient* client_ = nullptr;
  DrReleaseIReportClientFn release_;
};

}  // namespace

CReportManager& CReportManager::Instance() {
  static CReportManager* const instance = new CReportManager();
  return *instance;
}

CReportManager::CReportManager()
    : systemFacts_(&ReadHeaderSystemFacts) {}

CReportManager::~CReportManager() = default;

void CReportManager::SetClientVersion(uint64_t clientVersion) {
  std::lock_guard lock(managerLock_);
  clientVersion_ = clientVersion;
}

void CReportManager::SetSupplyId(uint32_t supplyId) {
  std::lock_guard lock(managerLock_);
  supplyId_ = supplyId;
}

void CReportManager::SetGuid(std::string guid) {
  std::lock_guard lock(managerLock_);
  guid_ = std::move(guid);
}

void CReportManager::SetComponentLoader(std::unique_ptr<ComponentLoader> loader) {
  std::lock_guard lock(managerLock_);
  // The loader of a component in use stays: it owns the loaded module.
  if (!componentLoaded_) loader_ = std::move(loader);
}

void CReportManager::SetSystemFactsSource(std::function<HeaderSystemFacts()> source) {
  std::lock_guard lock(managerLock_);
  systemFacts_ = std::move(source);
}

void CReportManager::SetServer(std::string host, int port) {
  std::lock_guard lock(managerLock_);
  host_ = std::move(host);
  port_ = port;
}

bool CReportManager::IsInitialised() const {
  std::lock_guard lock(managerLock_);
  return componentInitialised_;
}

bool CReportManager::Init(const std::wstring& componentPath) {
  std::lock_guard lock(managerLock_);
  if (componentInitialised_) {
    ++initCount_;
    return true;
  }
  if (componentPath.empty()) return false;
  // A component that cannot be loaded still counts this call, so the entry's one UnInit balances it.
  const bool loaded = LoadComponent(componentPath);
  // On failure the loader keeps no module: LoadComponent has already unloaded a module whose
  // exports were incomplete.
  if (loaded) {
    exports_.init(kComponentInitFlag);
    componentInitialised_ = true;
    componentLoaded_ = true;
  }
  // Only the call that does the first initialisation gets here, and it zeroes the version and
  // supply id, so SetClientVersion and SetSupplyId take effect only when called after it; guid_ is
  // not reset.
  clientVersion_ = 0;
  supplyId_ = 0;
  ++initCount_;
  return loaded;
}

// Runs under the manager lock. All five exports must be present, or the module is unloaded at once
// and nothing from it is kept in exports_.
bool CReportManager::LoadComponent(const std::wstring& path) {
  if (componentLoaded_) return true;
  ComponentExports exports;
  if (loader_ == nullptr || !loader_->Load(path, &exports)) return false;
  if (exports.init == nullptr || exports.createClient == nullptr || exports.releaseClient == nullptr ||
      exports.getGuid == nullptr || exports.unInit == nullptr) {
    loader_->Unload();
    return false;
  }
  exports_ = exports;
  return true;
}

bool CReportManager::PrepareHeader() {
  // Built at most once: later identity setters or a different system-facts source do not change a
  // header that already exists.
  if (componentInitialised_ && !header_) {
    header_ = BuildHeaderRecord(HeaderIdentity(guid_, exports_.getGuid), clientVersion_, supplyId_,
                                systemFacts_ ? systemFacts_() : HeaderSystemFacts{});
    encodedHeader_ = EncodeHeaderRecord(*header_);
  }
  return header_.has_value();
}

bool CReportManager::Report(const ReportRecord& record) {
  std::lock_guard lock(managerLock_);
  try {
    // ready_ latches after the first successful header build, so later reports skip PrepareHeader.
    if (!ready_ && PrepareHeader()) ready_ = true;
    if (!ready_ || !componentInitialised_ || !header_) return false;

    // The transport is declared before sendLock, so at scope exit the send lock is released first
    // and the client is released afterwards, still under the manager lock.
    ReportTransport transport(exports_, host_, port_);
    std::lock_guard sendLock(sendLock_);
    transport.service = kReportServiceNumber;
    IReportClient* client = transport.client();
    if (client == nullptr) return false;
    // The template is rebuilt for each send from the fixed magic, version and the transport's
    // service number; its other fields stay zero.
    const PacketHeaderTemplate packetTemplate{kPacketMagic, 0, kPacketVersion, transport.service, 0, 0, 0};
    client->Init(&packetTemplate);
    client->SetHead(encodedHeader_.data(), static_cast<uint32_t>(encodedHeader_.size()));
    const std::vector<uint8_t> body = EncodeReportRecord(record);
    client->AddBody(body.data(), static_cast<uint32_t>(body.size()));
    // The send result is returned as it is; the client is released after this on both success and
    // failure.
    return client->Send();
  } catch (const std::bad_alloc&) {
    // Reports are fire-and-forget on threads where nothing catches: a record that cannot be built is lost.
    return false;
  }
}

bool CReportManager::UnInit() {
  std::lock_guard lock(managerLock_);
  // More UnInit calls than Init calls leave the count at zero.
  if (initCount_.load() <= 0) return false;
  // Still initialised elsewhere: only the call that brings the count to zero shuts the component
  // down.
  if (--initCount_ != 0) return false;
  if (componentInitialised_) {
    if (exports_.unInit != nullptr) exports_.unInit(kComponentUnInitTimeoutMs);
    if (loader_ != nullptr) loader_->Unload();
    exports_ = ComponentExports{};
    componentInitialised_ = false;
    componentLoaded_ = false;
  }
  // The header is dropped even when the component never loaded, so a later Init followed by a
  // Report rebuilds it from the identity current at that time.
  header_.reset();
  encodedHeader_.clear();
  ready_ = false;
  return true;
}

}  // namespace KxReportMgr
