// The process-wide text table: every text the windows show is a short id looked up here. The table is
// filled from one locale file ("locale/<code>.xml" in the skin archive) before the first window is
// created and only read afterwards; reads and loads are guarded all the same, so a late load is safe.
//
//   SetLocaleFileReader([](const std::wstring& name, std::vector<uint8_t>* bytes) {
//     return toolkit::SkinResources::Instance().ReadFile(name, bytes);
//   });
//   LoadLanguage(L"locale/" + language + L".xml");
//   label->SetText(GetText(L"wnd_install"));
//
// A locale file: <Locale><Text id="wnd_install" value="Install"/>...</Locale>, UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Reads the named file (a path inside the skin archive) into `bytes`; false when it cannot be read.
using LocaleFileReader = std::function<bool(const std::wstring& name, std::vector<uint8_t>* bytes)>;

// Where LoadLanguage reads named files from. Without a reader, loading a named file fails.
void SetLocaleFileReader(LocaleFileReader reader);

// `source` beginning with "<" is XML text; anything else names a file for the reader. Every `Text`
// child of the root with both an `id` and a `value` attribute (element and attribute names in any
// letter case) sets that id's text, replacing an earlier one. False, with the table untouched, when
// the source cannot be read, is not well-formed XML or has no root element.
bool LoadLanguage(const std::wstring& source);

// "" for "", the loaded text for a known id, and the id itself otherwise, so a control whose text is
// not an id shows it unchanged.
std::wstring GetText(const std::wstring& id);

// One locale document's entries in document order, as LoadLanguage reads them. False when the bytes
// are not well-formed XML or have no root element; `status` (optional) then holds pugixml's parse
// status, which is also the number LoadLanguage logs.
using LocaleEntries = std::vector<std::pair<std::wstring, std::wstring>>;
bool ParseLocaleEntries(const void* data, size_t size, LocaleEntries* entries, int* status = nullptr);
