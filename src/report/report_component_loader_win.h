// Loads the report component from a file the program holds open without write or delete sharing, after
// checking that the held bytes are the component this build carries: nobody can swap the file between
// the check and the load, nor while the module is in use.
#pragma once

#include <windows.h>

#include <string>

#include "report/report_component.h"
#include "util/scoped_handle_win.h"

namespace KxReportMgr {

class HeldFileComponentLoader final : public ComponentLoader {
 public:
  explicit HeldFileComponentLoader(std::wstring acceptedDigest) : acceptedDigest_(std::move(acceptedDigest)) {}
  ~HeldFileComponentLoader() override { Unload(); }

  bool Load(const std::wstring& path, ComponentExports* exports) override;
  void Unload() override;

 private:
  std::wstring acceptedDigest_;
  ScopedFileHandle file_;
  ScopedModule module_;
  ComponentExports exports_;
};

}  // namespace KxReportMgr
