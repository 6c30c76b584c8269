// Walking the lines of an INI text ("[section]" and "key=value" lines), for the readers of the machine
// profile and of the report component's settings. Each reader keeps its own rules on top (which section
// counts, whether keys are case-blind, which of two equal keys wins); the splitting is the same for both.
#pragma once

#include <string_view>

struct IniLine {
  bool isSection = false;   // a "[name]" line: `section` holds the name
  std::string_view section;  // trimmed
  std::string_view key;      // trimmed; the whole line when it has no '='
  std::string_view value;    // trimmed; empty when the line has no '='
  bool hasEquals = false;
};

// Calls `visit(const IniLine&)` for every line of `text` (split at '\n') in order, each line trimmed of
// `blanks` first; empty lines are passed over, and so is a line that opens a bracket it never closes.
// `visit` returns false to stop the walk.
template <typename Visit>
void ForEachIniLine(std::string_view text, std::string_view blanks, Visit&& visit) {
  const auto trim = [blanks](std::string_view s) {
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
  };
  for (size_t pos = 0; pos <= text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    IniLine parsed;
    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      parsed.isSection = true;
      parsed.section = trim(line.substr(1, close - 1));
    } else {
      const size_t equals = line.find('=');
      parsed.hasEquals = equals != std::string_view::npos;
      parsed.key = trim(line.substr(0, equals));
      if (parsed.hasEquals) parsed.value = trim(line.substr(equals + 1));
    }
    if (!visit(parsed)) return;
  }
}
