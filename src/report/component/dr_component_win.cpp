// The component's exports and its process-wide state: the init count, the packet store and the sender
// with its thread. One critical section guards the state; the store has its own lock.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>

#include "orvo_settings.h"
#include "report/component/dr_settings.h"
#include "report/component/machine_guid_win.h"
#include "report/component/packet_store.h"
#include "report/component/report_client.h"
#include "report/component/report_sender.h"
#include "report/component/settings_file_win.h"
#include "report/component/winsock_platform_win.h"
#include "util/scoped_handle_win.h"

namespace dr {
namespace {

struct Component {
  Component()
      : sender(platform, store, times, TeaCipher::FromText(ORVO_REPORT_TEA_KEY),
               ParseIpv4List(ORVO_REPORT_FALLBACK_ADDRESSES)) {}

  PacketStore store;
  DeliveryTimes times;
  WinsockPlatform platform;
  ReportSender sender;
  ScopedHandle thread;
  bool keepsSettings = false;
  bool networkStarted = false;
};

CRITICAL_SECTION g_lock;
int32_t g_initCount = 0;
Component* g_component = nullptr;

bool g_guidComputed = false;
std::optional<std::array<uint8_t, 16>> g_guid;

class Lock {
 public:
  Lock() { ::EnterCriticalSection(&g_lock); }
  ~Lock() { ::LeaveCriticalSection(&g_lock); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The thread holds its own reference to this module and drops it as its very last step, so the code
// it runs stays mapped even when the program unloads the component while the thread is still busy.
DWORD WINAPI SenderThread(void* parameter) {
  static_cast<Component*>(parameter)->sender.Run();
  ::FreeLibraryAndExitThread(ThisModule(), 0);
  return 0;
}

class ComponentClientHost final : public ClientHost {
 public:
  bool Queue(std::unique_ptr<Packet> packet) override {
    Lock lock;
    return g_component != nullptr && g_component->store.Push(std::move(packet));
  }
  uint32_t NowSeconds() override { return UnixNowSeconds(); }
  uint32_t LastDeliveryTime(uint16_t service) override {
    Lock lock;
    return g_component != nullptr ? g_component->times.Get(service) : 0;
  }
};

ComponentClientHost g_clientHost;

Component* StartComponent(bool keepsSettings) {
  auto component = std::unique_ptr<Component>(new (std::nothrow) Component());
  if (!component || !component->platform.valid()) return nullptr;
  WSADATA data;
  component->networkStarted = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  component->keepsSettings = keepsSettings;
  if (keepsSettings) {
    if (const auto text = ReadSettingsFile(SettingsFilePath())) {
      component->sender.LoadSettings(ParseDrSettings(*text, UnixNowSeconds()));
    }
  }
  ScopedModule reference;
  if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SenderThread),
                           reference.Receive())) {
    component->thread.Reset(::CreateThread(nullptr, 0, &SenderThread, component.get(), 0, nullptr));
    if (component->thread) reference.Take();  // the thread gives it back as its last step
  }
  // Without a thread nothing is delivered, but clients still queue and the store still refuses at 1000.
  return component.release();
}

// The part of UnInit's timeout that queued packets get to go out before the thread is stopped. A run's
// last events (the window closing, the end of a silent run) are raised just before shut-down; a service
// that answers takes milliseconds each, one that does not costs at most this much.
constexpr DWORD kFinishBudgetMs = 1000;

// Lets the thread deliver what is queued, then stops it; true when it ended within the timeout.
bool EndSenderThread(Component* component, DWORD timeoutMs) {
  const ULONGLONG start = ::GetTickCount64();
  component->sender.Finish();
  if (!component->sender.Pausing() &&
      ::WaitForSingleObject(component->thread.Get(), std::min(kFinishBudgetMs, timeoutMs)) == WAIT_OBJECT_0) {
    return true;
  }
  component->platform.RequestStop();
  const ULONGLONG spent = ::GetTickCount64() - start;
  const DWORD left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
  return ::WaitForSingleObject(component->thread.Get(), left) == WAIT_OBJECT_0;
}

void StopComponent(Component* component, DWORD timeoutMs) {
  if (component->thread && !EndSenderThread(component, timeoutMs)) {
    // The thread is still running: everything it uses stays as it is until the process ends.
    return;
  }
  if (component->keepsSettings) WriteSettingsFile(SettingsFilePath(), FormatDrSettings(component->sender.Settings()));
  component->platform.Close();
  const bool networkStarted = component->networkStarted;
  delete component;
  if (networkStarted) ::WSACleanup();
}

}  // namespace
}  // namespace dr

extern "C" {

__declspec(dllexport) void Init(int flag) {
  dr::Lock lock;
  if (dr::g_initCount++ > 0) return;
  dr::g_component = dr::StartComponent(flag == 1);
}

__declspec(dllexport) ClientDataReport::IReportClient* CreateIReportClient(const char* host, int port, int /*flag*/) {
  dr::Lock lock;
  if (dr::g_component == nullptr || host == nullptr || port < 0 || port > 0xFFFF) return nullptr;
  return new (std::nothrow) dr::ReportClient(dr::g_clientHost, host, static_cast<uint16_t>(port));
}

__declspec(dllexport) void ReleaseIReportClient(ClientDataReport::IReportClient* client) { delete client; }

__declspec(dllexport) bool GetGuid(unsigned char* out16) {
  dr::Lock lock;
  if (!dr::g_guidComputed) {
    dr::g_guid = dr::ComputeMachineGuid();
    dr::g_guidComputed = true;
  }
  if (out16 == nullptr || !dr::g_guid) return false;
  std::copy(dr::g_guid->begin(), dr::g_guid->end(), out16);
  return true;
}

__declspec(dllexport) void UnInit(int timeoutMs) {
  dr::Lock lock;
  if (dr::g_initCount <= 0) return;
  if (--dr::g_initCount > 0) return;
  dr::Component* component = dr::g_component;
  dr::g_component = nullptr;
  if (component != nullptr) dr::StopComponent(component, static_cast<DWORD>(timeoutMs));
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ::InitializeCriticalSection(&dr::g_lock);
  return TRUE;
}

}  // extern "C"
