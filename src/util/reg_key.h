// Owns one open registry key; closed on Close() and on destruction. No transactions, default view.
#pragma once

#include <windows.h>

#include <string>

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { Close(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  RegKey(RegKey&& other) noexcept;
  RegKey& operator=(RegKey&& other) noexcept;

  LONG Open(HKEY root, const wchar_t* path, REGSAM access);
  // Opens or creates (non-volatile, KEY_READ | KEY_WRITE); disposition gets REG_CREATED_NEW_KEY or
  // REG_OPENED_EXISTING_KEY when given.
  LONG Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr);
  // capacity in characters, in and out (out: length read including the NUL).
  LONG QueryString(const wchar_t* name, wchar_t* buffer, DWORD* capacity) const;
  LONG SetString(const wchar_t* name, const wchar_t* text);
  // A REG_DWORD value; ERROR_INVALID_DATA for a value of another type or size (value left alone).
  LONG QueryDword(const wchar_t* name, DWORD* value) const;
  LONG SetDword(const wchar_t* name, DWORD value);
  LONG DeleteSubKeyTree(const wchar_t* name);
  void Close();

  HKEY Handle() const { return key_; }
  bool Valid() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// The product key under HKEY_LOCAL_MACHINE is removed (or its parent) when a parent was created volatile.
void RepairVolatileProductKey();

constexpr const wchar_t* kProductKeyPath = L"Software\\Corvane\\Kelvara";
