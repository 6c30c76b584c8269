// The report component on disk: which copies are kept, and how the loader holds the one it loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "report/init_data_report_win.h"
#include "report/report_component_loader_win.h"
#include "unit/util_test_support_win.h"
#include "util/file_version.h"
#include "util/md5.h"
#include "util/md5_file_win.h"

namespace KxReportMgr {
namespace {

using util_test::ReadWholeFile;
using util_test::ScratchFolder;
using util_test::TestProgram;
using util_test::WriteWholeFile;

// The component as built, with its file version lowered by one in the last part.
std::string WithOlderVersion(std::string bytes) {
  // The first occurrence of this four-byte marker anchors the edit; the byte 12 positions after
  // its start is the one lowered.
  const std::string signature("\xBD\x04\xEF\xFE", 4);
  const size_t at = bytes.find(signature);
  // An image without the marker, or with fewer than 16 bytes from its start, gives an empty
  // string, which the caller's ASSERT reports before any write out of range.
  if (at == std::string::npos || at + 16 > bytes.size()) return std::string();
  bytes[at + 12] = static_cast<char>(static_cast<unsigned char>(bytes[at + 12]) - 1);  // low word of the LS part
  return bytes;
}

TEST(ReportComponentWinTest, BuildAcceptsExactlyTheComponentItEmbeds) {
  const std::string built = ReadWholeFile(TestProgram(L"dr.dll"));
  ASSERT_FALSE(built.empty());
  // The digest compiled into the build has to be the hex MD5 of the dr.dll built alongside it.
  EXPECT_EQ(std::wstring(EmbeddedComponentDigest()), GetDataHexMd5(built.data(), built.size()));
  // Without this, NeedsComponentWrite would ask to rewrite even an exact copy, as the
  // older_version case shows it does for a lower version.
  EXPECT_TRUE(IsFileVersionAtLeast(TestProgram(L"dr.dll"), kComponentMinimumVersion));
}

TEST(ReportComponentWinTest, OnlyAGoodCopyIsLeftUntouched) {
  ScratchFolder folder(L"report_component");
  const std::string built = ReadWholeFile(TestProgram(L"dr.dll"));
  std::string flipped = built;
  flipped.back() ^= 0x01;
  // flipped differs only in its last byte, so only the digest changes; older differs in a version
  // byte, so both the digest and the version check fail.
  const std::string older = WithOlderVersion(built);
  ASSERT_FALSE(older.empty());
  // Each case is one way a copy can differ from the embedded component; only the exact bytes avoid
  // a rewrite.
  const struct {
    const wchar_t* name;
    std::string bytes;
    bool write;
  } cases[] = {
      {L"same", built, false},
      {L"one_byte_changed", flipped, true},
      {L"older_version", older, true},
      {L"right_version_other_module", ReadWholeFile(TestProgram(L"versioned_module.exe")), true},
      {L"empty", std::string(), true},
  };
  const std::wstring accepted = EmbeddedComponentDigest();
  for (const auto& c : cases) {
    const std::wstring path = folder / (std::wstring(c.name) + L".dll");
    ASSERT_TRUE(WriteWholeFile(path, c.bytes));
    EXPECT_EQ(NeedsComponentWrite(path, accepted), c.write) << WideToUtf8(c.name);
  }
  // A path with no file behind it needs writing as well.
  EXPECT_TRUE(NeedsComponentWrite(folder / L"missing.dll", accepted));
  // The digest is compared without regard to letter case.
  std::wstring upper = accepted;
  for (wchar_t& ch : upper) ch = static_cast<wchar_t>(::towupper(ch));
  EXPECT_FALSE(NeedsComponentWrite(folder / L"same.dll", upper));
}

TEST(ReportComponentWinTest, LoadedComponentCannotBeReplacedUntilUnloaded) {
  ScratchFolder folder(L"report_component_held");
  const std::wstring path = folder / L"dr.dll";
  ASSERT_TRUE(::CopyFileW(TestProgram(L"dr.dll").c_str(), path.c_str(), FALSE));

  HeldFileComponentLoader loader(EmbeddedComponentDigest());
  ComponentExports exports;
  ASSERT_TRUE(loader.Load(path, &exports));
  EXPECT_TRUE(exports.init && exports.createClient && exports.releaseClient && exports.getGuid && exports.unInit);
  // GetModuleHandleW with the full path finds the module only while it is mapped into this
  // process.
  EXPECT_NE(::GetModuleHandleW(path.c_str()), nullptr);

  // Even with every share flag, asking for write access fails, so the refusal comes from how the
  // loader holds the file, not from this open. Deleting and renaming fail in the same way.
  HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);
  EXPECT_FALSE(::DeleteFileW(path.c_str()));
  EXPECT_FALSE(::MoveFileW(path.c_str(), (folder / L"moved.dll").c_str()));
  // Readers are still welcome (the digest check of a second start, for one).
  EXPECT_FALSE(GetFileHexMd5(path).empty());

  ComponentExports again;
  // A second Load of the same path succeeds and returns the same init address as the first.
  EXPECT_TRUE(loader.Load(path, &again));
  EXPECT_EQ(again.init, exports.init);

  // After Unload the module is gone from the process and the file can be deleted, so the hold on
  // the file ended too.
  loader.Unload();
  EXPECT_EQ(::GetModuleHandleW(path.c_str()), nullptr);
  EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

TEST(ReportComponentWinTest, CopyWithAnotherDigestIsNeverLoaded) {
  ScratchFolder folder(L"report_component_foreign");
  const std::wstring path = folder / L"dr.dll";
  std::string bytes = ReadWholeFile(TestProgram(L"dr.dll"));
  bytes.back() ^= 0x01;  // one bit away from the component this build carries
  ASSERT_TRUE(WriteWholeFile(path, bytes));

  HeldFileComponentLoader loader(EmbeddedComponentDigest());
  ComponentExports exports;
  // The digest mismatch stops the load before the module is mapped, as the GetModuleHandleW check
  // shows.
  EXPECT_FALSE(loader.Load(path, &exports));
  EXPECT_EQ(::GetModuleHandleW(path.c_str()), nullptr);
  EXPECT_FALSE(loader.Load(folder / L"missing.dll", &exports));
  // Nothing is kept open after a refusal.
  EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

}  // namespace
}  // namespace KxReportMgr
