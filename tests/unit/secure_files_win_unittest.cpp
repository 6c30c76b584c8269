#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <string>

#include "pipeline/package_run_win.h"
#include "unit/util_test_support_win.h"
#include "util/file_ops.h"
#include "util/md5.h"
#include "util/md5_file_win.h"
#include "util/secure_files_win.h"

namespace {

using util_test::Exists;
using util_test::ReadWholeFile;
using util_test::ScratchFolder;
using util_test::WriteWholeFile;

// The error another program meets when it opens `path` with `access`, sharing everything.
DWORD OpenError(const std::wstring& path, DWORD access) {
  ScopedFileHandle file(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file ? ERROR_SUCCESS : ::GetLastError();
}

// A folder link at `link` pointing at `target`: a symbolic link where the system makes one, else a
// junction. False when neither can be made here.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  // Some systems answer success without making anything: only a link that reads back as one counts.
  if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLinkPath(link)) {
    return true;
  }
  ::RemoveDirectoryW(link.c_str());
  if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
  const std::wstring substitute = L"\\??\\" + target;
  std::string buffer(8 + 8 + (substitute.size() + 2) * sizeof(wchar_t) + 16, '\0');
  auto* data = reinterpret_cast<uint8_t*>(buffer.data());
  const auto put16 = [data](size_t at, size_t value) {
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  const size_t nameBytes = substitute.size() * sizeof(wchar_t);
  *reinterpret_cast<DWORD*>(data) = IO_REPARSE_TAG_MOUNT_POINT;
  put16(4, 8 + nameBytes + 2 * sizeof(wchar_t));
  put16(8, 0);
  put16(10, nameBytes);
  put16(12, nameBytes + sizeof(wchar_t));
  put16(14, 0);
  std::copy(substitute.begin(), substitute.end(), reinterpret_cast<wchar_t*>(data + 16));
  ScopedFileHandle folder(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  DWORD returned = 0;
  const bool made = folder && ::DeviceIoControl(folder.Get(), FSCTL_SET_REPARSE_POINT, data,
                                                static_cast<DWORD>(8 + 8 + nameBytes + 2 * sizeof(wchar_t)), nullptr,
                                                0, &returned, nullptr);
  folder.Reset();
  if (!made) ::RemoveDirectoryW(link.c_str());
  return made && IsLinkPath(link);
}

bool RunningUnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(SecureFilesTest, AHeldPackageCannotBeChangedReplacedRenamedOrDeleted) {
  ScratchFolder scratch(L"secure_hold");
  const std::wstring package = scratch / L"Package.exe";
  ASSERT_TRUE(WriteWholeFile(package, "the verified package"));
  ScopedFileHandle held = OpenFileToHold(package);
  ASSERT_TRUE(held);
  EXPECT_EQ(GetHandleHexMd5(held.Get(), package), GetDataHexMd5("the verified package", 20));

  EXPECT_EQ(OpenError(package, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(OpenError(package, DELETE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(::MoveFileExW(package.c_str(), (scratch / L"elsewhere.exe").c_str(), 0));
  EXPECT_FALSE(::DeleteFileW(package.c_str()));
  EXPECT_FALSE(::CopyFileW((scratch / L"Package.exe").c_str(), package.c_str(), FALSE));
  // Hashing again through the same handle reads from the start, not from where the last read ended.
  EXPECT_EQ(GetHandleHexMd5(held.Get(), package), GetDataHexMd5("the verified package", 20));
  EXPECT_TRUE(ProtectHeldFile(held.Get())) << ::GetLastError();
}

TEST(SecureFilesTest, APackageRunsFromAFreshFolderAndGoesBackToTheCache) {
  ScratchFolder scratch(L"secure_run");
  const std::wstring cache = scratch / L"Component";
  ASSERT_TRUE(CreateProtectedFolderIfMissing(cache + L"\\Mercato"));
  const std::wstring package = cache + L"\\Mercato\\MercatoSetup.exe";
  ASSERT_TRUE(WriteWholeFile(package, "package bytes"));
  ScopedFileHandle held = OpenFileToHold(package);
  ASSERT_TRUE(held);

  std::wstring folder;
  {
    PackageRun run;
    ASSERT_TRUE(run.Prepare(scratch.Path(), package, L"MercatoSetup.exe", &held)) << ::GetLastError();
    folder = run.Folder();
    EXPECT_EQ(folder.rfind(scratch / L"Run", 0), 0u) << folder;
    EXPECT_FALSE(Exists(package));
    EXPECT_EQ(ReadWholeFile(run.Package()), "package bytes");
    // Held all the way: through the move, and in the form the package's own process can share.
    EXPECT_EQ(OpenError(run.Package(), GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(run.HoldForStart());
    EXPECT_EQ(OpenError(run.Package(), GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ScopedFileHandle self(::CreateFileW(run.Package().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    EXPECT_TRUE(self) << "a package reading itself, sharing reading only: " << ::GetLastError();
    self.Reset();
    // The run folder itself cannot be renamed away or removed while it is in use.
    const std::wstring bare = folder.substr(0, folder.size() - 1);
    EXPECT_FALSE(::MoveFileExW(bare.c_str(), (scratch / L"moved").c_str(), 0));
    ASSERT_TRUE(WriteWholeFile(folder + L"unpacked.txt", "x"));
  }
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(ReadWholeFile(package), "package bytes");

  // A fresh folder never reuses a name: two at once are two folders.
  ScopedFileHandle first, second;
  const std::wstring a = CreateFreshRunFolder(scratch.Path(), &first);
  const std::wstring b = CreateFreshRunFolder(scratch.Path(), &second);
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
}

// Wine makes no links of its own; its test bed hands in a folder with links made on the Unix side
// (ORVO_LINK_FIXTURE: "target\system.dll", "Setup" and "tree\Setup" linking to "target").
TEST(SecureFilesTest, LinksAreNeverFollowedNorWrittenThrough) {
  ScratchFolder scratch(L"secure_links");
  wchar_t given[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"ORVO_LINK_FIXTURE", given, MAX_PATH);
  const std::wstring root = length > 0 && length < MAX_PATH ? std::wstring(given) : scratch.Path();
  const std::wstring target = root + L"\\target";
  const std::wstring setup = root + L"\\Setup";
  const std::wstring tree = root + L"\\tree";
  if (root == scratch.Path()) {
    ::CreateDirectoryW(target.c_str(), nullptr);
    ::CreateDirectoryW(tree.c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(target + L"\\system.dll", "precious"));
    if (!MakeFolderLink(setup, target) || !MakeFolderLink(tree + L"\\Setup", target)) {
      GTEST_SKIP() << "no folder link can be made here: " << ::GetLastError();
    }
  }

  EXPECT_TRUE(IsLinkPath(setup));
  EXPECT_FALSE(IsLinkPath(target));
  EXPECT_EQ(FindLinkBeforeWrite(setup + L"\\GameDownloadLog\\run.log"), setup);
  EXPECT_EQ(FindLinkBeforeWrite(target + L"\\run.log"), L"");

  // The link goes as a link, at the top and further down; what it points at is never listed, let alone
  // emptied. (Wine cannot remove a link to a folder: its RemoveDirectory acts on the target, which
  // refuses as it is not empty. The link then stays, reported, and the target is still untouched.)
  const bool linksRemovable = !RunningUnderWine();
  std::vector<std::wstring> failed;
  EXPECT_EQ(DeleteFolderTree(setup, &failed, false), linksRemovable);
  EXPECT_EQ(Exists(setup), !linksRemovable);
  EXPECT_EQ(DeleteFolderTree(tree + L"\\", &failed, false), linksRemovable);
  EXPECT_EQ(Exists(tree), !linksRemovable);
  EXPECT_EQ(failed.empty(), linksRemovable);
  EXPECT_EQ(ReadWholeFile(target + L"\\system.dll"), "precious");
}

TEST(SecureFilesTest, LoadedModuleIsComparedWithTheHeldFile) {
  // Copied onto a drive first: a module loaded through Wine's Unix namespace has no name to open again.
  ScratchFolder scratch(L"secure_module");
  const std::wstring dll = scratch / L"dr.dll";
  const std::wstring other = scratch / L"other.dll";
  ASSERT_TRUE(::CopyFileW(util_test::TestProgram(L"dr.dll").c_str(), dll.c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW(dll.c_str(), other.c_str(), FALSE));
  ScopedFileHandle held(::CreateFileW(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ScopedModule module(::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  ASSERT_TRUE(module);
  EXPECT_TRUE(IsModuleOfFile(module.Get(), held.Get()));
  // The same bytes in another file are another file.
  ScopedFileHandle elsewhere(::CreateFileW(other.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
  ASSERT_TRUE(elsewhere);
  EXPECT_FALSE(IsModuleOfFile(module.Get(), elsewhere.Get()));
  module.Reset();
}

TEST(SecureFilesTest, CacheFoldersMustBeOnALocalFixedDrive) {
  EXPECT_TRUE(IsLocalFixedFolder(L"C:\\"));
  EXPECT_FALSE(IsLocalFixedFolder(L"\\\\127.0.0.1\\share\\"));
  EXPECT_FALSE(IsLocalFixedFolder(L"\\\\?\\C:\\"));
}

}  // namespace
