/*
 * Checks that ForEachIniLine walks INI text one line at a time. It reports sections and key/value
 * pairs, trims only the blank characters the caller passes, and stops as soon as the callback
 * returns false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/ini_text.h"

namespace {

// Each visited line as "[section]" or "key=value" ("key" alone for a line without '=').
std::vector<std::string> Walk(std::string_view text, std::string_view blanks, size_t stopAfter = 100) {
  std::vector<std::string> seen;
  ForEachIniLine(text, blanks, [&](const IniLine& line) {
    if (line.isSection) {
      seen.push_back("[" + std::string(line.section) + "]");
    } else {
      seen.push_back(std::string(line.key) + (line.hasEquals ? "=" + std::string(line.value) : ""));
    }
    // Returning false once stopAfter lines are collected makes ForEachIniLine stop early; the
    // default of 100 never cuts these cases short.
    return seen.size() < stopAfter;
  });
  return seen;
}

TEST(IniTextTest, SplitsSectionsKeysAndValues) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\n\n  \n", {}},
      {"[ Profile ]\r\nconfig1 = ab \r\nconfig5=7", {"[Profile]", "config1=ab", "config5=7"}},
      {"key", {"key"}},
      {"a=b=c", {"a=b=c"}},
      {"=value\n key =", {"=value", "key="}},
      {"[open\n[x] tail\nk=v", {"[x]", "k=v"}},  // an unclosed bracket is passed over
      {"k=v", {"k=v"}},                            // no final newline
  };
  // Only the first '=' splits a line, so "a=b=c" keeps "b=c" as its value. An empty key or an
  // empty value is still reported, and blank-only lines produce nothing.
  for (const Case& c : cases) EXPECT_EQ(Walk(c.text, " \t\r"), c.lines) << c.text;
}

TEST(IniTextTest, TrimsOnlyTheGivenBlanksAndStopsWhenAsked) {
  EXPECT_EQ(Walk("k=\vv\v", " \t"), (std::vector<std::string>{"k=\vv\v"}));
  EXPECT_EQ(Walk("k=\vv\v", " \t\v"), (std::vector<std::string>{"k=v"}));
  EXPECT_EQ(Walk("a=1\nb=2\nc=3", " ", 2), (std::vector<std::string>{"a=1", "b=2"}));
}

}  // namespace
