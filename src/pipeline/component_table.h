// The platform's six component kinds with what says they are installed, the state the probe finds,
// and the choice of catalogue items to fetch and install.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/launch_params.h"
#include "pipeline/component_item.h"

using ComponentId = int32_t;

namespace component_id {
inline constexpr ComponentId kMercato = 7;
inline constexpr ComponentId kUI = 1;
inline constexpr ComponentId kVDI = 3;
inline constexpr ComponentId kVDI71 = 8;
inline constexpr ComponentId kRootfs = 10;
inline constexpr ComponentId kVmbox = 2;
}  // namespace component_id

struct ComponentKind {
  ComponentId id;
  bool LaunchParams::*wanted;  // the channel's switch that asks for this kind
  const wchar_t* registryKey;  // under HKEY_LOCAL_MACHINE
  std::vector<const wchar_t*> files;  // must all exist in the install folder
};

// The kinds in the order in which they are probed, selected and installed.
const std::vector<ComponentKind>& ComponentKinds();

// Null for an id that is not one of the six kinds.
const ComponentKind* FindComponentKind(ComponentId id);

// The kind's files below an install folder, whether or not the folder text ends with a backslash.
std::vector<std::wstring> ComponentFilePaths(const std::wstring& installFolder, const ComponentKind& kind);

struct ComponentLocalInfo {
  bool installed = false;
  std::wstring version;
  std::wstring path;  // install folder
};

using LocalInfoTable = std::map<ComponentId, ComponentLocalInfo>;
using InstallList = std::vector<ComponentItem>;

// True when every wanted component is installed, and for an empty table.
bool AllComponentsInstalled(const LocalInfoTable& table);

// The items of this run, in kind order: the channel's item for a kind when the channel lists it, else
// the general one. A wanted kind the catalogue does not list enters as a default item (stored in
// `catalogue` under the id) whose missing name and address make its download fail. A listed item that
// is selected and whose name or folder would leave its folder raises std::invalid_argument ("unsafe
// component item name or localaddpath"); items that are not selected are never looked at.
InstallList SelectInstallItems(const LaunchParams& wanted, const ChannelItems& channel, CatalogueItems* catalogue);
