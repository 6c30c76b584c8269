#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "log/run_log.h"
#include "log/run_log_writer.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Narrow pieces are text in the system ANSI code page, not UTF-8: the same bytes come out in the file as
// the UTF-8 of the characters that code page gives them.
TEST(RunLogWin, ReadsNarrowPiecesInTheAnsiCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "code page " << ::GetACP();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "orvo_run_log_ansi.log";
  std::filesystem::remove(file);
  {
    RunLog log(file.wstring());
    LogLine(&log, LogLevel::Info, "utils", __FILE__, __PRETTY_FUNCTION__, __LINE__)
        << "caf\xE9 \x80 " << std::string("na\xEFve");
    ASSERT_TRUE(log.Stop());
  }
  const std::string text = ReadFile(file);
  std::filesystem::remove(file);
  EXPECT_NE(text.find("] caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve\r\n"), std::string::npos) << text;
}

}  // namespace
