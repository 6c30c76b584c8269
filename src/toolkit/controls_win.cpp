/*
 * Draws the concrete controls and handles their input. Button picks a state image from the hot and
 * pushed state, then paints it, an optional veil and its text; Option tries its selected images
 * before that choice and flips its state before the button's click notification goes out. Edit
 * owns a native EDIT child that it creates on attach, moves on each layout pass and reads its text
 * from, with text_ holding the text whenever no child exists.
 */
#include "toolkit/controls_win.h"

#include <algorithm>

#include "log/log_modules.h"
#include "log/run_log.h"
#include "toolkit/render_win.h"
#include "toolkit/skin_window_win.h"
#include "util/text_convert.h"

namespace toolkit {
namespace {

constexpr Argb kBlack = 0xFF000000;
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kHotVeil = 0x24FFFFFF;
constexpr Argb kPushedVeil = 0x30000000;

// Drops the alpha byte, which GDI has no place for: 0xFF202030 becomes RGB(0x20, 0x20, 0x30).
COLORREF ToColorRef(Argb argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

}  // namespace

// --- label ---------------------------------------------------------------------------------------------

int Label::DesiredHeight(int width) {
  const int inner = width - textPadding_.left - textPadding_.right;
  const std::wstring text = GetShownText();
  // A single line is as high as the font's line, whatever it holds.
  const std::wstring measured = multiline_ ? text : std::wstring(L"Ag");
  const int height = MeasureTextHeight(measured, FontFor(measured), inner);
  // A measured height of 14 with text padding 3 above and 3 below gives 20; the max keeps the
  // answer at 1 or more.
  return std::max(1, height + textPadding_.top + textPadding_.bottom);
}

void Label::PaintContent(Gdiplus::Graphics& graphics) { PaintText(graphics, kBlack); }

// --- button --------------------------------------------------------------------------------------------

Button::Button(const ControlDesc& desc)
    : Control(desc),
      normalImage_(Utf8ToWide(desc.normalImage)),
      hotImage_(Utf8ToWide(desc.hotImage)),
      pushedImage_(Utf8ToWide(desc.pushedImage)),
      imageDest_(desc.imageDest) {}

// Each missing image falls back to the one before it: with only normal and hot images set, a
// pushed button shows the hot one.
const std::wstring& Button::StateImage() const {
  if (IsPushed() && !pushedImage_.empty()) return pushedImage_;
  if ((IsPushed() || IsHot()) && !hotImage_.empty()) return hotImage_;
  return normalImage_;
}

// imagedest is relative to the control: at pos (100, 50) an imagedest of 2,2,18,18 puts the image
// at 102,52 to 118,68.
Rect Button::ImageRect() const {
  if (!imageDest_) return pos_;
  return Rect{pos_.left + imageDest_->left, pos_.top + imageDest_->top, pos_.left + imageDest_->right,
              pos_.top + imageDest_->bottom};
}

void Button::PaintContent(Gdiplus::Graphics& graphics) {
  const std::wstring& image = StateImage();
  if (!image.empty()) DrawImage(graphics, Image(image), ImageRect());
  // The veils stand in for missing state images, so they need a background colour and neither a
  // hot nor a pushed image; the text is drawn after them, on top.
  if (bkColor_ && hotImage_.empty() && pushedImage_.empty()) {
    if (IsPushed()) {
      FillRect(graphics, pos_, kPushedVeil);
    } else if (IsHot()) {
      FillRect(graphics, pos_, kHotVeil);
    }
  }
  PaintText(graphics, kBlack);
}

void Button::OnClick() {
  if (window_ != nullptr) window_->SendNotify(this, kNotifyClick);
}

// --- option --------------------------------------------------------------------------------------------

Option::Option(const ControlDesc& desc)
    : Button(desc),
      selectedImage_(Utf8ToWide(desc.selectedImage)),
      selectedHotImage_(Utf8ToWide(desc.selectedHotImage)),
      selected_(desc.selected) {}

const std::wstring& Option::StateImage() const {
  if (selected_) {
    if ((IsHot() || IsPushed()) && !selectedHotImage_.empty()) return selectedHotImage_;
    if (!selectedImage_.empty()) return selectedImage_;
  }
  return Button::StateImage();
}

void Option::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  Invalidate();
}

void Option::OnClick() {
  // Flipping first means the click handler already reads the new state.
  SetSelected(!selected_);
  Button::OnClick();
}

// --- edit ----------------------------------------------------------------------------------------------

Edit::Edit(const ControlDesc& desc) : Control(desc) {
  // The brush is made once from the layout colour, white by default, and held by background_, so
  // Colour hands out the same brush on every WM_CTLCOLOREDIT.
  if (!bkColor_) bkColor_ = kWhite;
  background_.Reset(::CreateSolidBrush(ToColorRef(*bkColor_)));
}

Edit::~Edit() {
  if (edit_ != nullptr) ::DestroyWindow(edit_);
}

void Edit::Attach(SkinWindow* window, Container* parent) {
  Control::Attach(window, parent);
  // Creates the child only once, and only after the window has its handle; if creation fails,
  // edit_ stays null and text_ keeps serving GetText.
  if (edit_ != nullptr || window == nullptr || window->GetHWND() == nullptr) return;
  edit_ = ::CreateWindowExW(0, L"EDIT", text_.c_str(), WS_CHILD | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0,
                            window->GetHWND(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (edit_ == nullptr) {
    RUN_LOG(LogLevel::Error, log_module::kToolkit) << L"create edit box " << name_ << L" failed. error code: " << ::GetLastError();
    return;
  }
  ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(window->Fonts().GdiFont(font_)), FALSE);
  ::SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void Edit::WindowDestroyed() {
  // Reads the child's text before dropping its handle, so GetText, which then falls back to text_,
  // keeps what was typed.
  text_ = GetText();
  edit_ = nullptr;  // destroyed with its parent
}

void Edit::Arrange(const Rect& rect, bool shown) {
  Control::Arrange(rect, shown);
  if (edit_ == nullptr) return;
  Rect inner = TextRect();
  // For a 12-pixel font in a 30-pixel-high control, line = min(30, 12 + 4 + 2) = 18, starting (30
  // - 18) / 2 = 6 pixels down.
  if (textPadding_ == Insets{}) {
    // By default the text sits 4 pixels in from the sides, one line high, in the middle.
    const int size = window_->Fonts().PixelSize(font_);
    const int line = std::min(rect.Height(), size + size / 3 + 2);
    inner = Rect{rect.left + 4, rect.top + (rect.Height() - line) / 2, rect.right - 4,
                 rect.top + (rect.Height() - line) / 2 + line};
  }
  ::MoveWindow(edit_, inner.left, inner.top, std::max(0, inner.Width()), std::max(0, inner.Height()), TRUE);
  ::ShowWindow(edit_, shown && !rect.Empty() ? SW_SHOWNA : SW_HIDE);
}

std::wstring Edit::GetText() const {
  if (edit_ == nullptr) return text_;
  const int length = ::GetWindowTextLengthW(edit_);
  if (length <= 0) return std::wstring();
  // One extra slot for the terminating null; the clamp trims to what was actually copied, never
  // past the length read first.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(edit_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
  return text;
}

void Edit::SetText(const std::wstring& text) {
  text_ = text;
  if (edit_ != nullptr) ::SetWindowTextW(edit_, text.c_str());
}

HBRUSH Edit::Colour(HDC dc) const {
  ::SetTextColor(dc, ToColorRef(textColor_.value_or(kBlack)));
  ::SetBkColor(dc, ToColorRef(bkColor_.value_or(kWhite)));
  return background_.Get();
}

// --- progress bar --------------------------------------------------------------------------------------

ProgressBar::ProgressBar(const ControlDesc& desc)
    : Control(desc), range_(desc.minValue, desc.maxValue, desc.value), foreImage_(Utf8ToWide(desc.foreImage)) {}

void ProgressBar::SetValue(int value) {
  // Repaints only when the range takes the value.
  if (range_.SetValue(value)) Invalidate();
}

void ProgressBar::PaintContent(Gdiplus::Graphics& graphics) {
  const int filled = range_.FilledWidth(pos_.Width());
  if (filled > 0) DrawImage(graphics, Image(foreImage_), Rect{pos_.left, pos_.top, pos_.left + filled, pos_.bottom});
}

}  // namespace toolkit
