/*
 * Checks the desktop shortcut helpers by pointing the current user's Desktop shell folder at a
 * scratch folder, creating links through the helpers and reading each .lnk file back through the
 * shell's link object. ShortcutTest saves the existing Desktop registry value in SetUp, redirects
 * it, and in TearDown writes it back or deletes it, so links never land on the real desktop.
 * ReadLink and Desktop are the two helpers the single test uses to compare each link's target,
 * arguments, description and icon with what was asked for.
 */
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "unit/util_test_support_win.h"
#include "util/shortcuts.h"

namespace {

// Fields read back from one link; iconIndex stays -1 unless a load succeeds and GetIconLocation
// fills it.
struct LinkContents {
  std::wstring path, arguments, description, icon;
  int iconIndex = -1;
};

// Creates an in-process shell link object, loads the file through its IPersistFile interface and
// copies four text fields into out, all through one shared 1024-character buffer; returns false
// when the query or the load fails.
bool ReadLink(const std::wstring& file, LinkContents* out) {
  IShellLinkW* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* persist = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
            SUCCEEDED(persist->Load(file.c_str(), STGM_READ));
  if (ok) {
    wchar_t text[1024];
    // SLGP_RAWPATH returns the path as stored, without expanding environment strings, so the test
    // compares exactly what was written.
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    out->path = text;
    link->GetArguments(text, 1024);
    out->arguments = text;
    link->GetDescription(text, 1024);
    out->description = text;
    link->GetIconLocation(text, 1024, &out->iconIndex);
    out->icon = text;
  }
  // persist stays null when QueryInterface failed; link is non-null here because CoCreateInstance
  // succeeded.
  if (persist) persist->Release();
  link->Release();
  return ok;
}

// SHGFP_TYPE_CURRENT makes the shell read the current setting rather than the default, so this
// follows the redirection made in SetUp.
std::wstring Desktop() {
  wchar_t folder[MAX_PATH];
  ::SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, folder);
  return folder;
}

// Key under HKEY_CURRENT_USER whose Desktop value the fixture overwrites for the test's duration.
constexpr const wchar_t* kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The test prefix links the desktop to the host user's home: the shortcuts are made on a scratch desktop
// instead, by pointing the user's shell folder there for the test's duration.
class ShortcutTest : public ::testing::Test {
 protected:
  // COM is started first for the shell calls; the old value, its type and its size are captured
  // before the redirect so TearDown can write back the same bytes.
  void SetUp() override {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                &shellFolders_, nullptr),
              ERROR_SUCCESS);
    // bytes goes in as the buffer capacity and comes back as the stored size; previousBytes_ only
    // counts when hadPrevious_ is true.
    DWORD bytes = sizeof(previous_);
    hadPrevious_ = ::RegQueryValueExW(shellFolders_, L"Desktop", nullptr, &previousType_,
                                      reinterpret_cast<BYTE*>(previous_), &bytes) == ERROR_SUCCESS;
    previousBytes_ = bytes;
    const std::wstring& path = desktop_.Path();
    ASSERT_EQ(::RegSetValueExW(shellFolders_, L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                               static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // Proves the shell sees the redirect before any link is made.
    ASSERT_EQ(Desktop(), path);
  }
  // With no earlier value the key is left as it was by deleting the one the test added.
  void TearDown() override {
    if (hadPrevious_) {
      ::RegSetValueExW(shellFolders_, L"Desktop", 0, previousType_, reinterpret_cast<const BYTE*>(previous_),
                       previousBytes_);
    } else {
      ::RegDeleteValueW(shellFolders_, L"Desktop");
    }
    ::RegCloseKey(shellFolders_);
    ::CoUninitialize();
  }

  util_test::ScratchFolder desktop_{L"desktop"};
  HKEY shellFolders_ = nullptr;
  bool hadPrevious_ = false;
  DWORD previousType_ = 0;
  DWORD previousBytes_ = 0;
  wchar_t previous_[MAX_PATH] = {};
};

// One test for all shortcuts: the desktop folder setting it redirects is shared by the whole prefix.
TEST_F(ShortcutTest, LinksAreMadeAndReplacedOnTheDesktop) {
  // Both calls use one display name, so the second replaces the first: one file, holding the
  // second call's package, arguments and icon.
  const std::wstring file = Desktop() + L"\\Orvo Test Game.lnk";
  ASSERT_EQ(CreateGameDesktopLink(L"C:\\Market", L"com.first", L"Orvo Test Game", L"-old", L"C:\\icons\\a.ico"), 0);
  ASSERT_EQ(CreateGameDesktopLink(L"C:\\Market", L"com.second", L"Orvo Test Game", L"-new 1", L"C:\\icons\\b.ico"),
            0);
  LinkContents link;
  ASSERT_TRUE(ReadLink(file, &link));
  EXPECT_EQ(link.path, L"C:\\Market\\Mercato.exe");
  // The stored argument string starts with a space and wraps the caller's arguments between the
  // package switch and a trailing source tag.
  EXPECT_EQ(link.arguments, L" -startpkg com.second -new 1 -from DesktopLink");
  EXPECT_EQ(link.description, L"Orvo Test Game");
  EXPECT_EQ(link.icon, L"C:\\icons\\b.ico");
  EXPECT_EQ(link.iconIndex, 0);

  // The flag selects which of two brand names names both the file and the description; false
  // selects the name holding non-ASCII characters.
  for (bool international : {true, false}) {
    const std::wstring name = international ? L"Riverlet" : L"Sollum\u52a9\u624b";
    ASSERT_EQ(CreateBrandDesktopLink(L"C:\\Brand\\brand.exe", international), 0);
    LinkContents brand;
    ASSERT_TRUE(ReadLink(Desktop() + L"\\" + name + L".lnk", &brand)) << international;
    EXPECT_EQ(brand.path, L"C:\\Brand\\brand.exe");
    EXPECT_EQ(brand.description, name);
    EXPECT_EQ(brand.arguments, L"");
  }

  // Names a file cannot hold: the shortcut shows them as given and is stored under a safe file name,
  // always in the desktop folder itself.
  const std::wstring parent = Desktop().substr(0, Desktop().rfind(L'\\'));
  // Display name to expected file stem: ":" "/" and "\\" become "_", the device name CON gets a
  // leading "_", and a name of only dots falls back to the package id.
  const struct {
    const wchar_t* name;
    const wchar_t* file;
  } odd[] = {{L"Tale: Realm/Two", L"Tale_ Realm_Two"}, {L"..\\..\\Outside", L".._.._Outside"}, {L"CON", L"_CON"},
             {L"...", L"com.odd"}};
  for (const auto& c : odd) {
    ASSERT_EQ(CreateGameDesktopLink(L"C:\\Market", L"com.odd", c.name, L"", nullptr), 0) << c.name;
    LinkContents made;
    ASSERT_TRUE(ReadLink(Desktop() + L"\\" + c.file + L".lnk", &made)) << c.name;
    EXPECT_EQ(made.description, c.name);
  }
  // A name with ".." never escapes the desktop: no link appears in its parent, and a relative file
  // name reaching upward makes CreateDesktopShortcut return a negative result.
  EXPECT_EQ(::GetFileAttributesW((parent + L"\\Outside.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_LT(CreateDesktopShortcut(L"C:\\x.exe", L"..\\Outside.lnk", nullptr, L"x", nullptr), 0);
  EXPECT_EQ(::GetFileAttributesW((parent + L"\\Outside.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
