// The base of every skinned window: a borderless window that draws itself from an XML layout read from
// the skin archive (skin_resources_win.h), tells its derived class what happens through named
// notifications, and runs modally until it is closed with a result code.
//
//   class ExitBox : public toolkit::SkinWindow {
//    public:
//     ExitBox() { SetSkinFile(L"box.xml"); }
//     void Notify(toolkit::Notification& n) override {
//       if (n.type == toolkit::kNotifyClick && n.senderName == L"yes_btn") Close(1);
//       SkinWindow::Notify(n);  // turns "windowinit" into OnPrepare()
//     }
//   };
//   ExitBox box;
//   box.Create(owner, L"Box", 0x96C80000, WS_EX_WINDOWEDGE);
//   box.CenterWindow();
//   UINT answer = box.ShowModal();
//
// The system frame never shows: the whole window is client area, and the layout's caption band drags it.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "toolkit/back_buffer_win.h"
#include "toolkit/control_win.h"
#include "toolkit/render_win.h"
#include "toolkit/tooltip_win.h"

namespace toolkit {

inline constexpr wchar_t kNotifyClick[] = L"click";
inline constexpr wchar_t kNotifyTimer[] = L"timer";
inline constexpr wchar_t kNotifyWindowInit[] = L"windowinit";

struct Notification {
  std::wstring type;        // kNotifyClick, kNotifyTimer or kNotifyWindowInit
  Control* sender = nullptr;  // null for "windowinit"
  std::wstring senderName;
  UINT timerId = 0;         // for "timer"
};

class SkinWindow {
 public:
  SkinWindow();
  virtual ~SkinWindow();
  SkinWindow(const SkinWindow&) = delete;
  SkinWindow& operator=(const SkinWindow&) = delete;

  // --- what a derived window may change ---
  // Class style of the window class (windows of different styles get different classes).
  virtual UINT GetClassStyle() const;
  // Called last, after the window is gone (WM_NCDESTROY); the object itself is the caller's to delete.
  virtual void OnFinalMessage(HWND window);
  // Prepares what windows need before the first is created; the program calls it before Create. The
  // base opens the skin archive from the program's resource GetSkinResourceId() (type
  // GetSkinResourceType()) unless one is open already, as Create itself also does.
  virtual void InitResource();
  // Runs on the "windowinit" notification: once, from the first message loop after the layout is built.
  virtual void OnPrepare();
  // 0: no resource of its own (the archive must have been opened already).
  virtual UINT GetSkinResourceId() const;
  virtual const wchar_t* GetSkinResourceType() const;
  // Sees every message first; setting `handled` skips the toolkit's own handling and the default.
  virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  // Runs inside Create once the controls exist, before Create returns.
  virtual void OnLayoutLoaded();
  // Every notification of this window. The base turns "windowinit" into OnPrepare(); derived windows
  // handle what they need and then call the base.
  virtual void Notify(Notification& notification);
  // Offered every message of the modal loops before it is translated; true swallows it.
  virtual bool PreTranslateMessage(MSG* message);
  // Asked when something other than Close() tells the window to close (Alt+F4, the system menu or the
  // taskbar's "Close", another program's WM_CLOSE). True closes it now with result 0; false keeps it,
  // and the window may call Close() itself later.
  virtual bool OnCloseRequest();

  // --- set-up before Create ---
  void SetSkinFile(std::wstring fileName) { skinFile_ = std::move(fileName); }
  const std::wstring& GetSkinFile() const { return skinFile_; }

  // --- the window ---
  // Creates the window and builds its layout (the layout decides the size). Null, logged, when the
  // layout cannot be read or built.
  HWND Create(HWND owner, const wchar_t* name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT);
  HWND GetHWND() const { return hwnd_.load(); }
  // Centres over the owner, or over the work area of the window's monitor when there is none, and
  // keeps the window inside that work area.
  void CenterWindow();
  // Shows the window, disables its owner and runs messages until the window is gone; returns the code
  // given to Close (0 when it was closed otherwise). A WM_QUIT ends the loop and is posted again.
  UINT ShowModal();
  // Asks the window to close with a result code; safe from any thread.
  void Close(UINT result = IDOK);

  // --- the window thread ---
  // Any thread: `task` runs on the window thread, in posting order, one per message. Without a window
  // it stays queued and goes with the window object.
  void PostTask(std::function<void()> task);
  // Runs `task` at once when called on the thread that made the window object, else posts it.
  void RunOnWindowThread(std::function<void()> task);
  void ShowWindow(bool show = true, bool takeFocus = true);
  void Minimize();

  // --- controls ---
  Control* FindControl(std::wstring_view name) const;
  template <typename T>
  T* FindControl(std::wstring_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  bool SetTimer(Control* control, UINT id, UINT periodMs);
  bool KillTimer(Control* control, UINT id);
  // Places the controls now if something changed since the last pass (painting does it anyway).
  void UpdateLayout();

  // --- for controls ---
  FontSet& Fonts() { return fonts_; }
  ImageCache& Images() { return images_; }
  void Invalidate();
  void NeedLayout();
  bool IsHot(const Control* control) const { return hot_ == control; }
  bool IsPushed(const Control* control) const { return pushed_ == control && hot_ == control; }
  void SetFocusControl(Control* control);
  void SendNotify(Control* sender, const wchar_t* type, UINT timerId = 0);

  // The skinned window a window handle (or any of its children) belongs to, or null.
  static SkinWindow* FromHandle(HWND window);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool RegisterWindowClass(std::wstring* className);
  void OpenOwnSkinArchive();
  bool LoadLayout();
  void Paint();
  LRESULT HitTestCaption(LPARAM lParam);
  void OnMouseMove(int x, int y);
  void SetHot(Control* control);
  void UpdateToolTip();
  void RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam);
  void KillAllTimers();
  void RunQueuedTask();

  std::atomic<HWND> hwnd_{nullptr};  // read by Close from other threads
  std::mutex tasksLock_;
  std::deque<std::function<void()>> tasks_;
  const DWORD ownerThreadId_;  // the thread that made the window object and runs its window
  std::atomic<bool> closeRequested_{false};  // set by Close: its WM_CLOSE is not asked about
  std::wstring skinFile_;
  std::unique_ptr<Control> root_;
  Size size_;
  int captionHeight_ = 0;
  bool layoutDirty_ = true;
  bool initialised_ = false;
  bool trackingMouse_ = false;
  UINT result_ = 0;

  Control* hot_ = nullptr;
  Control* pushed_ = nullptr;
  Control* focus_ = nullptr;

  struct TimerSlot {
    Control* control;
    UINT id;
  };
  std::map<UINT_PTR, TimerSlot> timers_;
  UINT_PTR nextTimerKey_ = 0x1000;

  ToolTip toolTip_;

  FontSet fonts_;
  ImageCache images_;
  BackBuffer backBuffer_;
};

}  // namespace toolkit
