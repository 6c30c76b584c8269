#include "config/launch_params.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using nlohmann::json;

// A number as the field's integer type. Integers convert as nlohmann converts them (modulo the
// field's width). A float is truncated toward zero; converting a float the target cannot hold is
// undefined in C++, so such a float is refused instead of producing whatever the processor makes of it.
template <typename T>
T IntegerValue(const json& value) {
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    if (truncated >= -std::ldexp(1.0, 63) && truncated < std::ldexp(1.0, 63)) {
      return static_cast<T>(static_cast<int64_t>(truncated));
    }
    if (truncated >= 0 && truncated < std::ldexp(1.0, 64)) {
      return static_cast<T>(static_cast<uint64_t>(truncated));
    }
    throw std::out_of_range("number " + value.dump() + " is out of range");
  }
  return value.get<T>();  // throws the parser's type error for anything but a number (or a boolean)
}

// A number that must not be a boolean: nlohmann's unsigned 64-bit conversion refuses booleans itself.
uint64_t UnsignedNumber(const json& value) {
  if (value.is_boolean()) return value.get<uint64_t>();  // throws "type must be number, but is boolean"
  return IntegerValue<uint64_t>(value);
}

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

}  // namespace

const std::array<ParamKey, 18> kParamKeys = {{
    {"buildid", ParamKind::kNumber, 0, kU64Max,
     [](const json& v, LaunchParams& p) { p.buildId = UnsignedNumber(v); }},
    {"supplyid", ParamKind::kNumberOrBool, 0, kU32Max,
     [](const json& v, LaunchParams& p) { p.supplyId = IntegerValue<uint32_t>(v); }},
    {"international", ParamKind::kNumberOrBool, kI32Min, kI32Max,
     [](const json& v, LaunchParams& p) { p.international = IntegerValue<int32_t>(v); }},
    {"pkgName", ParamKind::kString, 0, 0, [](const json& v, LaunchParams& p) { p.pkgName = v.get<std::string>(); }},
    {"area", ParamKind::kString, 0, 0, [](const json& v, LaunchParams& p) { p.area = v.get<std::string>(); }},
    {"silentMode", ParamKind::kNumberOrBool, kI32Min, kI32Max,
     [](const json& v, LaunchParams& p) { p.silentMode = IntegerValue<int32_t>(v); }},
    {"marketExternParams", ParamKind::kString, 0, 0,
     [](const json& v, LaunchParams& p) { p.marketExternParams = v.get<std::string>(); }},
    {"sourceid", ParamKind::kString, 0, 0, [](const json& v, LaunchParams& p) { p.sourceId = v.get<std::string>(); }},
    {"bkgPngNumber", ParamKind::kNumberOrBool, kI32Min, kI32Max,
     [](const json& v, LaunchParams& p) { p.bkgPngNumber = IntegerValue<int32_t>(v); }},
    {"createMarketIcon", ParamKind::kBool, 0, 0,
     [](const json& v, LaunchParams& p) { p.createMarketIcon = v.get<bool>(); }},
    {"installMarket", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installMarket = v.get<bool>(); }},
    {"installUI", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installUI = v.get<bool>(); }},
    {"installRootfs", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installRootfs = v.get<bool>(); }},
    {"installVDI", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installVDI = v.get<bool>(); }},
    {"installVDI71", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installVDI71 = v.get<bool>(); }},
    {"installVmbox", ParamKind::kBool, 0, 0, [](const json& v, LaunchParams& p) { p.installVmbox = v.get<bool>(); }},
    {"gameName", ParamKind::kString, 0, 0, [](const json& v, LaunchParams& p) { p.gameName = v.get<std::string>(); }},
    {"title", ParamKind::kString, 0, 0, [](const json& v, LaunchParams& p) { p.title = v.get<std::string>(); }},
}};

std::string ApplyLaunchParams(const json& block, LaunchParams& params) {
  if (!block.is_object()) return {};
  try {
    for (const ParamKey& key : kParamKeys) {
      const auto it = block.find(key.name);
      if (it != block.end()) key.apply(*it, params);
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string ApplyBlockChain(const std::vector<param_block::FoundBlock>& blocks, LaunchParams& params) {
  for (const param_block::FoundBlock& block : blocks) {
    std::string error = ApplyLaunchParams(block.value, params);
    if (!error.empty()) return error;
  }
  return {};
}

namespace {

// Decodes one UTF-8 sequence at `i`; false for malformed, overlong or surrogate encodings.
bool NextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t extra = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    cp = lead & 0x1F, extra = 1, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    cp = lead & 0x0F, extra = 2, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    cp = lead & 0x07, extra = 3, minimum = 0x10000;
  } else {
    return false;
  }
  if (text.size() - i - 1 < extra) return false;
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    cp = cp << 6 | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with or without an extension.
bool IsDeviceName(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  std::string upper;
  for (char c : stem) upper.push_back(UpperAscii(c));
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

bool IsPlainFileName(std::string_view utf8) {
  if (utf8.empty() || utf8 == "." || utf8 == "..") return false;
  if (utf8.back() == '.' || utf8.back() == ' ') return false;  // Windows drops them, naming another file
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp)) return false;
    if (cp < 0x20 || cp == 0x7F) return false;
    switch (cp) {
      case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
        return false;
      default:
        break;
    }
  }
  return !IsDeviceName(utf8);
}

std::vector<RefusedValue> RefuseNonPlainNames(LaunchParams& params) {
  std::vector<RefusedValue> refused;
  if (!params.pkgName.empty() && !IsPlainFileName(params.pkgName)) {
    refused.push_back({"pkgName", params.pkgName});
    params.pkgName = LaunchParams().pkgName;
  }
  if (!params.gameName.empty() && !IsPlainFileName(params.gameName)) {
    refused.push_back({"gameName", params.gameName});
    params.gameName = LaunchParams().gameName;
  }
  return refused;
}
