// What the stamping tool writes: one JSON object whose keys all come from the block key table, each
// with the type the program accepts. The program ignores what it does not know; the tool refuses it,
// so a typo never ships as a silently missing setting.
#pragma once

#include <string>
#include <vector>

// From the text of a JSON file. Empty on success, else the reason; `json` gets the compact text.
std::string StampJsonFromFile(const std::string& text, std::string* json);
// From "key=value" arguments, in their order. Numbers are decimal, booleans true or false, strings
// taken as they stand (UTF-8).
std::string StampJsonFromPairs(const std::vector<std::string>& pairs, std::string* json);
