/*
 * Maps the run's error codes to the locale text ids of the error page, building the table once on
 * first use as a function-local static that every later call shares.
 */
#include "pipeline/install_state.h"

const std::map<int32_t, const wchar_t*>& ErrorTextTable() {
  static const std::map<int32_t, const wchar_t*> table = [] {
    // Several codes share a text, such as 14, 18 and 19 for file errors.
    std::map<int32_t, const wchar_t*> codes = {
        {0, L"success"},
        {1, L"error_common"},
        {2, L"error_http_download"},
        {3, L"error_xml_parse"},
        {14, L"error_file_readwrite"},
        {15, L"error_invalid_package"},
        {16, L"error_install_failed"},
        {17, L"error_reg_access"},
        {18, L"error_file_readwrite"},
        {19, L"error_file_readwrite"},
        {20, L"error_http_download"},
        {21, L"error_http_download"},
    };
    // Codes no step sets keep the download text.
    for (int32_t code = 4; code <= 13; ++code) codes.emplace(code, L"error_http_download");
    return codes;
  }();
  return table;
}

const wchar_t* ErrorTextId(int32_t code) {
  const auto& table = ErrorTextTable();
  const auto found = table.find(code);
  // A code outside the table, such as 22 or -1, falls back to the common text.
  return found != table.end() ? found->second : L"error_common";
}
