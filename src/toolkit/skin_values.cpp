/*
 * Parses layout attribute texts into colours, bounded integers, booleans and comma-separated
 * groups. Each parser trims blanks and then demands the whole text be consumed; a partial match
 * yields nullopt. ParseInts does the splitting for the group parsers and routes every number
 * through ParseInt, so all components share its sign and range rules.
 */
#include "toolkit/skin_values.h"

#include <array>
#include <charconv>

#include "util/ascii_text.h"

namespace toolkit {
namespace {

// Splits "a,b,c,d" into exactly N integers.
template <size_t N>
std::optional<std::array<int, N>> ParseInts(std::string_view text) {
  std::array<int, N> values{};
  for (size_t i = 0; i < N; ++i) {
    const size_t comma = text.find(',');
    const bool last = i + 1 == N;
    // The comma count must match N exactly. For N = 2, "3,4,5" fails on its second number because
    // a comma remains, and "3" fails on its first because no comma is found.
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const std::optional<int> value = ParseInt(last ? text : text.substr(0, comma));
    if (!value) return std::nullopt;
    values[i] = *value;
    if (!last) text.remove_prefix(comma + 1);
  }
  return values;
}

}  // namespace

std::optional<Argb> ParseColor(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with('#')) {
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  // Only 6 or 8 hex digits are taken; "#FFF" and "#F0F0F0F" are refused.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  // Hex parsing into an unsigned value accepts no sign, so "#-12345" fails here.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // A six-digit colour gets an opaque alpha: "#336699" becomes 0xFF336699.
  return text.size() == 6 ? (0xFF000000u | value) : value;
}

std::optional<int> ParseInt(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars rejects a leading '+', so it is stripped here, and a '-' straight after it ("+-5")
  // is refused.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  // Parsing into long long lets the range check below reject large values cleanly before the
  // narrowing to int.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < -kMaxDimension || value > kMaxDimension) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> ParseBool(std::string_view text) {
  text = TrimBlanks(text);
  // Case matters: "True" and "1" are refused.
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<Insets> ParseInsets(std::string_view text) {
  const auto v = ParseInts<4>(text);
  if (!v) return std::nullopt;
  return Insets{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<Rect> ParseRect(std::string_view text) {
  const auto v = ParseInts<4>(text);
  // Equal edges are allowed, so a zero-width or zero-height rectangle parses.
  if (!v || (*v)[2] < (*v)[0] || (*v)[3] < (*v)[1]) return std::nullopt;
  return Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<Size> ParseSize(std::string_view text) {
  const auto v = ParseInts<2>(text);
  // Zero is allowed; only negative sizes are refused.
  if (!v || (*v)[0] < 0 || (*v)[1] < 0) return std::nullopt;
  return Size{(*v)[0], (*v)[1]};
}

}  // namespace toolkit
