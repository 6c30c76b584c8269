// A locale file from the skin, damaged or replaced, on the way the program loads it. Beyond not
// crashing: loading agrees with the entry reader, a failed load reports a parse status and leaves the
// text table as it was, and after a load every id reads back the last value the file gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "ui/locale_texts.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Its text shows whether a failed load touched the table.
const std::wstring kProbeId = L"fuzz_probe";

std::vector<uint8_t> g_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    SetLocaleFileReader([](const std::wstring&, std::vector<uint8_t>* bytes) {
      *bytes = g_file;
      return true;
    });
    Check(LoadLanguage(L"<Locale><Text id=\"fuzz_probe\" value=\"kept\"/></Locale>"));
    return true;
  }();
  (void)ready;

  LocaleEntries entries;
  int status = -1;
  const bool parsed = ParseLocaleEntries(data, size, &entries, &status);
  Check(parsed == (status == pugi::status_ok));

  g_file.assign(data, data + size);
  const std::wstring before = GetText(kProbeId);
  const bool loaded = LoadLanguage(L"locale/fuzz.xml");
  Check(loaded == parsed);
  if (!loaded) {
    Check(GetText(kProbeId) == before);
    return 0;
  }
  std::map<std::wstring, std::wstring> last;
  for (const auto& [id, text] : entries) last[id] = text;
  for (const auto& [id, text] : last) Check(GetText(id) == (id.empty() ? std::wstring() : text));
  return 0;
}
