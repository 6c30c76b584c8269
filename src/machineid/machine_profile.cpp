#include "machineid/machine_profile.h"

#include <climits>
#include <cstring>

#include "util/ascii_text.h"
#include "util/ini_text.h"
#include "util/md5.h"

namespace KxMacID {
namespace {

// The profile API reads each string value into a buffer of 33 characters.
constexpr size_t kValueCapacity = 32;

// What the profile's reader strips around names and values (a line ends at '\n' before this sees it).
constexpr std::string_view kProfileBlanks = " \t\r\v\f";

std::string_view Trim(std::string_view text) { return TrimBlanks(text, kProfileBlanks); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value as the string API returns it: blanks around it and one pair of enclosing quotes dropped,
// cut at a NUL, and no longer than the caller's buffer.
std::string StringValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  value = value.substr(0, value.find('\0'));
  return std::string(value.substr(0, kValueCapacity));
}

// A value as the integer API returns it: leading decimal digits with an optional sign; no digits or a
// negative number read as 0.
int IntegerValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  long long number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > INT_MAX) number = INT_MAX;
  }
  return negative ? 0 : static_cast<int>(number);
}

bool IsHexIdentifier(const std::string& text) {
  if (text.size() != kMachineIdSize * 2) return false;
  for (char c : text) {
    if (HexValue(c) < 0) return false;
  }
  return true;
}

int NonEmptyCount(const std::string& a, const std::string& b, const std::string& c) {
  return static_cast<int>(!a.empty()) + static_cast<int>(!b.empty()) + static_cast<int>(!c.empty());
}

}  // namespace

ProfileValues ParseProfile(std::string_view text) {
  static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());

  static constexpr std::string_view kKeys[5] = {"config1", "config2", "config3", "config4", "config5"};
  std::string_view raw[5];
  bool found[5] = {};
  bool inProfile = false;

  ForEachIniLine(text, kProfileBlanks, [&](const IniLine& line) {
    if (line.isSection) {
      // Only the first "Profile" section counts, as with the profile API.
      if (inProfile) return false;
      inProfile = EqualsIgnoringAsciiCase(line.section, "Profile");
      return true;
    }
    if (!inProfile) return true;
    for (size_t i = 0; i < 5; ++i) {
      if (!found[i] && EqualsIgnoringAsciiCase(line.key, kKeys[i])) {
        found[i] = true;
        raw[i] = line.value;
      }
    }
    return true;
  });

  ProfileValues values;
  values.config1 = StringValue(raw[0]);
  values.config2 = StringValue(raw[1]);
  values.config3 = StringValue(raw[2]);
  values.config4 = StringValue(raw[3]);
  values.config5 = found[4] ? IntegerValue(raw[4]) : 0;
  return values;
}

ProfileDecision ReadProfile(const ProfileValues& values, const Fingerprints& current) {
  ProfileDecision decision;
  const bool hardwareMatches =
      EqualsIgnoringAsciiCase(values.config4, current.processor) &&
      (EqualsIgnoringAsciiCase(values.config2, current.adapter) || EqualsIgnoringAsciiCase(values.config3, current.disk));

  // A malformed identifier is never loaded: its bytes would be garbage, so the profile is rewritten.
  if (!IsHexIdentifier(values.config1)) return decision;

  const int stored = NonEmptyCount(values.config2, values.config3, values.config4);
  const int available = NonEmptyCount(current.adapter, current.disk, current.processor);

  // Profiles of older versions on machines whose disk did not answer derived the identifier with the
  // processor brand in the source text; such a profile is derived anew in that way and rewritten.
  if (values.config5 == 0 && !current.processor.empty() && !(!values.config2.empty() && !values.config3.empty()) &&
      available < 3 && available >= stored) {
    decision.legacy = true;
    return decision;
  }

  if (hardwareMatches && available <= stored) {
    for (size_t i = 0; i < kMachineIdSize; ++i) {
      decision.id[i] = static_cast<uint8_t>(HexValue(values.config1[2 * i]) * 16 + HexValue(values.config1[2 * i + 1]));
    }
    decision.accepted = true;
  }
  return decision;
}

std::string FormatProfile(const uint8_t id[kMachineIdSize], const Fingerprints& prints) {
  std::string text = "[Profile]\r\n";
  text += "config1=" + FormatMachineId(id) + "\r\n";
  text += "config2=" + prints.adapter + "\r\n";
  text += "config3=" + prints.disk + "\r\n";
  text += "config4=" + prints.processor + "\r\n";
  text += "config5=1\r\n";
  return text;
}

bool GenerateMachineId(const HardwareFacts& facts, ProfileStore* store, uint8_t id[kMachineIdSize]) {
  const Fingerprints prints = MakeFingerprints(facts);
  bool legacy = false;
  if (store != nullptr && store->Existed()) {
    std::string text;
    if (store->ReadAll(&text)) {
      const ProfileDecision decision = ReadProfile(ParseProfile(text), prints);
      if (decision.accepted) {
        std::memcpy(id, decision.id, kMachineIdSize);
        return true;
      }
      legacy = decision.legacy;
    }
  }

  const std::string source = BuildSourceText(facts, legacy);
  Md5 md5;
  md5.Update(source.data(), source.size());
  md5.Final(id);

  if (store == nullptr) return false;
  return store->Rewrite(FormatProfile(id, prints));
}

}  // namespace KxMacID
