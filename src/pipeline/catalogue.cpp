/*
 * Builds the component tables from the catalogue XML. Top-level Item elements go into the
 * catalogue map, and each ChannelComponents list whose ChannelRange selects the supply id replaces
 * the channel map. Every item goes through BuildItem, whose numeric attributes pass through
 * StrictToUint64, so one bad or missing number throws out of the whole parse. Maps are filled with
 * emplace, so an id already present keeps its first item.
 */
#include "pipeline/catalogue.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include <pugixml.hpp>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "util/ascii_text.h"
#include "util/text_convert.h"

namespace {

// Attribute names match exactly; when one is given twice the last value counts; absent reads as "".
std::wstring Attribute(const pugi::xml_node& node, const char* name) {
  // An absent attribute reads as an empty string, which StrictToUint64 rejects for the numeric
  // fields.
  const char* value = "";
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (std::strcmp(attribute.name(), name) == 0) value = attribute.value();
  }
  return Utf8ToWide(value);
}

bool IsOne(const std::wstring& value) { return value == L"1"; }

ComponentItem BuildItem(const pugi::xml_node& node) {
  ComponentItem item;
  item.version = Attribute(node, "version");
  // The 64-bit value is narrowed through 32 unsigned bits to the signed id, so id 4294967295
  // becomes -1.
  item.id = static_cast<int32_t>(static_cast<uint32_t>(StrictToUint64(Attribute(node, "id"))));
  item.name = Attribute(node, "name");
  item.localaddpath = Attribute(node, "localaddpath");
  item.installInX86 = IsOne(Attribute(node, "installInX86"));
  item.installInX64 = IsOne(Attribute(node, "installInX64"));
  item.writePathToRegKey = Attribute(node, "writePathToRegKey");
  item.DL_ID = StrictToUint64(Attribute(node, "DL_ID"));
  item.hash = Attribute(node, "hash");
  item.filesize = StrictToUint64(Attribute(node, "filesize"));
  item.url = Attribute(node, "url");
  // Names are judged when an item is selected: entries for kinds this launcher never installs stay
  // untouched whatever they hold.
  return item;
}

// Items of one list: the first element with a given id wins.
ComponentItemMap CollectItems(const pugi::xml_node& parent) {
  ComponentItemMap items;
  for (pugi::xml_node child : parent.children()) {
    // Element names are compared ignoring ASCII case; text and comment nodes are skipped.
    if (child.type() != pugi::node_element || !EqualsIgnoringAsciiCase(std::string_view(child.name()), std::string_view("Item"))) continue;
    ComponentItem item = BuildItem(child);
    // emplace leaves an existing id in place, which is what makes the first element win.
    items.emplace(item.id, std::move(item));
  }
  return items;
}

}  // namespace

uint64_t StrictToUint64(const std::wstring& text) {
  const wchar_t* begin = text.c_str();
  wchar_t* end = nullptr;
  // wcstoull sets errno only on failure, so errno is cleared first to tell a real range error from
  // an old value.
  errno = 0;
  const unsigned long long value = std::wcstoull(begin, &end, 10);
  // No digits were consumed, as with empty text or text that starts with letters.
  if (end == begin) throw std::invalid_argument("invalid stoull argument");
  if (errno == ERANGE) throw std::out_of_range("stoull argument out of range");
  return static_cast<uint64_t>(value);
}

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

size_t DigitRunEnd(const std::wstring& text, size_t from) {
  while (from < text.size() && IsDigit(text[from])) ++from;
  return from;
}

}  // namespace

// Ranges ("low-high") count first, then every number left outside them; a hand scan rather than a regular
// expression, because the regular-expression engine drags the whole locale library into the program.
int CountChannelRangeMatches(const std::wstring& channelRange, uint32_t supplyId) {
  int matches = 0;
  std::vector<std::wstring> singles;
  size_t i = 0;
  // Non-digits only separate numbers, so any delimiter works: with "10-20,15" and supply id 15,
  // the range counts once and the single 15 once more, giving 2.
  while (i < channelRange.size()) {
    if (!IsDigit(channelRange[i])) {
      ++i;
      continue;
    }
    const size_t lowEnd = DigitRunEnd(channelRange, i);
    // A range needs a digit right after the '-'; in "10-" or "10-x", 10 is taken as a single
    // number.
    if (lowEnd + 1 < channelRange.size() && channelRange[lowEnd] == L'-' && IsDigit(channelRange[lowEnd + 1])) {
      const size_t highEnd = DigitRunEnd(channelRange, lowEnd + 1);
      const uint64_t low = StrictToUint64(channelRange.substr(i, lowEnd - i));
      const uint64_t high = StrictToUint64(channelRange.substr(lowEnd + 1, highEnd - lowEnd - 1));
      // A range whose low end is above its high end never matches.
      if (low <= 0xFFFFFFFFull && low <= supplyId && high >= supplyId) ++matches;
      i = highEnd;
    } else {
      singles.push_back(channelRange.substr(i, lowEnd - i));
      i = lowEnd;
    }
  }
  for (const std::wstring& single : singles) {
    // Each single is converted only here, after the scan, and every occurrence of the id counts.
    if (StrictToUint64(single) == supplyId) ++matches;
  }
  return matches;
}

void ParseChannelComponents(const pugi::xml_node& otherConfig, uint32_t supplyId, ChannelItems* channel) {
  for (pugi::xml_node list : otherConfig.children()) {
    if (list.type() != pugi::node_element || !EqualsIgnoringAsciiCase(std::string_view(list.name()), std::string_view("ChannelComponents"))) continue;
    // The attribute name must match exactly; an absent ChannelRange holds no numbers and gives 0
    // selections.
    const int selections = CountChannelRangeMatches(Attribute(list, "ChannelRange"), supplyId);
    if (selections == 0) continue;
    // Every selection replaces the list, so the last selected element in document order wins.
    *channel = CollectItems(list);
    // Counts every element child, whether an Item or not, and is used only for the log line.
    int children = 0;
    for (pugi::xml_node node : list.children()) children += node.type() == pugi::node_element ? 1 : 0;
    // Writes one log line per selection, so a list selected twice logs twice.
    for (int i = 0; i < selections; ++i) {
      RUN_LOG(LogLevel::Info, log_module::kComponent) << L"get " << children << L" components by channel[" << supplyId << L"]";
    }
  }
}

bool ParseCatalogueText(const std::string& xml, uint32_t supplyId, CatalogueItems* catalogue, ChannelItems* channel) {
  pugi::xml_document document;
  // A document that does not load leaves both maps untouched.
  if (!document.load_buffer(xml.data(), xml.size())) return false;
  const pugi::xml_node root = document.document_element();
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    if (EqualsIgnoringAsciiCase(std::string_view(child.name()), std::string_view("Item"))) {
      ComponentItem item = BuildItem(child);
      catalogue->emplace(item.id, std::move(item));
    } else if (EqualsIgnoringAsciiCase(std::string_view(child.name()), std::string_view("other"))) {
      // child() takes the first OtherConfig with exactly that name; the ChannelComponents lists
      // under it are then matched ignoring case.
      const pugi::xml_node otherConfig = child.child("OtherConfig");
      if (otherConfig) ParseChannelComponents(otherConfig, supplyId, channel);
    }
  }
  return true;
}
