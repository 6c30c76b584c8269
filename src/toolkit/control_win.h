// The controls of a skinned window. Each is built from its checked layout description; containers
// place their children (see box_layout.h) and every control draws itself into the window's back buffer.
// Controls belong to the window's thread: touch them only there.
#pragma once

#include <windows.h>
#include <objidl.h>  // needed by gdiplus.h under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/box_layout.h"
#include "toolkit/layout_desc.h"
#include "toolkit/progress_range.h"
#include "toolkit/skin_values.h"

namespace toolkit {

class SkinWindow;
class Container;

class Control {
 public:
  explicit Control(const ControlDesc& desc);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::wstring& GetName() const { return name_; }

  // The text as held; for resource texts that is the id.
  virtual std::wstring GetText() const { return text_; }
  virtual void SetText(const std::wstring& text);
  // What is drawn: the held text, or its lookup when the layout marks the control `resourcetext`.
  std::wstring GetShownText() const;
  void SetToolTip(const std::wstring& tooltip) { tooltip_ = tooltip; }
  std::wstring GetShownToolTip() const;

  bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  // Visible itself and inside visible parents.
  bool IsShown() const;

  // An archive path, stretched over the control; empty for none.
  void SetBkImage(const std::wstring& path);
  const std::wstring& GetBkImage() const { return bkImage_; }

  // Position inside the window's client area, as the last layout pass placed it.
  const Rect& GetPos() const { return pos_; }
  SkinWindow* GetWindow() const { return window_; }
  Container* GetParent() const { return parent_; }

  // Timers belong to the window; each arrives as a "timer" notification with this control as sender.
  // Both are harmless once the window is gone.
  bool SetTimer(UINT id, UINT periodMs);
  bool KillTimer(UINT id);

  // Keyboard focus: Enter or Space then clicks a focused button or option.
  void SetFocus();

  // --- used by the window and by containers ---
  virtual void Attach(SkinWindow* window, Container* parent);
  virtual void WindowDestroyed() {}
  virtual void Arrange(const Rect& rect, bool shown);
  // Height wanted at this width when the layout says "autoheight" (at least 1).
  virtual int DesiredHeight(int width);
  virtual void Paint(Gdiplus::Graphics& graphics);
  // The deepest shown control under the point that takes mouse input, or null.
  virtual Control* HitTest(int x, int y);
  virtual Control* FindByName(std::wstring_view name);
  // Buttons, options, edit boxes and controls with a tooltip take the mouse; elsewhere the caption band
  // drags the window.
  virtual bool TakesMouse() const { return !tooltip_.empty(); }
  virtual void OnClick() {}
  BoxItem LayoutItem(int availableWidth);

 protected:
  virtual void PaintContent(Gdiplus::Graphics&) {}
  void Invalidate() const;
  void NeedLayout() const;
  bool IsHot() const;
  bool IsPushed() const;
  Gdiplus::Bitmap* Image(const std::wstring& path) const;
  const Gdiplus::Font* FontFor(std::wstring_view text) const;
  Rect TextRect() const;
  void PaintText(Gdiplus::Graphics& graphics, Argb defaultColour) const;

  std::wstring name_;
  std::wstring text_;
  std::wstring tooltip_;
  bool resourceText_ = false;
  bool visible_ = true;
  int width_ = 0;
  int height_ = 0;
  bool autoHeight_ = false;
  Insets padding_;
  Insets textPadding_;
  std::optional<Argb> bkColor_;
  std::optional<Argb> textColor_;
  std::optional<Argb> borderColor_;
  int borderSize_ = 0;
  int font_ = -1;
  HAlign align_ = HAlign::kLeft;
  VAlign valign_ = VAlign::kCenter;
  bool multiline_ = false;
  std::wstring bkImage_;

  Rect pos_;
  SkinWindow* window_ = nullptr;
  Container* parent_ = nullptr;
};

class Container : public Control {
 public:
  Container(const ControlDesc& desc, Axis axis);

  void Add(std::unique_ptr<Control> child) { children_.push_back(std::move(child)); }
  const std::vector<std::unique_ptr<Control>>& Children() const { return children_; }

  void Attach(SkinWindow* window, Container* parent) override;
  void WindowDestroyed() override;
  void Arrange(const Rect& rect, bool shown) override;
  int DesiredHeight(int width) override;
  void Paint(Gdiplus::Graphics& graphics) override;
  Control* HitTest(int x, int y) override;
  Control* FindByName(std::wstring_view name) override;

 private:
  std::vector<BoxItem> Items(int width);

  Axis axis_;
  std::vector<std::unique_ptr<Control>> children_;
};

// Builds a control and everything below it.
std::unique_ptr<Control> BuildControl(const ControlDesc& desc);

}  // namespace toolkit
