// One component of the catalogue, as the pipeline passes it from selection to installation.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct ComponentItem {
  int32_t id = -1;
  std::wstring name;          // package file name
  std::wstring localaddpath;  // sub-folder below tempPath and installPath
  bool installInX86 = true;
  bool installInX64 = true;
  std::wstring writePathToRegKey;  // key under HKEY_LOCAL_MACHINE receiving "InstallPath"
  uint64_t DL_ID = 0;
  std::wstring hash;  // expected MD5, any letter case
  uint64_t filesize = 0;
  std::wstring url;
  std::wstring version;
  std::wstring downloadFolder;  // filled by the download step
  std::wstring localFile;       // filled by the download step
};

// Component id -> item; the first element with a given id wins.
using ComponentItemMap = std::map<int32_t, ComponentItem>;
using CatalogueItems = ComponentItemMap;
using ChannelItems = ComponentItemMap;
