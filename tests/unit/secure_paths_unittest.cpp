#include "util/secure_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// One ACE of an SDDL DACL: type, flags, rights, trustee.
struct Ace {
  std::wstring type, flags, rights, trustee;
};

std::vector<Ace> DaclAces(const std::wstring& sddl, std::wstring* daclFlags) {
  const std::wregex dacl(LR"(^D:([A-Z]*)((\([^)]*\))+)$)");
  std::wsmatch match;
  if (!std::regex_match(sddl, match, dacl)) return {};
  *daclFlags = match[1];
  std::vector<Ace> aces;
  const std::wregex ace(LR"(\(([^;]*);([^;]*);([^;]*);([^;]*);([^;]*);([^;)]*)\))");
  const std::wstring list = match[2];
  for (std::wsregex_iterator it(list.begin(), list.end(), ace), end; it != end; ++it) {
    EXPECT_TRUE((*it)[4].str().empty() && (*it)[5].str().empty());  // no object GUIDs
    aces.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[6]});
  }
  return aces;
}

}  // namespace

// What the folders an administrator runs programs from grant: nothing inherited from a drive root that
// lets every account modify, and no account but SYSTEM and the Administrators able to write, delete or
// change the DACL or owner.
TEST(SecurePathsTest, ProtectedDaclGrantsWritingToAdministratorsOnly) {
  std::wstring daclFlags;
  const std::vector<Ace> aces = DaclAces(kProtectedFolderSddl, &daclFlags);
  EXPECT_EQ(daclFlags, L"P");  // protected: the parent's ACEs do not flow in
  std::set<std::wstring> trustees;
  for (const Ace& ace : aces) {
    trustees.insert(ace.trustee);
    EXPECT_EQ(ace.type, L"A") << ace.trustee;
    EXPECT_EQ(ace.flags, L"OICI") << ace.trustee;  // files and folders made inside inherit it
    if (ace.trustee == L"SY" || ace.trustee == L"BA") {
      EXPECT_EQ(ace.rights, L"FA") << ace.trustee;
    } else {
      EXPECT_EQ(ace.trustee, L"BU");
      const uint32_t mask = static_cast<uint32_t>(std::stoul(ace.rights, nullptr, 16));
      // FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_WRITE_EA, FILE_DELETE_CHILD, FILE_WRITE_ATTRIBUTES,
      // DELETE, WRITE_DAC, WRITE_OWNER, GENERIC_ALL, GENERIC_WRITE.
      EXPECT_EQ(mask & (0x2u | 0x4u | 0x10u | 0x40u | 0x100u | 0x10000u | 0x40000u | 0x80000u | 0x10000000u |
                        0x40000000u),
                0u);
      EXPECT_EQ(mask & 0x1u, 0x1u);   // list / read
      EXPECT_EQ(mask & 0x20u, 0x20u);  // traverse / execute
    }
  }
  EXPECT_EQ(aces.size(), 3u);
  EXPECT_EQ(trustees, (std::set<std::wstring>{L"SY", L"BA", L"BU"}));
}

TEST(SecurePathsTest, OnlyDriveLetterFoldersAreAcceptedAsCacheFolders) {
  for (const wchar_t* good : {L"C:\\Temp\\", L"d:/downloads", L"Z:\\"}) {
    EXPECT_TRUE(IsDriveLetterFolderText(good)) << good;
  }
  for (const wchar_t* bad : {L"", L"C:", L"C:Temp", L"\\\\server\\share\\dl\\", L"//server/share", L"\\\\?\\C:\\dl\\",
                             L"\\\\.\\C:\\dl\\", L"\\??\\C:\\dl\\", L"\\Temp\\", L"Temp\\x", L"1:\\x", L"\\\\?\\UNC\\s\\x"}) {
    EXPECT_FALSE(IsDriveLetterFolderText(bad)) << bad;
  }
}

// Which link on the way to a file stops a write into the user's folders; the profile root is where the
// checking starts, and a file outside it is checked from its drive root.
TEST(SecurePathsTest, AWriteIsSkippedWhenALinkLiesOnTheWay) {
  const std::wstring profile = L"C:\\Users\\ann";
  const std::wstring log = L"C:\\Users\\ann\\AppData\\Local\\Temp\\GameDownloadLog\\run.log";
  EXPECT_EQ(PathsFromRootDown(profile, log),
            (std::vector<std::wstring>{L"C:\\Users\\ann", L"C:\\Users\\ann\\AppData", L"C:\\Users\\ann\\AppData\\Local",
                                       L"C:\\Users\\ann\\AppData\\Local\\Temp",
                                       L"C:\\Users\\ann\\AppData\\Local\\Temp\\GameDownloadLog", log}));
  // Letter case, "/" and trailing separators do not matter; a sibling sharing the prefix is not inside.
  EXPECT_EQ(PathsFromRootDown(L"c:/users/ANN/", L"C:\\Users\\ann\\x.db").front(), L"c:\\users\\ANN");
  EXPECT_EQ(PathsFromRootDown(profile, L"C:\\Users\\anna\\x.db"),
            (std::vector<std::wstring>{L"C:\\", L"C:\\Users", L"C:\\Users\\anna", L"C:\\Users\\anna\\x.db"}));
  EXPECT_EQ(PathsFromRootDown(L"", L"D:\\Temp\\x.log"), (std::vector<std::wstring>{L"D:\\", L"D:\\Temp", L"D:\\Temp\\x.log"}));

  struct Case {
    const char* name;
    std::set<std::wstring> links;
    std::wstring file;
    std::wstring expected;  // the link named in the Error line; empty: the write goes ahead
  };
  const std::wstring appData = L"C:\\Users\\ann\\AppData\\Local";
  const Case cases[] = {
      {"no link", {}, log, L""},
      {"log folder is a junction", {L"C:\\Users\\ann\\AppData\\Local\\Temp\\GameDownloadLog"}, log,
       L"C:\\Users\\ann\\AppData\\Local\\Temp\\GameDownloadLog"},
      {"the file itself is a symbolic link", {log}, log, log},
      {"the profile root itself", {profile}, log, profile},
      {"first of two links", {appData, L"C:\\Users\\ann\\AppData\\Local\\Temp"}, log, appData},
      {"a link above the profile root is the system's", {L"C:\\Users"}, log, L""},
      {"a link beside the path", {L"C:\\Users\\ann\\Desktop"}, log, L""},
      {"outside the profile: checked from the drive root", {L"D:\\Temp"}, L"D:\\Temp\\dumps\\1.dmp", L"D:\\Temp"},
  };
  for (const Case& c : cases) {
    const auto isLink = [&c](const std::wstring& path) { return c.links.count(path) != 0; };
    EXPECT_EQ(FirstLinkOnPath(PathsFromRootDown(profile, c.file), isLink), c.expected) << c.name;
  }
}

TEST(SecurePathsTest, RunFolderNamesFollowTheRandomNumber) {
  EXPECT_EQ(RunFolderName(0), L"Run00000000");
  EXPECT_EQ(RunFolderName(0xDEADBEEF), L"RunDEADBEEF");
  EXPECT_NE(RunFolderName(1), RunFolderName(2));
}
