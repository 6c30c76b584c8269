/*
 * Exercises Windows file helpers on real folders under a ScratchFolder. DeleteFolderTree is run on
 * whole, missing, busy and delay-scheduled trees. ExtractCustomResource writes a resource from a
 * module loaded as data, and GetFileVersion and IsFileVersionAtLeast read the version of the test
 * programs. MakeTree builds the same four-folder, three-file tree for each deletion case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "unit/util_test_support_win.h"
#include "util/file_ops.h"
#include "util/file_version.h"
#include "util/scoped_handle_win.h"

namespace {

using util_test::Exists;
using util_test::ScratchFolder;
using util_test::WriteWholeFile;

// Return values are ignored here; a step that failed shows up as an unexpected result from the
// code under test.
void MakeTree(const std::wstring& root) {
  ::CreateDirectoryW(root.c_str(), nullptr);
  ::CreateDirectoryW((root + L"\\sub").c_str(), nullptr);
  ::CreateDirectoryW((root + L"\\sub\\deeper").c_str(), nullptr);
  ::CreateDirectoryW((root + L"\\empty").c_str(), nullptr);
  WriteWholeFile(root + L"\\a.txt", "a");
  WriteWholeFile(root + L"\\sub\\b.bin", "b");
  WriteWholeFile(root + L"\\sub\\deeper\\c", "c");
}

TEST(DeleteFolderTreeTest, RemovesAWholeTree) {
  ScratchFolder scratch(L"delete_tree");
  // The tree is rebuilt on each pass, because the first pass deletes it.
  for (const wchar_t* suffix : {L"", L"\\"}) {  // with or without the trailing backslash
    const std::wstring root = scratch / L"tree";
    MakeTree(root);
    std::vector<std::wstring> failed;
    EXPECT_TRUE(DeleteFolderTree(root + suffix, &failed, false));
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(Exists(root));
  }
}

TEST(DeleteFolderTreeTest, MissingOrEmptyFolderNameRemovesNothing) {
  ScratchFolder scratch(L"delete_missing");
  std::vector<std::wstring> failed;
  // A missing folder gives false without adding to failed. The empty name must not be taken as
  // some current folder, which the scratch folder's survival confirms.
  EXPECT_FALSE(DeleteFolderTree(scratch / L"absent", &failed, false));
  EXPECT_FALSE(DeleteFolderTree(L"", &failed, false));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(Exists(scratch.Path()));
}

TEST(DeleteFolderTreeTest, FileInUseIsReportedAndTheRestRemoved) {
  ScratchFolder scratch(L"delete_busy");
  const std::wstring root = scratch / L"tree";
  MakeTree(root);
  const std::wstring busy = root + L"\\sub\\b.bin";
  {
    // Share mode 0 opens the file exclusively, so deleting it fails while held is in scope. The
    // rest of the tree, including the sibling deeper folder, is still removed.
    ScopedFileHandle held(::CreateFileW(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    std::vector<std::wstring> failed;
    EXPECT_FALSE(DeleteFolderTree(root, &failed, false));
    EXPECT_NE(std::find(failed.begin(), failed.end(), busy), failed.end());
    EXPECT_TRUE(Exists(busy));
    EXPECT_FALSE(Exists(root + L"\\a.txt"));
    EXPECT_FALSE(Exists(root + L"\\sub\\deeper"));
  }
  // Once the handle is closed at the end of the block, a second call with no failure list removes
  // what remained.
  EXPECT_TRUE(DeleteFolderTree(root, nullptr, false));
}

TEST(DeleteFolderTreeTest, DelayedRemovalSchedulesEverything) {
  ScratchFolder scratch(L"delete_delayed");
  const std::wstring root = scratch / L"tree";
  MakeTree(root);
  std::vector<std::wstring> failed;
  // With the last argument true, entries are scheduled for removal at restart instead of being
  // deleted, so the call succeeds while the files stay.
  EXPECT_TRUE(DeleteFolderTree(root, &failed, true));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(Exists(root + L"\\sub\\deeper\\c"));  // still there until the restart
}

TEST(ExtractCustomResourceTest, WritesTheEmbeddedBytes) {
  ScratchFolder scratch(L"extract");
  // Loading as a data file maps the resources without running the program's code.
  ScopedModule module(::LoadLibraryExW(util_test::TestProgram(L"versioned_module.exe").c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module);
  const std::wstring out = scratch / L"payload.txt";
  // The longer old content checks that the output is truncated, not overwritten in place.
  WriteWholeFile(out, "an older, longer text that must be replaced entirely");
  EXPECT_TRUE(ExtractCustomResource(module.Get(), 101, out));
  EXPECT_EQ(util_test::ReadWholeFile(out), "embedded payload\r\n");

  // The module has no resource 102, so no file may be created for it.
  EXPECT_FALSE(ExtractCustomResource(module.Get(), 102, scratch / L"absent.txt"));
  EXPECT_FALSE(Exists(scratch / L"absent.txt"));
  EXPECT_FALSE(ExtractCustomResource(nullptr, 101, scratch / L"x.txt"));
  EXPECT_FALSE(ExtractCustomResource(module.Get(), 101, L""));
}

TEST(FileVersionTest, ReadsTheFixedVersion) {
  const std::wstring versioned = util_test::TestProgram(L"versioned_module.exe");
  // The four 16-bit parts are packed from high to low, so a version becomes one 64-bit number that
  // compares in version order.
  EXPECT_EQ(GetFileVersion(versioned), (6ull << 48) | (4ull << 32) | (1782ull << 16) | 202);
  EXPECT_TRUE(IsFileVersionAtLeast(versioned, L"6.4.1782.202"));
  EXPECT_TRUE(IsFileVersionAtLeast(versioned, L"6.3.65535.65535"));
  EXPECT_FALSE(IsFileVersionAtLeast(versioned, L"6.4.1782.203"));
  // A text of fewer than four parts does not parse, and a bound that cannot be parsed makes the
  // check false.
  EXPECT_FALSE(IsFileVersionAtLeast(versioned, L"6.4"));  // not a version: never "at least"

  const std::wstring plain = util_test::TestProgram(L"exit_code_probe.exe");
  EXPECT_EQ(GetFileVersion(plain), 0u);
  EXPECT_TRUE(IsFileVersionAtLeast(plain, L"0.0.0.0"));
  EXPECT_EQ(GetFileVersion(L"C:\\no\\such\\file.dll"), 0u);
}

}  // namespace
