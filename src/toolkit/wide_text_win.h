// UTF-8 texts of the layouts to the wide texts that Windows draws, and back for archive lookups.
#pragma once

#include <string>
#include <string_view>

namespace toolkit {

std::wstring WideFromUtf8(std::string_view text);  // invalid sequences become U+FFFD
std::string Utf8FromWide(std::wstring_view text);

}  // namespace toolkit
