/*
 * Drives the single tooltip window of a skinned window. Show creates the common-controls tooltip
 * the first time it gets a non-empty text and registers one tool (kToolId) on the owner's client
 * area. Later calls only move and re-word that tool. Relay feeds the tooltip the owner's mouse
 * messages so it can time its showing, and Destroy forgets both the window and the registration,
 * so a later Show starts over.
 */
#include "toolkit/tooltip_win.h"

#include <commctrl.h>

#include "log/log_modules.h"
#include "log/run_log.h"

namespace toolkit {
namespace {

constexpr UINT_PTR kToolId = 1;

}  // namespace

void ToolTip::Show(HWND owner, const std::wstring& text, const Rect& pos) {
  // An empty text only deactivates the tooltip, which keeps the window and tool for the next
  // control.
  if (text.empty()) {
    if (window_ != nullptr) ::SendMessageW(window_, TTM_ACTIVATE, FALSE, 0);
    return;
  }
  if (window_ == nullptr) {
    window_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) {
      RUN_LOG(LogLevel::Warn, log_module::kToolkit) << L"create tooltip failed. error code: " << ::GetLastError();
      return;
    }
  }
  text_ = text;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;  // understood by every common controls version
  tool.hwnd = owner;
  tool.uId = kToolId;
  tool.rect = RECT{pos.left, pos.top, pos.right, pos.bottom};
  tool.lpszText = text_.data();
  // When adding fails, added_ stays false and the next Show tries to add the tool again.
  if (!added_) {
    added_ = ::SendMessageW(window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
  } else {
    ::SendMessageW(window_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ::SendMessageW(window_, TTM_ACTIVATE, TRUE, 0);
}

void ToolTip::Relay(HWND owner, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window_ == nullptr) return;
  MSG relayed{};
  relayed.hwnd = owner;
  relayed.message = message;
  relayed.wParam = wParam;
  relayed.lParam = lParam;
  ::SendMessageW(window_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void ToolTip::Destroy() {
  if (window_ != nullptr) ::DestroyWindow(window_);
  window_ = nullptr;
  added_ = false;
}

}  // namespace toolkit
