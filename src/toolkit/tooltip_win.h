// The one tooltip of a skinned window: a common-controls tooltip window made the first time a control
// under the mouse has a text, moved and re-worded as the mouse moves from control to control.
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/skin_values.h"

namespace toolkit {

class ToolTip {
 public:
  ToolTip() = default;
  ToolTip(const ToolTip&) = delete;
  ToolTip& operator=(const ToolTip&) = delete;

  // Shows `text` for the area `pos` of `owner`'s client; an empty text hides the tooltip.
  void Show(HWND owner, const std::wstring& text, const Rect& pos);
  // Hands a mouse message of `owner` to the tooltip, which times its showing by them.
  void Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam);
  // With the owner window: the tooltip window goes with it.
  void Destroy();

 private:
  HWND window_ = nullptr;
  bool added_ = false;
  std::wstring text_;  // the tooltip keeps a pointer to it
};

}  // namespace toolkit
