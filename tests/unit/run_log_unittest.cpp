/*
 * Exercises the run log end to end: each fixture test opens a RunLog on a file in its own scratch
 * folder, writes lines through LogLine, calls Stop, then reads the file back and checks every line
 * against regexes. After Stop the last line of the file is always a closing line ending in
 * "End...", so line counts are one more than the lines written. Rotation tests pass a small size
 * limit and read both the log and its ".bak" backup. The free helpers that build the header
 * (source base name, qualified function name) and the log's file name are checked with tables of
 * inputs and expected outputs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/run_log.h"
#include "log/run_log_platform.h"
#include "log/run_log_writer.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The writer's line end on Windows; SplitLines needs it to match exactly, or every line would
// fail.
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// Pattern for the stamp that starts each line, with milliseconds after a colon rather than a dot,
// e.g. 2020-02-17 04:43:25:999.
constexpr const char* kTime = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3})";

// Fills in the file, pretty function and line of the call site, as real logging code would, so
// tests only choose the log, level and module.
#define TEST_LOG(log, level, module) LogLine(&(log), (level), (module), __FILE__, __PRETTY_FUNCTION__, __LINE__)

// Reads in binary so "\r\n" reaches SplitLines unchanged; a missing file gives an empty string,
// which the rotation wait loop and the backup reads rely on.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on the platform's line end and insists the text ends in one: a cut line shows up as a failure.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  const std::string end = kLineEnd;
  size_t from = 0;
  // Each search starts just past the previous line end, so "a\nb\n" gives {"a", "b"} and leaves
  // from == 4 == size, while an empty line gives an empty string.
  for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + end.size();
  }
  EXPECT_EQ(from, text.size()) << "text after the last line end: " << text.substr(from);
  return lines;
}

class RunLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the test's name with a random number, so repeated or parallel runs
    // never share a log file.
    std::random_device random;
    folder_ = fs::temp_directory_path() /
              ("orvo_run_log_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code form keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(folder_, ignored);
  }

  fs::path LogFile() const { return folder_ / "run.log"; }
  fs::path BackupFile() const { return folder_ / "run.log.bak"; }
  std::vector<std::string> Lines(const fs::path& path) const { return SplitLines(ReadFile(path)); }

  fs::path folder_;
};

TEST_F(RunLogTest, WritesTimeHeaderAndPiecesOnOneLine) {
  RunLog log(LogFile().wstring());
  // A fixed pointer value makes its printed form predictable: the expected text shows it in
  // upper-case hex with a 0x prefix and a leading zero.
  const void* pointer = reinterpret_cast<const void*>(uintptr_t{0x00ABCDEF});
  // Narrow and wide pieces, int's minimum, a full unsigned, long and pointer are mixed; the two
  // null strings add nothing, which is why "|" runs straight into "end".
  LogLine(&log, LogLevel::Warn, "Main", "C:\\work\\src\\app\\entry.cpp", "bool GlobalConfig::InitParamsFromSelf()", 42)
      << "open " << std::string("C:\\x.dat") << L" failed. error code: " << 5 << L" " << std::wstring(L"|")
      << std::numeric_limits<int>::min() << L"|" << 4294967295u << L"|" << 7l << L"|" << 8ul << L"|" << pointer
      << L"|" << static_cast<const char*>(nullptr) << static_cast<const wchar_t*>(nullptr) << L"end";
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  ASSERT_EQ(lines.size(), 2u);
  std::smatch match;
  // The header keeps only the base name of the source file and, for the function, drops the return
  // type and parameters before joining it to the line number with "@".
  ASSERT_TRUE(std::regex_match(
      lines[0], match,
      std::regex(std::string("^") + kTime +
                 R"( \[tid=(\d+)\]\[Warn\]\[Main\]\[entry\.cpp\]\[GlobalConfig::InitParamsFromSelf@42\] )"
                 R"(open C:\\x\.dat failed\. error code: 5 \|-2147483648\|4294967295\|7\|8\|0x00ABCDEF\|end$)")))
      << lines[0];
  // Group 1 is the thread id in the header, which must be the id LogThreadId gives the writing
  // thread.
  EXPECT_EQ(std::stoul(match[1]), LogThreadId());
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string("^") + kTime + " End\\.\\.\\.$"))) << lines[1];
}

TEST_F(RunLogTest, ClampsLevelsToInfoThroughError) {
  // Values below Warn's 2 print as Info and anything from 3 upward prints as Error, so the
  // out-of-range 0 and 7 still give a valid level name.
  const std::pair<uint32_t, const char*> cases[] = {{0, "Info"}, {1, "Info"}, {2, "Warn"}, {3, "Error"}, {7, "Error"}};
  RunLog log(LogFile().wstring());
  for (const auto& [level, name] : cases) TEST_LOG(log, static_cast<LogLevel>(level), "Main") << L"x";
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NE(lines[i].find(std::string("][") + cases[i].second + "][Main]["), std::string::npos)
        << "level " << cases[i].first << ": " << lines[i];
  }
}

TEST_F(RunLogTest, CutsLongFieldsAndKeepsTheLineWhole) {
  const std::string module(100, 'm');
  const std::string function = "void " + std::string(200, 'f') + "(int)";
  const std::string file = "C:\\src\\" + std::string(300, 's') + ".cpp";
  RunLog log(LogFile().wstring());
  LogLine(&log, LogLevel::Info, module.c_str(), file.c_str(), function.c_str(), 7) << L"tail";
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  ASSERT_EQ(lines.size(), 2u);
  // The expected pattern shows the caps: module 63, file base 255 and function 127 characters. The
  // 304-character base "sss….cpp" loses its ".cpp", and "void fff…(int)" first becomes 200 f's,
  // then 127.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("^") + kTime +
                                                    R"( \[tid=\d+\]\[Info\]\[m{63}\]\[s{255}\]\[f{127}@7\] tail$)")))
      << lines[0];
}

TEST_F(RunLogTest, WritesTheMessageAsUtf8) {
  RunLog log(LogFile().wstring());
  TEST_LOG(log, LogLevel::Info, "utils") << L"Gr\u00FC\u00DFe \u4E2D\u6587 \U0001F600 " << "ascii";
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  ASSERT_EQ(lines.size(), 2u);
  const std::string expected = "] Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 ascii";
  // Guards the substr below, so a line that is too short fails the test instead of throwing.
  ASSERT_GE(lines[0].size(), expected.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected);
}

TEST_F(RunLogTest, RotatesPastTheLimitReplacingTheOlderBackup) {
  { std::ofstream(BackupFile(), std::ios::binary) << "older backup\n"; }
  // Lines of about 200 bytes: one rotation while running, and what follows it stays below the limit.
  constexpr int64_t kLimit = 4000;
  // 30 lines of about 200 bytes come to about 6000 bytes, more than 4000, so the batch crosses the
  // limit once.
  constexpr int kFirst = 30;
  RunLog log(LogFile().wstring(), kLimit);
  for (int i = 0; i < kFirst; ++i) TEST_LOG(log, LogLevel::Info, "Main") << L"first-" << i << L" " << std::wstring(40, L'x');

  // The rotation runs after the batch that passes the limit; wait for it before the last line.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls until the first line shows up in the backup; the 10 second deadline turns a rotation
  // that never comes into failed checks below rather than a hang.
  while (ReadFile(BackupFile()).find("first-0 ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  TEST_LOG(log, LogLevel::Info, "Main") << L"second";
  ASSERT_TRUE(log.Stop());

  const std::string backup = ReadFile(BackupFile());
  // The rotation replaced the old backup rather than appending to it.
  EXPECT_EQ(backup.find("older backup"), std::string::npos);
  // The backup may exceed the limit because rotation runs only after a batch has passed it.
  EXPECT_GT(static_cast<int64_t>(backup.size()), kLimit);
  std::vector<std::string> lines = SplitLines(backup);
  const std::vector<std::string> current = Lines(LogFile());
  EXPECT_LE(static_cast<int64_t>(fs::file_size(LogFile())), kLimit);
  ASSERT_FALSE(current.empty());
  EXPECT_NE(current.back().find(" End..."), std::string::npos);
  // Backup lines first, then the current file, so the joined list is in write order.
  lines.insert(lines.end(), current.begin(), current.end());

  // Every line once, in order, across the two files.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kFirst) + 2);
  for (int i = 0; i < kFirst; ++i) EXPECT_NE(lines[i].find("] first-" + std::to_string(i) + " x"), std::string::npos) << lines[i];
  EXPECT_NE(lines[kFirst].find("] second"), std::string::npos);
}

TEST_F(RunLogTest, KeepsAppendingWhenTheBackupCannotBeReplaced) {
  // A folder in the backup's place can be neither deleted nor replaced, as a backup another run holds.
  fs::create_directories(BackupFile() / "held");
  // With a 100-byte limit and lines longer than that, every batch asks for a rotation, and each
  // attempt fails on the folder.
  RunLog log(LogFile().wstring(), 100);
  for (int i = 0; i < 20; ++i) {
    TEST_LOG(log, LogLevel::Info, "Main") << L"line-" << i << L" " << std::wstring(100, L'z');
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // several batches, several rotation attempts
  }
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  // Since no rotation succeeded, all 20 lines and the closing line are still in the log itself.
  ASSERT_EQ(lines.size(), 21u);
  for (int i = 0; i < 20; ++i) EXPECT_NE(lines[i].find("] line-" + std::to_string(i) + " z"), std::string::npos) << lines[i];
  EXPECT_TRUE(fs::is_directory(BackupFile() / "held"));
}

TEST_F(RunLogTest, ClosingLineStillObeysTheLimit) {
  // Whether the writer rotates after the batch or at close depends on timing; either way no file
  // left under the log's name may exceed the limit, and nothing is lost.
  RunLog log(LogFile().wstring(), 100);
  TEST_LOG(log, LogLevel::Info, "Main") << std::wstring(100, L'y');
  ASSERT_TRUE(log.Stop());

  // A backup that was never made reads as empty and adds no lines, so the count below holds in
  // either order of events.
  std::vector<std::string> lines = Lines(BackupFile());
  if (fs::exists(LogFile())) {
    EXPECT_LE(fs::file_size(LogFile()), 100u);
    const std::vector<std::string> current = Lines(LogFile());
    lines.insert(lines.end(), current.begin(), current.end());
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(std::string(100, 'y')), std::string::npos);
  EXPECT_NE(lines[1].find(" End..."), std::string::npos);
}

TEST_F(RunLogTest, LinesFromTwoThreadsStayWhole) {
  constexpr int kPerThread = 300;
  RunLog log(LogFile().wstring());
  // Each thread writes its own name and a running counter, so interleaving can be told apart from
  // reordering or torn lines.
  auto writeLines = [&log](const wchar_t* name) {
    for (int i = 0; i < kPerThread; ++i) TEST_LOG(log, LogLevel::Info, "Report") << name << L" " << i << L" " << std::wstring(60, L'z');
  };
  std::thread a(writeLines, L"alpha");
  std::thread b(writeLines, L"beta");
  a.join();
  b.join();
  ASSERT_TRUE(log.Stop());

  const std::vector<std::string> lines = Lines(LogFile());
  ASSERT_EQ(lines.size(), 2u * kPerThread + 1);
  const std::regex whole(std::string("^") + kTime + R"( \[tid=(\d+)\]\[Info\]\[Report\]\[[^\]]+\]\[[^\]]+@\d+\] (alpha|beta) (\d+) z{60}$)");
  // next holds the counter expected for each name, and threadOf the tid first seen with it; each
  // name must keep one thread id throughout.
  std::map<std::string, int> next;
  std::map<std::string, std::string> threadOf;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, whole)) << lines[i];
    const std::string name = match[2];
    EXPECT_EQ(std::stoi(match[3]), next[name]++) << "out of order: " << lines[i];
    if (threadOf.count(name) == 0) threadOf[name] = match[1];
    EXPECT_EQ(threadOf[name], match[1].str());
  }
  EXPECT_NE(threadOf["alpha"], threadOf["beta"]);
}

TEST_F(RunLogTest, DropsLinesAfterStop) {
  RunLog log(LogFile().wstring());
  TEST_LOG(log, LogLevel::Info, "Main") << L"before";
  ASSERT_TRUE(log.Stop());
  // A line logged after Stop is dropped, and a second Stop still returns true.
  TEST_LOG(log, LogLevel::Info, "Main") << L"after";
  EXPECT_TRUE(log.Stop());

  const std::string text = ReadFile(LogFile());
  EXPECT_NE(text.find("] before"), std::string::npos);
  EXPECT_EQ(text.find("after"), std::string::npos);
  EXPECT_EQ(SplitLines(text).size(), 2u);
}

TEST_F(RunLogTest, RunsWithoutAFileWhenThereIsNoPath) {
  // With an empty path nothing is written anywhere, and Stop still reports success.
  RunLog log(L"");
  TEST_LOG(log, LogLevel::Error, "Main") << L"nowhere";
  EXPECT_TRUE(log.Stop());
}

TEST_F(RunLogTest, CreatesNestedFolders) {
  const fs::path nested = folder_ / "a" / "b" / "c";
  EXPECT_TRUE(CreateLogFolder(nested.wstring()));
  EXPECT_TRUE(fs::is_directory(nested));
  // A second call on a folder that already exists also returns true.
  EXPECT_TRUE(CreateLogFolder(nested.wstring()));  // already there
}

TEST(RunLogFormat, SourceBaseName) {
  // Both separators count, even mixed in one path; a path ending in a separator gives an empty
  // name.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\work\\src\\app\\run_log.cpp", "run_log.cpp"},
      {"run_log.cpp", "run_log.cpp"},
      {"/work/src/app/run_log.cpp", "run_log.cpp"},
      {"C:/work/src\\app/run_log.cpp", "run_log.cpp"},
      {"C:\\work\\", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(SourceBaseName(path), base) << path;
}

TEST(RunLogFormat, QualifiedFunctionName) {
  // The return type, the parameter list and a trailing const go; namespaces, class template
  // arguments and operator names such as "operator()" or "operator<" stay whole. Lambda frames are
  // returned unchanged, and empty input gives empty output.
  const std::pair<const char*, const char*> cases[] = {
      {"bool GlobalConfig::InitParamsFromSelf()", "GlobalConfig::InitParamsFromSelf"},
      {"static std::map<int, int> ns::A::g(const char*)", "ns::A::g"},
      {"void ns::A::f() const", "ns::A::f"},
      {"long long unsigned int ns::A::ull()", "ns::A::ull"},
      {"T ns::A::t(T) [with T = std::__cxx11::basic_string<char>]", "ns::A::t"},
      {"std::vector<int> ns::Box<int, char>::Items(int (*)(int))", "ns::Box<int, char>::Items"},
      {"ns::A::A()", "ns::A::A"},
      {"ns::A::~A()", "ns::A::~A"},
      {"ns::A::operator bool() const", "ns::A::operator bool"},
      {"bool ns::A::operator<(const ns::A&) const", "ns::A::operator<"},
      {"bool ns::A::operator>(const ns::A&) const", "ns::A::operator>"},
      {"void ns::A::operator()(int)", "ns::A::operator()"},
      {"void* operator new(std::size_t)", "operator new"},
      {"LRESULT WndProc(HWND, UINT, WPARAM, LPARAM)", "WndProc"},
      {"main()::<lambda()>", "main()::<lambda()>"},
      {"ns::A::f() const::<lambda(int, int)>", "ns::A::f() const::<lambda(int, int)>"},
      {"", ""},
  };
  for (const auto& [pretty, name] : cases) EXPECT_EQ(QualifiedFunctionName(pretty), name) << pretty;
  // A null pointer gives an empty name rather than a crash.
  EXPECT_EQ(QualifiedFunctionName(nullptr), "");
  // The compiler's own text: the return type goes, the (anonymous) namespace stays.
  const std::string live = QualifiedFunctionName(__PRETTY_FUNCTION__);
  EXPECT_TRUE(live.ends_with("::RunLogFormat_QualifiedFunctionName_Test::TestBody")) << live;
  EXPECT_EQ(live.find(' '), std::string::npos) << live;
}

TEST(RunLogFileName, FollowsTheProgramAndTheStartTime) {
  // Only the date and the seconds-resolution time reach the name as yyyyMMdd_HHmmss; the 999
  // milliseconds never appear.
  const LocalTimeStamp start{2020, 2, 17, 4, 43, 25, 999};
  struct Case {
    const wchar_t* temp;
    const wchar_t* program;
    const wchar_t* expected;
  };
  // A program name with several dots loses only its last extension, and an empty temporary folder
  // gives an empty path.
  const Case cases[] = {
      {L"C:\\Users\\jo\\AppData\\Local\\Temp\\", L"C:\\Program Files\\Orvo\\OrvoDownloader.exe",
       L"C:\\Users\\jo\\AppData\\Local\\Temp\\GameDownloadLog\\OrvoDownloader_20200217_044325.log"},
      {L"C:\\Temp\\", L"D:\\dl\\Orvo.Setup.v2.exe", L"C:\\Temp\\GameDownloadLog\\Orvo.Setup.v2_20200217_044325.log"},
      // A dot in a folder must not cut the path when the program file has no extension.
      {L"C:\\Users\\jo.doe\\Temp\\", L"C:\\bin\\Orvo", L"C:\\Users\\jo.doe\\Temp\\GameDownloadLog\\Orvo_20200217_044325.log"},
      {L"/tmp/", L"/opt/orvo/orvo_host_unittests", L"/tmp/GameDownloadLog/orvo_host_unittests_20200217_044325.log"},
      {L"", L"C:\\bin\\Orvo.exe", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogFilePathFor(c.temp, c.program, start), c.expected);
}

TEST(RunLogFileName, ThisRunsLogLiesInTheTemporaryFolder) {
  const std::wstring path = DefaultLogFilePath();
  const std::wstring temp = LogTempFolder();
  ASSERT_FALSE(temp.empty());
  // Built with the temporary folder's own trailing separator, so it holds for both "\" and "/".
  const std::wstring folder = temp + L"GameDownloadLog" + temp.back();
  ASSERT_EQ(path.compare(0, folder.size(), folder), 0);
  // The folder must already exist once DefaultLogFilePath has returned.
  EXPECT_TRUE(fs::is_directory(fs::path(folder)));
  const std::wstring name = path.substr(folder.size());
  // The name is the test binary's own name followed by a start stamp.
  EXPECT_TRUE(std::regex_match(name, std::wregex(LR"(orvo_(host_)?unittests_\d{8}_\d{6}\.log)")));
}

}  // namespace
