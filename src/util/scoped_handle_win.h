// One owner for every kind of Windows handle: a value plus the traits that say what "none" is and how
// to release it.
#pragma once

#include <windows.h>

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
  Type Take() {
    Type value = value_;
    value_ = Traits::Invalid();
    return value;
  }
  bool Valid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return Valid(); }

 private:
  Type value_ = Traits::Invalid();
};

// Kernel objects that use NULL for "none": mutexes, processes, threads, events.
struct KernelHandleTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return nullptr; }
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
struct ModuleTraits {
  using Type = HMODULE;
  static HMODULE Invalid() { return nullptr; }
  static bool IsValid(HMODULE m) { return m != nullptr; }
  static void Close(HMODULE m) { ::FreeLibrary(m); }
};

using ScopedHandle = ScopedResource<KernelHandleTraits>;
using ScopedFileHandle = ScopedResource<FileHandleTraits>;
using ScopedFindHandle = ScopedResource<FindHandleTraits>;
using ScopedModule = ScopedResource<ModuleTraits>;
