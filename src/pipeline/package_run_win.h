// Where a verified package runs: a fresh folder that only administrators can write, made for this one
// run next to the download cache. An installer loads DLLs from its own folder first, and the folder it
// unpacks into decides what its installer is; a cache folder that any account may change is neither
// the place to run from nor to unpack into.
#pragma once

#include <string>

#include "util/scoped_handle_win.h"

class PackageRun {
 public:
  PackageRun() = default;
  // Moves the package back into the cache (the next run reuses it) and removes the run folder.
  ~PackageRun();
  PackageRun(const PackageRun&) = delete;
  PackageRun& operator=(const PackageRun&) = delete;

  // Makes the run folder below `parent` and moves the held package (`cacheFile`, opened by
  // OpenFileToHold) into it through its handle, protected on the way. Takes the handle. False with the
  // system's error set; the package is then left in the cache.
  bool Prepare(const std::wstring& parent, const std::wstring& cacheFile, const std::wstring& name,
               ScopedFileHandle* held);
  // Swaps the hold for one the package's own process can share: still no writer, and the folder's
  // DACL keeps everyone but administrators from deleting or renaming it.
  bool HoldForStart();

  // The run is being stopped and a program may still run in the folder: one try to remove it, no waiting.
  void StopWaitingForFolder() { waitForFolder_ = false; }

  const std::wstring& Folder() const { return folder_; }
  std::wstring Package() const { return folder_ + name_; }

 private:
  std::wstring cacheFile_;
  std::wstring folder_;  // with a trailing backslash
  std::wstring name_;
  ScopedFileHandle folderHandle_;
  ScopedFileHandle package_;
  bool moved_ = false;
  bool waitForFolder_ = true;
};
