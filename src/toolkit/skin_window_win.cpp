/*
 * Runs a frameless skinned top-level window whose whole area is client area painted from a control
 * tree loaded from the skin archive. CreateWindowExW hands the object to WindowProc, which binds
 * it to the HWND. WM_CREATE then loads the layout, fonts and controls and posts a message that
 * delivers "windowinit" from the message loop. Mouse, keyboard, timer and close messages are
 * translated into control hot, pushed and focus state, clicks and notifications. Other threads
 * reach the window through a locked task queue that each posted task message drains one entry
 * from. Layout is lazy: NeedLayout marks it dirty, and painting or hit testing arranges the tree
 * first.
 */
#include "toolkit/skin_window_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "toolkit/controls_win.h"
#include "toolkit/layout_desc.h"
#include "toolkit/skin_resources_win.h"

namespace toolkit {
namespace {

// Set on the root window so FromHandle can map any of its child windows back to the object.
constexpr wchar_t kWindowProperty[] = L"toolkit.SkinWindow";

// Posted for each queued task; registered, so that no message a derived window uses is taken for it.
UINT TaskMessage() {
  // The static registers the message once per process and returns the same id to every window.
  static const UINT message = ::RegisterWindowMessageW(L"toolkit.SkinWindow.task");
  return message;
}

// Posted at the end of creation, so that "windowinit" arrives from the first message loop.
UINT WindowInitMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"toolkit.SkinWindow.windowinit");
  return message;
}

}  // namespace

// Records the constructing thread; RunOnWindowThread compares against it to decide whether a task
// may run inline.
SkinWindow::SkinWindow() : ownerThreadId_(::GetCurrentThreadId()) {}

SkinWindow::~SkinWindow() {
  // WM_NCDESTROY resets hwnd_, so a window already destroyed is not destroyed again.
  if (hwnd_ != nullptr && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  // Released only after DestroyWindow, so WM_DESTROY can still tell the control tree the window is
  // going.
  root_.reset();
}

UINT SkinWindow::GetClassStyle() const { return CS_DBLCLKS; }

void SkinWindow::OnFinalMessage(HWND) {}

void SkinWindow::InitResource() { OpenOwnSkinArchive(); }

void SkinWindow::OpenOwnSkinArchive() {
  SkinResources& resources = SkinResources::Instance();
  // The archive is shared, so only the first window with a nonzero resource id opens it; later
  // windows reuse it whatever their id.
  if (!resources.HasArchive() && GetSkinResourceId() != 0) {
    resources.OpenArchiveFromResource(::GetModuleHandleW(nullptr), GetSkinResourceId(), GetSkinResourceType());
  }
}

void SkinWindow::OnPrepare() {}

UINT SkinWindow::GetSkinResourceId() const { return 0; }

const wchar_t* SkinWindow::GetSkinResourceType() const { return L"ZIPRES"; }

LRESULT SkinWindow::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

void SkinWindow::OnLayoutLoaded() {}

void SkinWindow::Notify(Notification& notification) {
  // A derived Notify that does not pass "windowinit" on to this one never gets OnPrepare.
  if (notification.type == kNotifyWindowInit) OnPrepare();
}

bool SkinWindow::PreTranslateMessage(MSG*) { return false; }

SkinWindow* SkinWindow::FromHandle(HWND window) {
  if (window == nullptr) return nullptr;
  HWND root = ::GetAncestor(window, GA_ROOT);
  // Climbing to the root lets messages for child windows, such as an edit box, find the skinned
  // window. Windows without the property give null.
  return static_cast<SkinWindow*>(::GetPropW(root != nullptr ? root : window, kWindowProperty));
}

// --- creation ------------------------------------------------------------------------------------------

bool SkinWindow::RegisterWindowClass(std::wstring* className) {
  // One class per class style, so windows overriding GetClassStyle with different values do not
  // share a class.
  const UINT style = GetClassStyle();
  *className = L"toolkit.SkinWindow." + std::to_wstring(style);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(::GetModuleHandleW(nullptr), className->c_str(), &existing)) return true;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = style;
  windowClass.lpfnWndProc = &SkinWindow::WindowProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className->c_str();
  // Another registration of the same name in between is tolerated, since the class is then usable.
  if (::RegisterClassExW(&windowClass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"RegisterClassEx " << *className << L" failed. error code: "
                                        << ::GetLastError();
    return false;
  }
  return true;
}

HWND SkinWindow::Create(HWND owner, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y) {
  // A second call returns the existing handle instead of making another window.
  if (hwnd_ != nullptr) return hwnd_;
  std::wstring className;
  if (!EnsureGdiplus() || !RegisterWindowClass(&className)) return nullptr;
  // Passing this as the creation parameter lets WindowProc bind the object during WM_NCCREATE, so
  // hwnd_ is set before WM_CREATE loads the layout. The default size is replaced by the layout's
  // size in LoadLayout, and a failed layout makes creation return null.
  HWND window = ::CreateWindowExW(exStyle, className.c_str(), name, style, x, y, CW_USEDEFAULT, CW_USEDEFAULT, owner,
                                  nullptr, ::GetModuleHandleW(nullptr), this);
  if (window == nullptr) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"CreateWindowEx " << (name != nullptr ? name : L"")
                                        << L" failed. error code: " << ::GetLastError();
  }
  return window;
}

