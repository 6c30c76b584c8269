/*
 * Exercises the RegKey wrapper against the live registry under the current user. It covers typed
 * reads that refuse values of the wrong type or without a terminating NUL, string and DWORD
 * writes, create-or-open with its disposition, moves, and recursive subkey deletion. A fixture
 * gives each test its own key, named after the test and cleared before and after it. The last test
 * works under the local machine hive, so it needs write access there; it checks
 * RepairVolatileProductKey against a volatile vendor key and a volatile product key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/reg_key.h"

namespace {

// Each test works below a key of its own, so that tests run side by side do not meet.
class RegKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each char of the test name is widened on its own, which keeps ASCII names unchanged.
    name_ = std::wstring(name, name + strlen(name));
    path_ = L"Software\\OrvoTest\\" + name_;
    // Cleaning before Create keeps a key left behind by an aborted earlier run from carrying old
    // values into this test.
    Clean();
    ASSERT_EQ(key_.Create(HKEY_CURRENT_USER, path_.c_str()), ERROR_SUCCESS);
  }
  void TearDown() override {
    key_.Close();
    Clean();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\OrvoTest");  // only once the last test left it empty
  }
  // Deletes only this test's key below the shared parent; if the parent cannot be opened, there is
  // nothing to remove.
  void Clean() {
    RegKey parent;
    if (parent.Open(HKEY_CURRENT_USER, L"Software\\OrvoTest", KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
      parent.DeleteSubKeyTree(name_.c_str());
    }
  }
  std::wstring Path(const wchar_t* below) const { return path_ + L"\\" + below; }
  // Writes through the raw API rather than RegKey, so a test can store types and byte counts that
  // SetString would never produce; bytes counts bytes, not characters.
  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    ASSERT_EQ(::RegSetValueExW(key_.Handle(), name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
  }
  static bool KeyExists(const wchar_t* path) {
    RegKey probe;
    return probe.Open(HKEY_CURRENT_USER, path, KEY_READ) == ERROR_SUCCESS;
  }

  std::wstring name_, path_;
  RegKey key_;
};

TEST_F(RegKeyTest, QueryStringAcceptsOnlyTerminatedStrings) {
  const DWORD number = 5;
  // Counts are in two-byte wchar_t units: 12 is hello plus its NUL, 18 is the 8 characters of
  // %TEMP%\x plus the NUL, and 0 stores an empty value.
  SetRaw(L"sz", REG_SZ, L"hello", 12);
  SetRaw(L"expand", REG_EXPAND_SZ, L"%TEMP%\\x", 18);
  SetRaw(L"empty", REG_SZ, L"", 0);
  SetRaw(L"dword", REG_DWORD, &number, sizeof(number));
  SetRaw(L"binary", REG_BINARY, L"abc", 8);
  // The system quietly counts a NUL that directly follows the given bytes: these are followed by 'X'.
  SetRaw(L"odd", REG_SZ, L"abcX", 7);
  // Eight bytes are exactly the four characters abcd with no NUL stored. The odd case above stores
  // 7 bytes, half a character past abc.
  SetRaw(L"unterminated", REG_SZ, L"abcdX", 8);

  struct Case {
    const wchar_t* name;
    LONG result;
    const wchar_t* text;
  } const cases[] = {
      {L"sz", ERROR_SUCCESS, L"hello"},
      {L"expand", ERROR_SUCCESS, L"%TEMP%\\x"},  // read as stored, not expanded
      {L"empty", ERROR_SUCCESS, L""},
      {L"dword", ERROR_INVALID_DATA, nullptr},
      {L"binary", ERROR_INVALID_DATA, nullptr},
      {L"odd", ERROR_INVALID_DATA, nullptr},
      {L"unterminated", ERROR_INVALID_DATA, nullptr},
      {L"absent", ERROR_FILE_NOT_FOUND, nullptr},
  };
  // Filling the buffer with '#' first shows that a successful read wrote its own NUL rather than
  // finding one already there.
  for (const Case& c : cases) {
    wchar_t buffer[64];
    wmemset(buffer, L'#', 64);
    DWORD capacity = 64;
    EXPECT_EQ(key_.QueryString(c.name, buffer, &capacity), c.result) << c.name;
    if (c.text) {
      EXPECT_STREQ(buffer, c.text) << c.name;
      // On success the capacity is rewritten to the characters used, including the NUL: 6 for
      // hello, 1 for the empty value.
      EXPECT_EQ(capacity, wcslen(c.text) + 1) << c.name;
    }
  }
}

TEST_F(RegKeyTest, SetStringWritesTerminatedTextAndRefusesNone) {
  ASSERT_EQ(key_.SetString(L"Path", L"C:\\Games"), ERROR_SUCCESS);
  DWORD type = 0, bytes = 0;
  ASSERT_EQ(::RegQueryValueExW(key_.Handle(), L"Path", nullptr, &type, nullptr, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Nine characters: the 8 of C:\Games plus the NUL.
  EXPECT_EQ(bytes, 9 * sizeof(wchar_t));

  wchar_t small[4];
  DWORD capacity = 4;
  // A 4-character buffer cannot hold those 9 characters, so the read reports ERROR_MORE_DATA.
  EXPECT_EQ(key_.QueryString(L"Path", small, &capacity), ERROR_MORE_DATA);

  EXPECT_EQ(key_.SetString(L"None", nullptr), ERROR_INVALID_DATA);
  EXPECT_EQ(::RegQueryValueExW(key_.Handle(), L"None", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, DwordValuesReadBackAndOtherTypesAreRefused) {
  ASSERT_EQ(key_.SetDword(L"SupplyId", 0xFFFFFFFEu), ERROR_SUCCESS);
  DWORD value = 0;
  EXPECT_EQ(key_.QueryDword(L"SupplyId", &value), ERROR_SUCCESS);
  EXPECT_EQ(value, 0xFFFFFFFEu);

  // A text, a short binary and a QWORD are not DWORDs; the caller's value stays as it was.
  ASSERT_EQ(key_.SetString(L"Text", L"7"), ERROR_SUCCESS);
  const BYTE two[2] = {1, 2};
  // A REG_DWORD of only 2 bytes has the right type but the wrong size, so QueryDword has to check
  // the length as well.
  ASSERT_EQ(::RegSetValueExW(key_.Handle(), L"Short", 0, REG_DWORD, two, sizeof(two)), ERROR_SUCCESS);
  const ULONGLONG wide = 5;
  ASSERT_EQ(::RegSetValueExW(key_.Handle(), L"Wide", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof(wide)),
            ERROR_SUCCESS);
  for (const wchar_t* name : {L"Text", L"Short", L"Wide"}) {
    // Resetting to 42 on each round would reveal a failed read that still wrote into value.
    value = 42;
    EXPECT_NE(key_.QueryDword(name, &value), ERROR_SUCCESS) << name;
    EXPECT_EQ(value, 42u) << name;
  }
  EXPECT_EQ(key_.QueryDword(L"Missing", &value), ERROR_FILE_NOT_FOUND);
  // A default-constructed RegKey holds no key, and writing through it gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegKey().SetDword(L"x", 1), ERROR_INVALID_HANDLE);
}

TEST_F(RegKeyTest, CreateReportsDispositionAndFailedOpenKeepsTheKey) {
  RegKey child;
  DWORD disposition = 0;
  ASSERT_EQ(child.Create(HKEY_CURRENT_USER, Path(L"Child").c_str(), &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // A second Create of the same path opens the existing key and says so through the disposition.
  ASSERT_EQ(child.Create(HKEY_CURRENT_USER, Path(L"Child").c_str(), &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  const HKEY held = child.Handle();
  // A failed Open leaves the key already held in place and still writable, instead of closing it
  // first.
  EXPECT_EQ(child.Open(HKEY_CURRENT_USER, Path(L"Absent").c_str(), KEY_READ), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(child.Handle(), held);
  EXPECT_EQ(child.SetString(L"still", L"usable"), ERROR_SUCCESS);

  RegKey moved(std::move(child));
  EXPECT_FALSE(child.Valid());
  EXPECT_EQ(moved.Handle(), held);
}

TEST_F(RegKeyTest, DeleteSubKeyTreeRemovesEverythingBelow) {
  // Two levels of nesting under Tree, plus a sibling Keep that has to survive the deletion.
  for (const wchar_t* below : {L"Tree\\a\\a1", L"Tree\\a\\a2\\deep", L"Tree\\b", L"Keep"}) {
    RegKey k;
    ASSERT_EQ(k.Create(HKEY_CURRENT_USER, Path(below).c_str()), ERROR_SUCCESS);
    ASSERT_EQ(k.SetString(L"v", L"x"), ERROR_SUCCESS);
  }
  EXPECT_EQ(key_.DeleteSubKeyTree(L"Tree"), ERROR_SUCCESS);
  EXPECT_FALSE(KeyExists(Path(L"Tree").c_str()));
  EXPECT_TRUE(KeyExists(Path(L"Keep").c_str()));

  // Deleting a tree that is already gone reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(key_.DeleteSubKeyTree(L"Tree"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key_.DeleteSubKeyTree(L""), ERROR_INVALID_PARAMETER);  // never the held key itself
  EXPECT_TRUE(KeyExists(path_.c_str()));
}

// Removes the vendor key and everything below it from the local machine hive, when Software can be
// opened for writing, so each stage starts with no vendor key.
void DeleteVendorKey() {
  RegKey software;
  if (software.Open(HKEY_LOCAL_MACHINE, L"Software", KEY_READ | KEY_WRITE) == ERROR_SUCCESS) {
    software.DeleteSubKeyTree(L"Corvane");
  }
}

// The registry refuses ordinary subkeys below a volatile key with ERROR_CHILD_MUST_BE_VOLATILE,
// which is the state the repair has to undo.
void CreateVolatileKey(const wchar_t* path) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_READ | KEY_WRITE,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

// A product key that cannot hold ordinary subkeys because it or its parent was made volatile. One test
// for both cases: they share the product's key.
TEST(RepairVolatileProductKeyTest, RemovesTheVolatileKey) {
  constexpr const wchar_t* kComponentKey = L"Software\\Corvane\\Kelvara\\Component";
  RegKey key;

  // The vendor key volatile: it goes, with everything below it.
  DeleteVendorKey();
  CreateVolatileKey(L"Software\\Corvane");
  // With the vendor key volatile, not even the product key can be created as an ordinary key.
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kProductKeyPath), ERROR_CHILD_MUST_BE_VOLATILE);
  RepairVolatileProductKey();
  DWORD disposition = 0;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kProductKeyPath, &disposition), ERROR_SUCCESS);
  // REG_CREATED_NEW_KEY shows that the repair removed the volatile product key rather than leaving
  // it to be reopened.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kComponentKey), ERROR_SUCCESS);
  key.Close();

  // The product key volatile below an ordinary vendor key: only the product key goes.
  DeleteVendorKey();
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Other"), ERROR_SUCCESS);
  CreateVolatileKey(kProductKeyPath);
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kComponentKey), ERROR_CHILD_MUST_BE_VOLATILE);
  RepairVolatileProductKey();
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, kComponentKey), ERROR_SUCCESS);
  // The sibling below the vendor key is still there, so this time only the product key was
  // removed.
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Other", KEY_READ), ERROR_SUCCESS);
  key.Close();

  // An ordinary product key that already exists is removed too (the repair runs only after a failure).
  RepairVolatileProductKey();
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, kProductKeyPath, KEY_READ), ERROR_FILE_NOT_FOUND);
  DeleteVendorKey();
}

}  // namespace
