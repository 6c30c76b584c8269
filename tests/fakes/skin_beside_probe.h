// Probes that draw the program's own windows take the skin from the program built beside them, so they
// show exactly what the program ships.
#pragma once

#include <windows.h>

#include <string>

#include "resources/resource_ids.h"
#include "toolkit/skin_resources_win.h"

inline bool OpenSkinBesideProbe() {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program = program.substr(0, program.find_last_of(L'\\') + 1) + L"OrvoDownloader.exe";
  HMODULE skin = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return skin != nullptr && toolkit::SkinResources::Instance().OpenArchiveFromResource(skin, IDR_SKIN_ZIP, L"ZIPRES");
}
