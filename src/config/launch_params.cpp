/*
 * Turns a parameter block's JSON values into LaunchParams through one table of keys, each with a
 * kind, an integer range and a setter. ApplyLaunchParams walks that table over one object, and
 * ApplyBlockChain runs it over a chain of blocks, oldest first, returning the first error message.
 * Integer fields pass through IntegerValue, which truncates floats and refuses those no 64-bit
 * integer can hold. RefuseNonPlainNames runs afterwards and resets a pkgName that is not a plain
 * file name.
 */
#include "config/launch_params.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "util/safe_names.h"
#include "util/text_convert.h"

namespace {

using nlohmann::json;

// A number as the field's integer type. Integers convert as nlohmann converts them (modulo the
// field's width). A float is truncated toward zero; converting a float the target cannot hold is
// undefined in C++, so such a float is refused instead of producing whatever the processor makes of it.
template <typename T>
T IntegerValue(const json& value) {
  // Floats are bounds-checked here before any integer cast is made.
  if (value.is_number_float()) {
    const double truncated = std::trunc(value.get<double>());
    // Inside [-2^63, 2^63) the double fits int64_t, so the cast is defined; -3.7 truncates to -3,
    // which as uint32_t becomes 4294967293.
    if (truncated >= -std::ldexp(1.0, 63) && truncated < std::ldexp(1.0, 63)) {
      return static_cast<T>(static_cast<int64_t>(truncated));
    }
    // From 2^63 up to below 2^64 only uint64_t holds the value; 1.5e19 passes here.
    if (truncated >= 0 && truncated < std::ldexp(1.0, 64)) {
      return static_cast<T>(static_cast<uint64_t>(truncated));
    }
    // Values such as -1e19 or 2e19 reach this throw, and so do NaN and infinity, since no
    // comparison above holds for them.
    throw std::out_of_range("number " + value.dump() + " is out of range");
  }
  return value.get<T>();  // throws the parser's type error for anything but a number (or a boolean)
}

// A number that must not be a boolean: nlohmann's unsigned 64-bit conversion refuses booleans itself.
uint64_t UnsignedNumber(const json& value) {
  if (value.is_boolean()) return value.get<uint64_t>();  // throws "type must be number, but is boolean"
  return IntegerValue<uint64_t>(value);
}

// min is int64_t and max is uint64_t, so one pair of columns covers both signed and unsigned
// fields.
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

}  // namespace

// The order of this table is the apply order: a wrong type in silentMode leaves buildid through
// area with their new values and every later key untouched.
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
  // A block that is not an object returns the same empty text as success.
  if (!block.is_object()) return {};
  // nlohmann's type errors and IntegerValue's std::out_of_range both derive from std::exception,
  // so this one handler turns either into its message.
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

// If blocks A then B both set supplyid, B's value stays; a type error in A means B is never read.
std::string ApplyBlockChain(const std::vector<param_block::FoundBlock>& blocks, LaunchParams& params) {
  for (const param_block::FoundBlock& block : blocks) {
    std::string error = ApplyLaunchParams(block.value, params);
    if (!error.empty()) return error;
  }
  return {};
}

bool IsPlainFileName(std::string_view utf8) {
  // The explicit length is passed, so the view need not be null-terminated.
  return IsPlainName(Utf8ToWide(utf8.data(), static_cast<int>(utf8.size())));
}

std::vector<RefusedValue> RefuseNonPlainNames(LaunchParams& params) {
  std::vector<RefusedValue> refused;
  // Only pkgName is checked. Its reset value, from a default LaunchParams, is the empty string,
  // which the empty test lets through on any later call.
  if (!params.pkgName.empty() && !IsPlainFileName(params.pkgName)) {
    refused.push_back({"pkgName", params.pkgName});
    params.pkgName = LaunchParams().pkgName;
  }
  return refused;
}
