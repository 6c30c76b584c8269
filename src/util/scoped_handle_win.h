// One owner for every kind of Windows handle: a value plus the traits that say what "none" is and how
// to release it.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <wincrypt.h>
#include <winhttp.h>

template <typename Traits>
class ScopedResource {
 public:
  using Type = typename Traits::Type;
  ScopedResource() = default;
  explicit ScopedResource(Type value) : value_(value) {}
  ~ScopedResource() { Reset(); }
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  ScopedResource(ScopedResource&& other) noexcept : value_(other.Take()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) Reset(other.Take());
    return *this;
  }

  void Reset(Type value = Traits::Invalid()) {
    if (Traits::IsValid(value_)) Traits::Close(value_);
    value_ = value;
  }
  Type Get() const { return value_; }
  Type operator->() const { return value_; }  // for the owners of interface pointers
  Type Take() {
    Type value = value_;
    value_ = Traits::Invalid();
    return value;
  }
  // For an API that hands the value out through a pointer: releases what is held first.
  Type* Receive() {
    Reset();
    return &value_;
  }
  bool Valid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return Valid(); }

 private:
  Type value_ = Traits::Invalid();
};

// Handles whose "none" is the zero value of their type; a kind adds only how it is released.
template <typename T>
struct ZeroIsNone {
  using Type = T;
  static T Invalid() { return T{}; }
  static bool IsValid(T value) { return value != T{}; }
};

// Kernel objects that use NULL for "none": mutexes, processes, threads, events.
struct KernelHandleTraits : ZeroIsNone<HANDLE> {
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
// Files, which use INVALID_HANDLE_VALUE.
struct FileHandleTraits : KernelHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
};
struct FindHandleTraits : FileHandleTraits {
  static void Close(HANDLE h) { ::FindClose(h); }
};
struct ModuleTraits : ZeroIsNone<HMODULE> {
  static void Close(HMODULE m) { ::FreeLibrary(m); }
};
// WinHTTP sessions, connections and requests.
struct WinHttpHandleTraits : ZeroIsNone<HINTERNET> {
  static void Close(HINTERNET h) { ::WinHttpCloseHandle(h); }
};
struct SocketTraits {
  using Type = SOCKET;
  static SOCKET Invalid() { return INVALID_SOCKET; }
  static bool IsValid(SOCKET s) { return s != INVALID_SOCKET; }
  static void Close(SOCKET s) { ::closesocket(s); }
};
// Fonts, bitmaps, brushes: whatever DeleteObject takes.
template <typename Object>
struct GdiObjectTraits : ZeroIsNone<Object> {
  static void Close(Object o) { ::DeleteObject(o); }
};
// Device contexts this code created (CreateCompatibleDC); a window's own DC is released, not deleted.
struct CreatedDcTraits : ZeroIsNone<HDC> {
  static void Close(HDC dc) { ::DeleteDC(dc); }
};
struct CryptProviderTraits : ZeroIsNone<HCRYPTPROV> {
  static void Close(HCRYPTPROV p) { ::CryptReleaseContext(p, 0); }
};
struct CryptHashTraits : ZeroIsNone<HCRYPTHASH> {
  static void Close(HCRYPTHASH h) { ::CryptDestroyHash(h); }
};
// Memory handed over by GlobalAlloc's family (WinHTTP's proxy texts among others).
template <typename Pointer>
struct GlobalMemoryTraits : ZeroIsNone<Pointer> {
  static void Close(Pointer p) { ::GlobalFree(reinterpret_cast<HGLOBAL>(p)); }
};
// Memory the system hands out with LocalAlloc (security descriptors and the like).
template <typename Pointer>
struct LocalMemoryTraits : ZeroIsNone<Pointer> {
  static void Close(Pointer p) { ::LocalFree(reinterpret_cast<HLOCAL>(p)); }
};
// Memory a COM or shell call hands out (item id lists, strings).
template <typename Pointer>
struct TaskMemoryTraits : ZeroIsNone<Pointer> {
  static void Close(Pointer p) { ::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p))); }
};
template <typename Interface>
struct ComPointerTraits : ZeroIsNone<Interface*> {
  static void Close(Interface* p) { p->Release(); }
};

using ScopedHandle = ScopedResource<KernelHandleTraits>;
using ScopedFileHandle = ScopedResource<FileHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;
using ScopedWinHttpHandle = ScopedResource<WinHttpHandleTraits>;
using ScopedSocket = ScopedResource<SocketTraits>;
template <typename Object>
using ScopedGdiObject = ScopedResource<GdiObjectTraits<Object>>;
using ScopedCreatedDc = ScopedResource<CreatedDcTraits>;
using ScopedCryptProvider = ScopedResource<CryptProviderTraits>;
using ScopedCryptHash = ScopedResource<CryptHashTraits>;
template <typename Pointer>
using ScopedGlobalMemory = ScopedResource<GlobalMemoryTraits<Pointer>>;
template <typename Pointer>
using ScopedLocalMemory = ScopedResource<LocalMemoryTraits<Pointer>>;
template <typename Pointer>
using ScopedTaskMemory = ScopedResource<TaskMemoryTraits<Pointer>>;
template <typename Interface>
using ScopedComPtr = ScopedResource<ComPointerTraits<Interface>>;
