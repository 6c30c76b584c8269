// The channel values a parameter block carries, and the one table of its keys: the program applies
// them in the table's order, the stamping tool checks what it writes against the same table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/param_block.h"

struct LaunchParams {
  uint64_t buildId = 0;
  uint32_t supplyId = 0;
  int32_t international = 0;
  std::string pkgName;
  std::string area;
  int32_t silentMode = 0;
  std::string marketExternParams;
  std::string sourceId;
  int32_t bkgPngNumber = 0;
  bool createMarketIcon = false;
  bool installMarket = true;
  bool installUI = false;
  bool installRootfs = false;
  bool installVDI = false;
  bool installVDI71 = false;
  bool installVmbox = false;
  std::string gameName;  // UTF-8 here; the configuration holds it decoded
  std::string title;     // UTF-8 here; the configuration holds it decoded
};

enum class ParamKind {
  kNumber,        // a JSON number; a boolean is refused
  kNumberOrBool,  // a JSON number or boolean (true is 1)
  kBool,          // a JSON boolean only
  kString,        // a JSON string, kept as its UTF-8 bytes
};

struct ParamKey {
  const char* name;
  ParamKind kind;
  // Integer range of a numeric field (a float is truncated first).
  int64_t min;
  uint64_t max;
  // Stores the value or throws: nlohmann's type error for a value of the wrong type, std::out_of_range
  // for a float too large for the field.
  void (*apply)(const nlohmann::json& value, LaunchParams& params);
};

extern const std::array<ParamKey, 18> kParamKeys;

// Applies the known keys of one block in table order; anything but an object sets nothing and other keys
// are ignored. Returns the exception's message when a value has the wrong type: applying stops at that
// key and the fields set before it keep their new values. Empty on success.
std::string ApplyLaunchParams(const nlohmann::json& block, LaunchParams& params);

// Applies the blocks of a chain, oldest first, so the block nearest the end of the file wins key by key.
// The first wrong type stops everything: the rest of that block and all later blocks are skipped.
std::string ApplyBlockChain(const std::vector<param_block::FoundBlock>& blocks, LaunchParams& params);

// pkgName becomes a folder name written with administrator rights: only a plain name (IsPlainName of
// its UTF-8 text) is acceptable. gameName is shown and passed on as given; the shortcut that carries it
// makes a file name of its own from it.
bool IsPlainFileName(std::string_view utf8);

// Resets pkgName to its default when it is not a plain name; returns the keys reset together with the
// refused value.
struct RefusedValue {
  const char* key;
  std::string value;
};
std::vector<RefusedValue> RefuseNonPlainNames(LaunchParams& params);