bool SkinWindow::LoadLayout() {
  // Not InitResource: a derived window's version does more (texts) and has run already.
  OpenOwnSkinArchive();
  std::vector<uint8_t> bytes;
  if (!SkinResources::Instance().ReadFile(skinFile_, &bytes)) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"load layout " << skinFile_ << L" failed. error code: "
                                        << static_cast<unsigned long>(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string error;
  const std::optional<LayoutDesc> layout =
      ParseLayout(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
  if (!layout) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"parse layout " << skinFile_ << L": " << error << L" error code: "
                                        << static_cast<unsigned long>(ERROR_INVALID_DATA);
    return false;
  }
  // Fonts are loaded before the controls are built, then the tree is attached to this window.
  size_ = layout->size;
  captionHeight_ = layout->captionHeight;
  fonts_.Load(layout->fonts);
  root_ = BuildControl(layout->root);
  root_->Attach(this, nullptr);
  // The tree is only arranged at the next paint or hit test.
  layoutDirty_ = true;
  ::SetWindowPos(hwnd_, nullptr, 0, 0, size_.width, size_.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  OnLayoutLoaded();
  ::PostMessageW(hwnd_, WindowInitMessage(), 0, 0);
  return true;
}

// --- showing, modal loop, closing ----------------------------------------------------------------------

void SkinWindow::CenterWindow() {
  // Centres over a visible, non-minimised owner, otherwise over the work area of the window's
  // monitor, then clamps to that work area. Example: a work area from 0 to 1920 and a window 2000
  // wide gives x = min(-40, -80) = -80, raised to 0, so the left edge stays visible.
  if (hwnd_ == nullptr) return;
  RECT window{};
  ::GetWindowRect(hwnd_, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;

  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  const bool overOwner = owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!::GetMonitorInfoW(::MonitorFromWindow(overOwner ? owner : hwnd_.load(), MONITOR_DEFAULTTONEAREST), &monitor)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  }
  const RECT work = monitor.rcWork;
  RECT centre = work;
  if (overOwner) ::GetWindowRect(owner, &centre);

  int x = centre.left + ((centre.right - centre.left) - width) / 2;
  int y = centre.top + ((centre.bottom - centre.top) - height) / 2;
  x = std::max<int>(work.left, std::min<int>(x, work.right - width));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Disables the owner and runs a local loop until the window no longer exists. Each message first
// goes to PreTranslateMessage of the skinned window that owns its target. Returns result_, which
// WM_CLOSE sets.
UINT SkinWindow::ShowModal() {
  HWND window = hwnd_;
  if (window == nullptr) return 0;
  HWND owner = ::GetWindow(window, GW_OWNER);
  result_ = 0;
  ::ShowWindow(window, SW_SHOWNORMAL);
  if (owner != nullptr) ::EnableWindow(owner, FALSE);

  bool quit = false;
  WPARAM quitCode = 0;
  MSG message{};
  while (::IsWindow(window)) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // WM_QUIT ends this loop and is posted again after cleanup, so the outer loop also ends with
    // the same exit code.
    if (got == 0) {
      quit = true;
      quitCode = message.wParam;
      break;
    }
    if (got == -1) {
      RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"GetMessage failed. error code: " << ::GetLastError();
      break;
    }
    SkinWindow* target = FromHandle(message.hwnd);
    if (target != nullptr && target->PreTranslateMessage(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  // Re-enabling the owner before focusing it lets the focus call succeed.
  if (owner != nullptr) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  if (quit) ::PostQuitMessage(static_cast<int>(quitCode));
  return result_;
}

// Only posts WM_CLOSE carrying the result, so the close runs on the window's thread. The flag
// makes that WM_CLOSE skip the OnCloseRequest veto.
void SkinWindow::Close(UINT result) {
  if (HWND window = hwnd_.load()) {
    closeRequested_.store(true);
    ::PostMessageW(window, WM_CLOSE, result, 0);
  }
}

bool SkinWindow::OnCloseRequest() { return true; }

void SkinWindow::ShowWindow(bool show, bool takeFocus) {
  if (hwnd_ == nullptr) return;
  ::ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void SkinWindow::Minimize() {
  if (hwnd_ != nullptr) ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// --- controls ------------------------------------------------------------------------------------------

Control* SkinWindow::FindControl(std::wstring_view name) const {
  return root_ != nullptr && !name.empty() ? root_->FindByName(name) : nullptr;
}

// Reuses the key of an existing timer for the same control and id, so a second call changes its
// period instead of adding a timer. New keys come from a counter, and the window's timer id is
// that key, not the control's id.
bool SkinWindow::SetTimer(Control* control, UINT id, UINT periodMs) {
  if (hwnd_ == nullptr || control == nullptr) return false;
  UINT_PTR key = 0;
  for (const auto& [existing, slot] : timers_) {
    if (slot.control == control && slot.id == id) key = existing;
  }
  if (key == 0) key = nextTimerKey_++;
  if (::SetTimer(hwnd_, key, periodMs, nullptr) == 0) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"SetTimer " << id << L" on " << control->GetName()
                                        << L" failed. error code: " << ::GetLastError();
    return false;
  }
  // The slot is recorded only after the system timer exists.
  timers_[key] = TimerSlot{control, id};
  return true;
}

// Stops the system timer under its own key and forgets the slot; false when this control and id
// have no timer.
bool SkinWindow::KillTimer(Control* control, UINT id) {
  for (auto slot = timers_.begin(); slot != timers_.end(); ++slot) {
    if (slot->second.control == control && slot->second.id == id) {
      if (hwnd_ != nullptr) ::KillTimer(hwnd_, slot->first);
      timers_.erase(slot);
      return true;
    }
  }
  return false;
}

void SkinWindow::KillAllTimers() {
  // Called from WM_DESTROY while hwnd_ is still valid.
  for (const auto& slot : timers_) ::KillTimer(hwnd_, slot.first);
  timers_.clear();
}

void SkinWindow::Invalidate() {
  if (hwnd_ != nullptr) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// Defers arranging to the next paint or hit test, so many changes cost one layout pass.
void SkinWindow::NeedLayout() {
  layoutDirty_ = true;
  Invalidate();
}

void SkinWindow::SetFocusControl(Control* control) {
  // The control is remembered even without a window. Keyboard focus goes to an edit box's own
  // child window when it has one, else to this window.
  focus_ = control;
  if (hwnd_ == nullptr) return;
  auto* edit = dynamic_cast<Edit*>(control);
  ::SetFocus(edit != nullptr && edit->GetEditHandle() != nullptr ? edit->GetEditHandle() : hwnd_.load());
}

void SkinWindow::SendNotify(Control* sender, const wchar_t* type, UINT timerId) {
  Notification notification;
  notification.type = type;
  notification.sender = sender;
  if (sender != nullptr) notification.senderName = sender->GetName();
  notification.timerId = timerId;
  Notify(notification);
}

void SkinWindow::UpdateLayout() {
  // Clearing the flag before arranging means a NeedLayout raised during Arrange is kept for the
  // next pass.
  if (!layoutDirty_ || root_ == nullptr || hwnd_ == nullptr) return;
  layoutDirty_ = false;
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  root_->Arrange(Rect{0, 0, client.right, client.bottom}, root_->IsVisible());
  // What was under the mouse may have moved or gone.
  if (hot_ != nullptr && !hot_->IsShown()) SetHot(nullptr);
}

// --- the window thread ------------------------------------------------------------------------------

void SkinWindow::PostTask(std::function<void()> task) {
  {
    // The lock guards only the queue. The message is posted after it is released, and only while
    // the window exists.
    std::lock_guard<std::mutex> lock(tasksLock_);
    tasks_.push_back(std::move(task));
  }
  const HWND window = GetHWND();
  if (window != nullptr && ::IsWindow(window)) ::PostMessageW(window, TaskMessage(), 0, 0);
}

void SkinWindow::RunOnWindowThread(std::function<void()> task) {
  // On the owner thread the task runs at once, before this call returns; elsewhere it is queued.
  if (::GetCurrentThreadId() == ownerThreadId_) {
    task();
  } else {
    PostTask(std::move(task));
  }
}

// Runs one task per task message, in queue order; an empty queue is ignored.
void SkinWindow::RunQueuedTask() {
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> lock(tasksLock_);
    if (tasks_.empty()) return;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Outside the lock: a task may post further tasks.
  task();
}

// --- painting ------------------------------------------------------------------------------------------

void SkinWindow::Paint() {
  PAINTSTRUCT paint{};
  // BeginPaint validates the update region, so returning early on a null DC does not cause a
  // repaint loop.
  HDC dc = ::BeginPaint(hwnd_, &paint);
  if (dc == nullptr) return;
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  const Size size{client.right, client.bottom};
  // Arranged before drawing, so controls paint at their current positions.
  UpdateLayout();

  if (!backBuffer_.Fit(dc, size)) {
    ::EndPaint(hwnd_, &paint);
    return;
  }

  const int width = backBuffer_.Width();
  const int height = backBuffer_.Height();
  {
    // GDI+ draws straight into the DIB's pixels; drawing on a bitmap rather than a DC keeps the alpha
    // of texts and images.
    Gdiplus::Bitmap canvas(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(backBuffer_.Bits()));
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(255, 0, 0, 0));
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    if (root_ != nullptr) root_->Paint(graphics);
    // The synchronous flush makes sure every pixel is written before the buffer is copied to the
    // screen.
    graphics.Flush(Gdiplus::FlushIntentionSync);
  }
  // Only the invalid rectangle is copied, though the whole buffer was redrawn.
  backBuffer_.CopyTo(dc, paint.rcPaint);
  ::EndPaint(hwnd_, &paint);
}

// --- mouse and tooltips --------------------------------------------------------------------------------

LRESULT SkinWindow::HitTestCaption(LPARAM lParam) {
  // WM_NCHITTEST passes screen coordinates. A point in the top captionHeight_ rows that is not
  // over a control reports HTCAPTION, so the system drags the window from there. With a 30 px
  // caption, a press at y = 10 on empty background moves the window.
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(hwnd_, &point);
  if (point.y >= 0 && point.y < captionHeight_) {
    UpdateLayout();
    if (root_ == nullptr || root_->HitTest(point.x, point.y) == nullptr) return HTCAPTION;
  }
  return HTCLIENT;
}

void SkinWindow::SetHot(Control* control) {
  // Repeated moves over the same control cause no tooltip update or redraw.
  if (control == hot_) return;
  hot_ = control;
  UpdateToolTip();
  Invalidate();
}

void SkinWindow::OnMouseMove(int x, int y) {
  // Tracking is requested once per stay in the window, so WM_MOUSELEAVE arrives when the mouse
  // leaves; that message clears the flag.
  if (!trackingMouse_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd_;
    trackingMouse_ = ::TrackMouseEvent(&track) != FALSE;
  }
  UpdateLayout();
  SetHot(root_ != nullptr ? root_->HitTest(x, y) : nullptr);
}

void SkinWindow::UpdateToolTip() {
  if (hot_ == nullptr) {
    // Empty text with an empty rectangle is how the tooltip is hidden.
    toolTip_.Show(hwnd_, std::wstring(), Rect{});
    return;
  }
  toolTip_.Show(hwnd_, hot_->GetShownToolTip(), hot_->GetPos());
}

void SkinWindow::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam) {
  toolTip_.Relay(hwnd_, message, wParam, lParam);
}

// --- the window procedure ------------------------------------------------------------------------------

LRESULT CALLBACK SkinWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SkinWindow* self = nullptr;
  // Before WM_NCCREATE no object is bound and messages go to the default procedure. From
  // WM_NCCREATE on, the pointer is read back from GWLP_USERDATA, and the property serves
  // FromHandle.
  if (message == WM_NCCREATE) {
    self = static_cast<SkinWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    ::SetPropW(window, kWindowProperty, self);
  } else {
    self = reinterpret_cast<SkinWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);

  if (message == WM_NCDESTROY) {
    // The default handling runs first. The binding is removed before OnFinalMessage, and self is
    // not touched after that call.
    const LRESULT result = ::DefWindowProcW(window, message, wParam, lParam);
    ::RemovePropW(window, kWindowProperty);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnFinalMessage(window);
    return result;
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT SkinWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  // The derived window sees every message first, including task and windowinit messages, and can
  // consume them.
  const LRESULT custom = HandleCustomMessage(message, wParam, lParam, handled);
  if (handled) return custom;
  if (message == TaskMessage()) {
    RunQueuedTask();
    return 0;
  }

  if (message == WindowInitMessage()) {
    // The flag makes "windowinit" reach Notify once per window, however often its message arrives.
    if (!initialised_) {
      initialised_ = true;
      SendNotify(nullptr, kNotifyWindowInit);
    }
    return 0;
  }

  switch (message) {
    case WM_CREATE:
      // Returning -1 from WM_CREATE makes CreateWindowExW fail when the layout cannot load.
      return LoadLayout() ? 0 : -1;
    case WM_NCCALCSIZE:
      return 0;  // the whole window is client area: no system frame or caption is drawn
    case WM_NCACTIVATE:
      // The default would paint the caption of the (hidden) frame over the client area.
      return ::IsIconic(hwnd_) ? ::DefWindowProcW(hwnd_, message, wParam, lParam) : TRUE;
    case WM_NCPAINT:
      return 0;
    case WM_NCHITTEST:
      return HitTestCaption(lParam);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      // Minimising shrinks the client area to nothing, so no layout is done for it.
      if (wParam != SIZE_MINIMIZED) NeedLayout();
      break;
    case WM_MOUSEMOVE:
      RelayToToolTip(message, wParam, lParam);
      OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      trackingMouse_ = false;
      SetHot(nullptr);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RelayToToolTip(message, wParam, lParam);
      UpdateLayout();
      // Hot and pushed both become the control under the press. Capture is taken only over a
      // control, so its release still arrives here if the mouse leaves the window.
      Control* hit = root_ != nullptr ? root_->HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) : nullptr;
      // Clicking anywhere but an edit box takes the focus away from it.
      if (dynamic_cast<Edit*>(hit) == nullptr && ::GetFocus() != hwnd_) ::SetFocus(hwnd_);
      hot_ = hit;
      pushed_ = hit;
      if (hit != nullptr) ::SetCapture(hwnd_);
      Invalidate();
      return 0;
    }
    case WM_LBUTTONUP: {
      RelayToToolTip(message, wParam, lParam);
      Control* pressed = pushed_;
      UpdateLayout();
      Control* hit = root_ != nullptr ? root_->HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) : nullptr;
      pushed_ = nullptr;
      if (::GetCapture() == hwnd_) ::ReleaseCapture();
      Invalidate();
      // A click counts only when released over the same control that was pressed.
      if (pressed != nullptr && pressed == hit) pressed->OnClick();
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing capture, for example to another window, cancels the press so no click follows.
      if (pushed_ != nullptr) {
        pushed_ = nullptr;
        Invalidate();
      }
      return 0;
    case WM_KEYDOWN:
      // Return and Space click the focused control only when it is a shown button; other keys go
      // to the default procedure.
      if ((wParam == VK_RETURN || wParam == VK_SPACE) && focus_ != nullptr && focus_->IsShown() &&
          dynamic_cast<Button*>(focus_) != nullptr) {
        focus_->OnClick();
        return 0;
      }
      break;
    case WM_TIMER: {
      const auto slot = timers_.find(wParam);
      if (slot == timers_.end()) break;
      // Copied before notifying, because a handler may kill the timer and erase the entry. Timer
      // ids not made by SetTimer fall through to the default procedure.
      const TimerSlot timer = slot->second;
      SendNotify(timer.control, kNotifyTimer, timer.id);
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      HWND child = reinterpret_cast<HWND>(lParam);
      // Depth-first search of the control tree for the edit box whose own window sent the message;
      // its colours answer. Other child windows get the default.
      std::vector<Control*> pending;
      if (root_ != nullptr) pending.push_back(root_.get());
      while (!pending.empty()) {
        Control* control = pending.back();
        pending.pop_back();
        if (auto* box = dynamic_cast<Edit*>(control); box != nullptr && box->GetEditHandle() == child) {
          return reinterpret_cast<LRESULT>(box->Colour(reinterpret_cast<HDC>(wParam)));
        }
        if (auto* container = dynamic_cast<Container*>(control)) {
          for (const auto& next : container->Children()) pending.push_back(next.get());
        }
      }
      break;
    }
    case WM_CLOSE:
      // A close from Close() skips the veto; any other close, such as the system menu's, asks
      // OnCloseRequest first.
      if (!closeRequested_.load() && !OnCloseRequest()) return 0;
      // The close result travels in wParam: Close passes its argument, and a close sent by the
      // system gives 0.
      result_ = static_cast<UINT>(wParam);
      // A modal window hands activation back to its owner before it goes, not to another program.
      if (HWND owner = ::GetWindow(hwnd_, GW_OWNER); owner != nullptr) ::EnableWindow(owner, TRUE);
      ::DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      // Timers, the tooltip and every control pointer are dropped before the tree is told, so no
      // later message reaches a control through stale state.
      KillAllTimers();
      toolTip_.Destroy();
      hot_ = pushed_ = focus_ = nullptr;
      if (root_ != nullptr) root_->WindowDestroyed();
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace toolkit
