#include "ui/locale_texts.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <pugixml.hpp>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/ascii_text.h"
#include "util/text_convert.h"

namespace {

struct TextTable {
  std::shared_mutex lock;
  std::unordered_map<std::wstring, std::wstring> texts;
  LocaleFileReader reader;
};

// Never destroyed: a control may still be drawn, or a late thread still ask for a text, while the
// process's static objects are being torn down.
TextTable& Table() {
  static TextTable* const table = new TextTable;
  return *table;
}

// The first attribute with this name in any letter case; an empty handle when there is none.
pugi::xml_attribute FindAttribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (EqualsIgnoringAsciiCase(std::string_view(attribute.name()), std::string_view(name))) return attribute;
  }
  return pugi::xml_attribute();
}

bool Parse(const void* data, size_t size, pugi::xml_encoding encoding, LocaleEntries* entries, int* status) {
  pugi::xml_document document;
  const pugi::xml_parse_result result = document.load_buffer(data, size, pugi::parse_default, encoding);
  int code = static_cast<int>(result.status);
  if (result && !document.document_element()) code = pugi::status_no_document_element;
  if (status != nullptr) *status = code;
  if (code != pugi::status_ok) return false;

  entries->clear();
  for (pugi::xml_node child : document.document_element().children()) {
    if (child.type() != pugi::node_element || !EqualsIgnoringAsciiCase(std::string_view(child.name()), std::string_view("Text"))) continue;
    const pugi::xml_attribute id = FindAttribute(child, "id");
    const pugi::xml_attribute value = FindAttribute(child, "value");
    // A Text without both attributes says nothing usable; it is skipped rather than storing "" for it.
    if (!id || !value) continue;
    entries->emplace_back(Utf8ToWide(id.value()), Utf8ToWide(value.value()));
  }
  return true;
}

}  // namespace

bool ParseLocaleEntries(const void* data, size_t size, LocaleEntries* entries, int* status) {
  return Parse(data, size, pugi::encoding_auto, entries, status);
}

void SetLocaleFileReader(LocaleFileReader reader) {
  TextTable& table = Table();
  std::unique_lock guard(table.lock);
  table.reader = std::move(reader);
}

bool LoadLanguage(const std::wstring& source) {
  TextTable& table = Table();
  LocaleEntries entries;
  int status = pugi::status_ok;
  if (!source.empty() && source[0] == L'<') {
    const std::string text = WideToUtf8(source);
    if (!Parse(text.data(), text.size(), pugi::encoding_utf8, &entries, &status)) {
      RUN_LOG(LogLevel::Error, log_module::kWindow) << L"parse locale text failed. error code: " << status;
      return false;
    }
  } else {
    LocaleFileReader reader;
    {
      std::shared_lock guard(table.lock);
      reader = table.reader;
    }
    // The reader runs unlocked: it may take its time, or log, without holding up the readers of texts.
    std::vector<uint8_t> bytes;
    if (!reader || !reader(source, &bytes)) {
      // pugixml's own number for an unreadable file keeps every failure of this step on one scale.
      RUN_LOG(LogLevel::Error, log_module::kWindow) << L"read locale file " << source
                                          << L" failed. error code: " << static_cast<int>(pugi::status_file_not_found);
      return false;
    }
    if (!Parse(bytes.data(), bytes.size(), pugi::encoding_auto, &entries, &status)) {
      RUN_LOG(LogLevel::Error, log_module::kWindow) << L"parse locale file " << source << L" failed. error code: " << status;
      return false;
    }
  }

  // The whole document was read before the table changes: a broken file never leaves half a language.
  std::unique_lock guard(table.lock);
  for (auto& [id, text] : entries) table.texts[std::move(id)] = std::move(text);
  return true;
}

std::wstring GetText(const std::wstring& id) {
  if (id.empty()) return std::wstring();
  TextTable& table = Table();
  std::shared_lock guard(table.lock);
  const auto found = table.texts.find(id);
  return found != table.texts.end() ? found->second : id;
}
