// Folder removal and writing embedded resources to disk.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// module: the toolkit's resource module when one is set, else the program's instance. Type "CUSTOM".
bool ExtractCustomResource(HMODULE module, unsigned resourceId, const std::wstring& path);

// One embedded file of the program, named by the entry: the module that holds it and its id.
struct EmbeddedResource {
  HMODULE module = nullptr;
  unsigned id = 0;
};
inline bool ExtractCustomResource(const EmbeddedResource& resource, const std::wstring& path) {
  return ExtractCustomResource(resource.module, resource.id, path);
}
#endif

// True when everything was removed; what resisted is appended to failedFiles.
bool DeleteFolderTree(const std::wstring& folder, std::vector<std::wstring>* failedFiles, bool delayUntilReboot);
