/*
 * Builds the fixed table of component kinds, each with the registry key and files that mark it
 * installed, and answers lookups and file paths from it. SelectInstallItems walks that table in
 * order and reads each kind's launch switch through a member pointer. For a wanted kind it takes
 * the channel's item if there is one, else the catalogue's. Every item it takes from a list is
 * first checked to stay inside its folders.
 */
#include "pipeline/component_table.h"

#include <algorithm>
#include <stdexcept>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/safe_names.h"

namespace {

// Both VDI kinds expect these same three disk files.
const wchar_t* const kDiskFiles[] = {L"android_data_disk.vdi", L"android_sdcard_disk.vdi",
                                     L"android_system_disk.vdi"};

}  // namespace

const std::vector<ComponentKind>& ComponentKinds() {
  // Built once on first use; FindComponentKind returns pointers into this vector, which stay valid
  // for the life of the program.
  static const std::vector<ComponentKind> kinds = {
      {component_id::kMercato, &LaunchParams::installMarket, L"Software\\Corvane\\Kelvara\\Mercato",
       {L"Mercato.exe", L"Wmx.dll"}},
      {component_id::kUI, &LaunchParams::installUI, L"Software\\Corvane\\Kelvara\\UI", {L"adb.exe", L"Emuhost.exe"}},
      {component_id::kVDI, &LaunchParams::installVDI, L"Software\\Corvane\\Kelvara\\VDI_0",
       {std::begin(kDiskFiles), std::end(kDiskFiles)}},
      {component_id::kVDI71, &LaunchParams::installVDI71, L"Software\\Corvane\\Kelvara\\VDI_100",
       {std::begin(kDiskFiles), std::end(kDiskFiles)}},
      {component_id::kRootfs, &LaunchParams::installRootfs, L"Software\\Corvane\\Kelvara\\Hxr_Rootfs", {L"inode"}},
      {component_id::kVmbox, &LaunchParams::installVmbox, L"Software\\AndroidVmbox", {L"Vmcore.exe", L"Vmsvc.exe"}},
  };
  return kinds;
}

const ComponentKind* FindComponentKind(ComponentId id) {
  for (const ComponentKind& kind : ComponentKinds()) {
    if (kind.id == id) return &kind;
  }
  return nullptr;
}

std::vector<std::wstring> ComponentFilePaths(const std::wstring& installFolder, const ComponentKind& kind) {
  std::wstring folder = installFolder;
  // "C:\A" becomes "C:\A\", so "adb.exe" gives "C:\A\adb.exe"; an empty folder gives "\adb.exe".
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  std::vector<std::wstring> paths;
  for (const wchar_t* file : kind.files) paths.push_back(folder + file);
  return paths;
}

bool AllComponentsInstalled(const LocalInfoTable& table) {
  return std::all_of(table.begin(), table.end(), [](const auto& entry) { return entry.second.installed; });
}

namespace {

// The names of an item this run fetches become paths below folders written with administrator rights.
void CheckItemStaysInItsFolders(const ComponentItem& item) {
  // Both tests must pass; otherwise the exception leaves SelectInstallItems, and no list is
  // returned.
  if (IsPlainName(item.name) && IsRelativeSubPath(item.localaddpath)) return;
  RUN_LOG(LogLevel::Error, log_module::kComponent) << L"component item id " << item.id << L" name [" << item.name
                                        << L"] localaddpath [" << item.localaddpath << L"] would leave its folder.";
  throw std::invalid_argument("unsafe component item name or localaddpath");
}

}  // namespace

InstallList SelectInstallItems(const LaunchParams& wanted, const ChannelItems& channel, CatalogueItems* catalogue) {
  InstallList list;
  for (const ComponentKind& kind : ComponentKinds()) {
    // Reads the member of `wanted` named by the kind, such as installUI.
    if (!(wanted.*kind.wanted)) continue;
    const auto fromChannel = channel.find(kind.id);
    if (fromChannel != channel.end()) {
      CheckItemStaysInItsFolders(fromChannel->second);
      list.push_back(fromChannel->second);
    } else {
      const auto listed = catalogue->find(kind.id);
      if (listed == catalogue->end()) {
        // The default item has neither name nor address: its download fails, it names no path.
        RUN_LOG(LogLevel::Warn, log_module::kComponent) << L"component id[" << kind.id << L"] is not in the catalogue.";
      } else {
        CheckItemStaysInItsFolders(listed->second);
      }
      // operator[] inserts a default-constructed item when the id is missing, so after this
      // `catalogue` holds an entry for every wanted kind not taken from the channel.
      list.push_back((*catalogue)[kind.id]);
    }
    RUN_LOG(LogLevel::Info, log_module::kComponent) << L"need install component id[" << kind.id << L"]";
  }
  return list;
}
