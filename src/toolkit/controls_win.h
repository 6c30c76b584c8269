// The concrete controls: texts, buttons, check options, edit boxes and progress bars.
#pragma once

#include "toolkit/control_win.h"
#include "util/scoped_handle_win.h"

namespace toolkit {

// One line of text, or several when `multiline` (then "autoheight" grows the label with its text).
class Label : public Control {
 public:
  using Control::Control;
  int DesiredHeight(int width) override;

 protected:
  void PaintContent(Gdiplus::Graphics& graphics) override;
};

// Clicked when the mouse is pressed and released over it, or by Enter/Space while it has the focus.
// Draws its state image (normal, hot, pushed; a missing one falls back to the previous), then its text.
// A button that only has a background colour lightens it when hot and darkens it when pushed.
class Button : public Control {
 public:
  explicit Button(const ControlDesc& desc);
  bool TakesMouse() const override { return true; }
  void OnClick() override;

 protected:
  void PaintContent(Gdiplus::Graphics& graphics) override;
  virtual const std::wstring& StateImage() const;
  Rect ImageRect() const;

  std::wstring normalImage_;
  std::wstring hotImage_;
  std::wstring pushedImage_;
  std::optional<Rect> imageDest_;
};

// A check box: each click flips the selected state before the "click" notification goes out.
class Option : public Button {
 public:
  explicit Option(const ControlDesc& desc);
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected);
  void OnClick() override;

 protected:
  const std::wstring& StateImage() const override;

 private:
  std::wstring selectedImage_;
  std::wstring selectedHotImage_;
  bool selected_ = false;
};

// A real EDIT child window laid over the control's place; the control draws its background and border.
class Edit : public Control {
 public:
  explicit Edit(const ControlDesc& desc);
  ~Edit() override;

  std::wstring GetText() const override;
  void SetText(const std::wstring& text) override;
  bool TakesMouse() const override { return true; }
  HWND GetEditHandle() const { return edit_; }
  // Answers WM_CTLCOLOREDIT for its own child.
  HBRUSH Colour(HDC dc) const;

  void Attach(SkinWindow* window, Container* parent) override;
  void WindowDestroyed() override;
  void Arrange(const Rect& rect, bool shown) override;

 private:
  HWND edit_ = nullptr;
  ScopedGdiObject<HBRUSH> background_;
};

class ProgressBar : public Control {
 public:
  explicit ProgressBar(const ControlDesc& desc);

  // Ignored when equal to the current value or outside [min, max].
  void SetValue(int value);
  int GetValue() const { return range_.Value(); }
  int GetMinValue() const { return range_.Minimum(); }
  int GetMaxValue() const { return range_.Maximum(); }

 protected:
  void PaintContent(Gdiplus::Graphics& graphics) override;

 private:
  ProgressRange range_;
  std::wstring foreImage_;
};

}  // namespace toolkit
