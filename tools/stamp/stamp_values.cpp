/*
 * Turns either a JSON document or key=value arguments into one compact JSON object for a block,
 * checking each key against kParamKeys and each value against that key's kind and range. Both
 * entry points run every value through CheckValue and then Finish, which serialises the object and
 * feeds the text back through ApplyLaunchParams, so a block is only produced when the program's
 * own reader accepts it. Keys keep their input order because ordered_json preserves insertion
 * order. The first failure stops the work and its message is returned.
 */
#include "stamp/stamp_values.h"

#include <charconv>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "config/launch_params.h"

namespace {

using ordered = nlohmann::ordered_json;

// Exact, case-sensitive match on the key name; nullptr for any name not in the table.
const ParamKey* FindKey(const std::string& name) {
  for (const ParamKey& key : kParamKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

// Arguments arrive as raw bytes; JSON can only carry them as UTF-8, and its writer throws on anything else.
bool IsUtf8(const std::string& text) {
  // With the library's default strict error handling, dumping invalid UTF-8 throws type_error, so
  // a successful dump means the bytes are valid.
  try {
    (void)ordered(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

// Unsigned numbers only need the upper bound. A negative value is checked only against min,
// because casting it to uint64 would wrap above max. With min -1 and max 10: 7 and -1 pass, -2 and
// 11 fail.
bool InRange(const ordered& value, const ParamKey& key) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= key.max;
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    return v >= key.min && (v < 0 || static_cast<uint64_t>(v) <= key.max);
  }
  return false;
}

std::string CheckValue(const std::string& name, const ordered& value) {
  const ParamKey* key = FindKey(name);
  if (key == nullptr) return "unknown key \"" + name + "\"";
  const std::string where = "\"" + name + "\" ";
  switch (key->kind) {
    case ParamKind::kNumber:
    case ParamKind::kNumberOrBool:
      // A boolean skips the range check only for kNumberOrBool; for kNumber it falls to the
      // integer test and is refused, as is any float such as 1.5.
      if (value.is_boolean() && key->kind == ParamKind::kNumberOrBool) break;
      if (!value.is_number_integer()) {
        return where + (key->kind == ParamKind::kNumber ? "must be an integer" : "must be an integer or a boolean") +
               ", not " + value.dump();
      }
      if (!InRange(value, *key)) {
        return where + "must lie in " + std::to_string(key->min) + ".." + std::to_string(key->max) + ", not " +
               value.dump();
      }
      break;
    case ParamKind::kBool:
      if (!value.is_boolean()) return where + "must be true or false, not " + value.dump();
      break;
    case ParamKind::kString:
      if (!value.is_string()) return where + "must be a string, not " + value.dump();
      // Only pkgName and gameName must be plain file names, and an empty string is still allowed
      // for them.
      if ((name == "pkgName" || name == "gameName") && !value.get<std::string>().empty() &&
          !IsPlainFileName(value.get<std::string>())) {
        return where + "must be a plain file name, not " + value.dump();
      }
      break;
  }
  return {};
}

// The text is dumped, parsed back and applied to fresh LaunchParams; if that fails, json still
// holds the dumped text.
std::string Finish(const ordered& object, std::string* json) {
  *json = object.dump();
  // What is written must be what the program takes in full.
  LaunchParams params;
  const std::string error = ApplyLaunchParams(nlohmann::json::parse(*json), params);
  return error.empty() ? std::string() : "the program would refuse the block: " + error;
}

}  // namespace

std::string StampJsonFromFile(const std::string& text, std::string* json) {
  ordered object;
  try {
    object = ordered::parse(text);
  } catch (const std::exception& e) {
    return std::string("not valid JSON: ") + e.what();
  }
  // A top-level array, number or string is refused by its type name, for example "array".
  if (!object.is_object()) return "the JSON must be an object, not " + std::string(object.type_name());
  for (const auto& [name, value] : object.items()) {
    std::string error = CheckValue(name, value);
    if (!error.empty()) return error;
  }
  return Finish(object, json);
}

std::string StampJsonFromPairs(const std::vector<std::string>& pairs, std::string* json) {
  ordered object = ordered::object();
  for (const std::string& pair : pairs) {
    const size_t equals = pair.find('=');
    // The split is at the first '=', so "title=a=b" sets title to "a=b" and "title=" sets an empty
    // string.
    if (equals == std::string::npos || equals == 0) return "expected key=value, not \"" + pair + "\"";
    const std::string name = pair.substr(0, equals);
    const std::string text = pair.substr(equals + 1);
    const ParamKey* key = FindKey(name);
    if (key == nullptr) return "unknown key \"" + name + "\"";
    // A repeated key is refused rather than letting the last value win.
    if (object.contains(name)) return "\"" + name + "\" given twice";
    if (!IsUtf8(text)) return "\"" + name + "\" must be UTF-8 text";
    ordered value;
    // String keys take the text verbatim, even "true" or "12".
    if (key->kind == ParamKind::kString) {
      value = text;
    } else if (text == "true" || text == "false") {
      value = text == "true";
    } else if (key->kind != ParamKind::kBool) {
      // Decimal only: whatever else the text holds is refused, not guessed at.
      const char* first = text.data();
      const char* last = first + text.size();
      uint64_t magnitude = 0;
      const bool negative = !text.empty() && text[0] == '-';
      // The parse is decimal after an optional '-': "+5", " 5", "0x10", "5x" and a bare "-" all
      // fail, as does a magnitude beyond uint64.
      const auto [end, ec] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
      if (text.size() <= (negative ? 1u : 0u) || ec != std::errc() || end != last) {
        return "\"" + name + "\" must be an integer" + (key->kind == ParamKind::kNumberOrBool ? " or a boolean" : "") +
               ", not \"" + text + "\"";
      }
      if (negative) {
        // The magnitude may reach 2^63, so INT64_MIN fits; the unsigned subtraction from 0 then
        // gives the negative value, so "-5" becomes magnitude 5 and then -5.
        if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return "\"" + name + "\" is out of range: " + text;
        value = static_cast<int64_t>(0 - magnitude);
      } else {
        value = magnitude;
      }
    } else {
      value = text;  // refused below as not a boolean
    }
    std::string error = CheckValue(name, value);
    if (!error.empty()) return error;
    object[name] = value;
  }
  return Finish(object, json);
}
