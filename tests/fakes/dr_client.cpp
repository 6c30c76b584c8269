// Drives the report component the way the program does, one command per line on standard input, one
// answer line per command on standard output:
//   load PATH            LoadLibrary and look up the five exports       -> "load 1" | "load 0 <error>"
//   init FLAG            Init(FLAG)                                     -> "init"
//   target HOST PORT     where the next clients deliver                 -> "target"
//   send FIRST COUNT     one client per packet, numbered FIRST, FIRST+1, … in "ireserve1"
//                                                                       -> "send <queued> <refused>"
//   last                 the last-delivery time of the report service   -> "last <seconds>"
//   guid                 GetGuid twice                                  -> "guid <ok> <hex> <same>"
//   uninit TIMEOUT       UnInit(TIMEOUT)                                -> "uninit <elapsed ms>"
//   unload               FreeLibrary                                    -> "unload"
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "report/component/report_client_interface.h"
#include "report/record_encoding.h"

namespace {

// The service number placed in every packet header template built here.
constexpr uint16_t kReportService = 6949;

// Holds the loaded module and its five exports; every member is null before a successful "load"
// and again after "unload".
struct Exports {
  HMODULE module = nullptr;
  DrInitFn init = nullptr;
  DrCreateIReportClientFn create = nullptr;
  DrReleaseIReportClientFn release = nullptr;
  DrGetGuidFn getGuid = nullptr;
  DrUnInitFn unInit = nullptr;
};

// GetProcAddress yields null for an absent export, and "load" reports that as missing-export.
template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

void Answer(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Builds the same fixed header record on every call, so every packet sent here carries identical
// header bytes.
std::vector<uint8_t> HeaderRecordBytes() {
  KxReportMgr::HeaderRecord header;
  header.identity = "00112233445566778899aabbccddeeff";
  header.clientVersion = 1001;
  header.supplyId = 77;
  header.osMajor = 6;
  header.osMinor = 1;
  header.osBuild = 7601;
  header.osBuildFlags = 0xF000;
  header.language = 0x0409;
  return KxReportMgr::EncodeHeaderRecord(header);
}

// One client per packet, created for the current host and port and released right after Send; the
// result is whether Send queued the packet, and false when no client could be created.
bool SendOne(const Exports& dr, const std::string& host, int port, int64_t number) {
  ClientDataReport::IReportClient* client = dr.create(host.c_str(), port, 1);
  if (client == nullptr) return false;
  const ClientDataReport::PacketHeaderTemplate templ{0xD85C, 0, 1, kReportService, 0, 0, 0};
  KxReportMgr::ReportRecord record;
  record.type = 2;
  record.step = 100;
  // This slot is the "ireserve1" of the command list, so the receiver can tell packets apart by
  // their number.
  record.ireserve[1] = number;
  record.strreserve[0] = "test-channel";
  const auto head = HeaderRecordBytes();
  const auto body = KxReportMgr::EncodeReportRecord(record);
  client->Init(&templ);
  client->SetHead(head.data(), static_cast<uint32_t>(head.size()));
  client->AddBody(body.data(), static_cast<uint32_t>(body.size()));
  const bool queued = client->Send();
  dr.release(client);
  return queued;
}

}  // namespace

int wmain() {
  Exports dr;
  // Loopback and port 0 stay in effect until a "target" command replaces them.
  std::string host = "127.0.0.1";
  int port = 0;
  std::string line;
  // Runs until input ends or "quit" arrives; every other line gets exactly one answer line, with
  // unrecognised commands echoed back as "unknown <command>".
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "load") {
      std::string path;
      // Takes the rest of the line after leading whitespace, so a path may contain spaces.
      std::getline(in >> std::ws, path);
      dr.module = ::LoadLibraryA(path.c_str());
      if (dr.module == nullptr) {
        Answer("load 0 " + std::to_string(::GetLastError()));
        continue;
      }
      dr.init = Lookup<DrInitFn>(dr.module, "Init");
      dr.create = Lookup<DrCreateIReportClientFn>(dr.module, "CreateIReportClient");
      dr.release = Lookup<DrReleaseIReportClientFn>(dr.module, "ReleaseIReportClient");
      dr.getGuid = Lookup<DrGetGuidFn>(dr.module, "GetGuid");
      dr.unInit = Lookup<DrUnInitFn>(dr.module, "UnInit");
      // "load 1" needs all five exports; a single null export gives missing-export.
      const bool all = dr.init && dr.create && dr.release && dr.getGuid && dr.unInit;
      Answer(all ? "load 1" : "load 0 missing-export");
    } else if (command == "init") {
      int flag = 1;
      in >> flag;
      dr.init(flag);
      Answer("init");
    } else if (command == "target") {
      in >> host >> port;
      Answer("target");
    } else if (command == "send") {
      int64_t first = 0;
      int count = 0;
      in >> first >> count;
      int queued = 0;
      // Example: "send 10 5" numbers the packets 10 to 14, and if three are queued the answer is
      // "send 3 2".
      for (int i = 0; i < count; ++i) queued += SendOne(dr, host, port, first + i) ? 1 : 0;
      Answer("send " + std::to_string(queued) + " " + std::to_string(count - queued));
    } else if (command == "last") {
      // A short-lived client with the same template is used only to read the service's
      // last-delivery time; 0 is reported when no client can be created.
      ClientDataReport::IReportClient* client = dr.create(host.c_str(), port, 1);
      uint32_t last = 0;
      if (client != nullptr) {
        const ClientDataReport::PacketHeaderTemplate templ{0xD85C, 0, 1, kReportService, 0, 0, 0};
        client->Init(&templ);
        last = client->LastDeliveryTime();
        dr.release(client);
      }
      Answer("last " + std::to_string(last));
    } else if (command == "guid") {
      unsigned char a[16] = {};
      unsigned char b[16] = {};
      // Two calls into separate buffers show both whether each call succeeded and whether the
      // value stays the same; only the first buffer is printed.
      const bool ok = dr.getGuid(a);
      const bool again = dr.getGuid(b);
      char hex[33] = {};
      // Each snprintf writes two hex digits and a NUL that the next pair overwrites, so hex[32]
      // stays the terminator of the 32-character text.
      for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", a[i]);
      Answer("guid " + std::to_string(ok && again) + " " + hex + " " + std::to_string(std::equal(a, a + 16, b)));
    } else if (command == "uninit") {
      int timeout = 10000;
      in >> timeout;
      // Ticks taken around UnInit alone, so the answer is how long UnInit blocked, at tick
      // resolution.
      const ULONGLONG start = ::GetTickCount64();
      dr.unInit(timeout);
      Answer("uninit " + std::to_string(::GetTickCount64() - start));
    } else if (command == "unload") {
      ::FreeLibrary(dr.module);
      // Resets every member to null after the module is freed.
      dr = Exports{};
      Answer("unload");
    } else if (command == "quit") {
      break;
    } else {
      Answer("unknown " + command);
    }
  }
  return 0;
}
