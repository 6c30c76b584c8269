// The component catalogue as it arrives from the network, and the choice of what runs as administrator
// that follows from it. Input: a mode byte, four bytes of supply id, then the text.
//   even mode: the text is a catalogue document; every item read back must carry its own id, names that
//              stay inside their folders, and the selection must take each kind from the channel list
//              when that lists it, else from the general one.
//   odd mode:  the text is a channel range; its count must agree with the two regular expressions it
//              stands in for (ranges first, then the numbers left once the ranges are cut out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include "pipeline/catalogue.h"
#include "pipeline/component_table.h"
#include "util/safe_names.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// nullopt where the conversion throws.
std::optional<int> ReferenceRangeCount(const std::wstring& text, uint32_t supplyId) {
  static const std::wregex kRange(L"([0-9]+)-([0-9]+)");
  static const std::wregex kSingle(L"([0-9]+)");
  try {
    int matches = 0;
    for (std::wsregex_iterator it(text.begin(), text.end(), kRange), end; it != end; ++it) {
      const uint64_t low = StrictToUint64((*it)[1].str());
      const uint64_t high = StrictToUint64((*it)[2].str());
      if (low <= 0xFFFFFFFFull && low <= supplyId && high >= supplyId) ++matches;
    }
    const std::wstring rest = std::regex_replace(text, kRange, L"");
    for (std::wsregex_iterator it(rest.begin(), rest.end(), kSingle), end; it != end; ++it) {
      if (StrictToUint64((*it)[1].str()) == supplyId) ++matches;
    }
    return matches;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

void CheckItems(const ComponentItemMap& items) {
  for (const auto& [id, item] : items) Check(id == item.id);
}

bool StaysInItsFolders(const ComponentItem& item) {
  return IsPlainName(item.name) && IsRelativeSubPath(item.localaddpath);
}

bool SameItem(const ComponentItem& a, const ComponentItem& b) {
  return a.id == b.id && a.name == b.name && a.localaddpath == b.localaddpath && a.url == b.url &&
         a.hash == b.hash && a.filesize == b.filesize && a.DL_ID == b.DL_ID && a.version == b.version &&
         a.installInX86 == b.installInX86 && a.installInX64 == b.installInX64 &&
         a.writePathToRegKey == b.writePathToRegKey;
}

void CheckSelection(uint8_t wanted, const ChannelItems& channel, CatalogueItems catalogue) {
  LaunchParams switches;
  switches.installMarket = (wanted & 1) != 0;
  switches.installUI = (wanted & 2) != 0;
  switches.installVDI = (wanted & 4) != 0;
  switches.installVDI71 = (wanted & 8) != 0;
  switches.installRootfs = (wanted & 16) != 0;
  switches.installVmbox = (wanted & 32) != 0;
  const CatalogueItems before = catalogue;
  InstallList list;
  try {
    list = SelectInstallItems(switches, channel, &catalogue);
  } catch (const std::invalid_argument&) {
    // Names are judged when an item is selected: only a wanted, listed item whose names would leave
    // their folders stops the selection.
    bool unsafe = false;
    for (const ComponentKind& kind : ComponentKinds()) {
      if (!(switches.*kind.wanted)) continue;
      const auto fromChannel = channel.find(kind.id);
      const auto general = before.find(kind.id);
      if (fromChannel != channel.end()) {
        unsafe = unsafe || !StaysInItsFolders(fromChannel->second);
      } else if (general != before.end()) {
        unsafe = unsafe || !StaysInItsFolders(general->second);
      }
    }
    Check(unsafe);
    return;
  }
  size_t next = 0;
  for (const ComponentKind& kind : ComponentKinds()) {
    if (!(switches.*kind.wanted)) continue;
    Check(next < list.size());
    const ComponentItem& chosen = list[next++];
    if (const auto fromChannel = channel.find(kind.id); fromChannel != channel.end()) {
      Check(SameItem(chosen, fromChannel->second) && StaysInItsFolders(chosen));
    } else if (const auto general = before.find(kind.id); general != before.end()) {
      Check(SameItem(chosen, general->second) && StaysInItsFolders(chosen));
    } else {
      // Not listed anywhere: an item with nothing to fetch, so its download fails.
      Check(chosen.name.empty() && chosen.url.empty());
    }
  }
  Check(next == list.size());
}

std::wstring Widen(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t mode = data[0];
  const uint32_t supplyId = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                            static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
  const uint8_t* text = data + 5;
  const size_t length = size - 5;

  if ((mode & 1) != 0) {
    // The standard library's matcher recurses per character: keep the reference to short texts.
    if (length > 256) return 0;
    const std::wstring range = Widen(text, length);
    std::optional<int> count;
    try {
      count = CountChannelRangeMatches(range, supplyId);
    } catch (const std::out_of_range&) {
    }
    Check(count == ReferenceRangeCount(range, supplyId));
    return 0;
  }

  CatalogueItems catalogue;
  ChannelItems channel;
  try {
    if (!ParseCatalogueText(std::string(reinterpret_cast<const char*>(text), length), supplyId, &catalogue, &channel)) {
      Check(catalogue.empty() && channel.empty());
      return 0;
    }
  } catch (const std::invalid_argument&) {
    return 0;  // the run stops here: nothing of this catalogue is used
  } catch (const std::out_of_range&) {
    return 0;
  }
  CheckItems(catalogue);
  CheckItems(channel);
  CheckSelection(mode >> 1, channel, catalogue);
  return 0;
}
