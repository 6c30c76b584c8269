// Where a window's files come from: the skin archive (a zip held in memory, usually read from the
// program's own resources), and how texts marked as resource texts are turned into what is shown.
// Set up once on the window thread before the first window is created.
//
//   toolkit::SkinResources& skin = toolkit::SkinResources::Instance();
//   skin.OpenArchiveFromResource(module, kSkinResourceId, L"ZIPRES");
//   skin.SetTextLookup([](const std::wstring& id) { return Lookup(id); });
//   std::vector<uint8_t> bytes;
//   if (skin.ReadFile(L"texts/strings.xml", &bytes)) ...
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/zip_archive.h"

namespace toolkit {

// Maps the text a control holds to the text it shows.
using TextLookup = std::function<std::wstring(const std::wstring& id)>;

class SkinResources {
 public:
  static SkinResources& Instance();

  // The archive bytes are copied; a failure is logged and leaves no archive open.
  bool OpenArchive(const void* data, size_t size);
  // Finds, loads and opens the resource `type`/`id` of `module`; false when it is missing or empty.
  bool OpenArchiveFromResource(HMODULE module, UINT id, const wchar_t* type);
  bool HasArchive() const { return archive_.IsOpen(); }

  // Paths inside the archive, "/" or "\" between folders, letter case ignored.
  bool HasFile(std::wstring_view path) const;
  bool ReadFile(std::wstring_view path, std::vector<uint8_t>* bytes) const;

  // The folder the program keeps its files in, with a trailing backslash. Kept for the program's use;
  // windows never read layouts or images from disk.
  void SetResourceFolder(std::wstring folder);
  const std::wstring& ResourceFolder() const { return resourceFolder_; }

  // Without a lookup, texts are shown as they are held.
  void SetTextLookup(TextLookup lookup) { lookup_ = std::move(lookup); }
  std::wstring LookupText(const std::wstring& id) const;

 private:
  SkinResources() = default;

  ZipArchive archive_;
  std::wstring resourceFolder_;
  TextLookup lookup_;
};

}  // namespace toolkit
