/*
 * Checks HasDamagedComponentKey against component subkeys written under kProductKeyPath in
 * HKEY_LOCAL_MACHINE. SetUp clears that key and makes a scratch folder holding one empty file, so
 * a case can point InstallPath at a folder or at a file. Each case then rebuilds the key and
 * compares the verdict. Only an InstallPath that names something other than an existing folder is
 * expected to count as damage.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/stale_install_win.h"
#include "util/reg_key.h"

namespace {

// Works on the test prefix's own product key, which the Wine tests reset anyway.
class StaleInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKeyPath);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns the folder with a trailing backslash, so the name is appended directly.
    folder_ = std::wstring(temp) + L"orvo_stale_probe";
    file_ = folder_ + L"\\file.bin";
    ::CreateDirectoryW(folder_.c_str(), nullptr);
    // The file is created empty and closed at once; what matters is that it exists and is not a
    // folder.
    HANDLE f = ::CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::CloseHandle(f);
  }
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKeyPath);
    ::DeleteFileW(file_.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }
  // A component subkey; a null path leaves "InstallPath" out.
  static void AddComponent(const wchar_t* name, const wchar_t* installPath) {
    const std::wstring path = std::wstring(kProductKeyPath) + L"\\" + name;
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    // The value size counts the terminating NUL, which REG_SZ data is stored with.
    if (installPath != nullptr) {
      ::RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath),
                       static_cast<DWORD>((wcslen(installPath) + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
  }
  std::wstring folder_;
  std::wstring file_;
};

TEST_F(StaleInstallTest, OnlyAFolderThatIsGoneCounts) {
  EXPECT_FALSE(HasDamagedComponentKey()) << "no product key";

  struct Case {
    const char* name;
    std::vector<std::pair<const wchar_t*, std::wstring>> components;  // "-" stands for no InstallPath
    bool damaged;
  } cases[] = {
      {"no InstallPath", {{L"7", L"-"}}, false},
      {"empty InstallPath", {{L"7", L""}}, false},
      {"existing folder", {{L"7", folder_}}, false},
      {"a file instead of a folder", {{L"7", file_}}, true},
      {"missing folder", {{L"1", folder_}, {L"7", folder_ + L"\\gone"}}, true},
  };
  // Each case starts from an empty product key, so components left by the previous case cannot
  // affect it.
  for (const Case& c : cases) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProductKeyPath);
    // In "missing folder" a healthy component comes before the broken one, and damage must still
    // be reported.
    for (const auto& [name, path] : c.components) AddComponent(name, path == L"-" ? nullptr : path.c_str());
    EXPECT_EQ(HasDamagedComponentKey(), c.damaged) << c.name;
  }
}

}  // namespace
