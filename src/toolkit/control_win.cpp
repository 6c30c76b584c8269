/*
 * Holds the base control and the layout container of the skin toolkit, plus the factory that
 * builds a control tree from its descriptions. Controls reach their window only through window_
 * and parent_, which Attach sets for a whole subtree. Calls made before Attach, such as timers,
 * focus, invalidation, images and fonts, do nothing or return false or null. Layout runs top down:
 * a container asks each child for a BoxItem, passes the items to ArrangeBox and gives each child
 * its rectangle. Painting and hit testing walk the same tree, containers clipping their children
 * to their own bounds.
 */
#include "toolkit/control_win.h"

#include <algorithm>

#include "toolkit/controls_win.h"
#include "toolkit/skin_resources_win.h"
#include "toolkit/skin_window_win.h"
#include "util/text_convert.h"

namespace toolkit {

// The UTF-8 texts of the description are converted to wide strings once, here.
Control::Control(const ControlDesc& desc)
    : name_(Utf8ToWide(desc.name)),
      text_(Utf8ToWide(desc.text)),
      tooltip_(Utf8ToWide(desc.tooltip)),
      resourceText_(desc.resourceText),
      visible_(desc.visible),
      width_(desc.width),
      height_(desc.height),
      autoHeight_(desc.autoHeight),
      padding_(desc.padding),
      textPadding_(desc.textPadding),
      bkColor_(desc.bkColor),
      textColor_(desc.textColor),
      borderColor_(desc.borderColor),
      borderSize_(desc.borderSize),
      font_(desc.font),
      align_(desc.align),
      valign_(desc.valign),
      multiline_(desc.multiline),
      bkImage_(Utf8ToWide(desc.bkImage)) {}

Control::~Control() = default;

void Control::SetText(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  // An auto-height control's height depends on its text, so a text change needs a new layout and
  // not just a repaint.
  if (autoHeight_) NeedLayout();
  Invalidate();
}

std::wstring Control::GetShownText() const {
  // With resourceText_ set, the stored text is a key looked up in the skin resources instead of
  // the text shown.
  return resourceText_ ? SkinResources::Instance().LookupText(GetText()) : GetText();
}

std::wstring Control::GetShownToolTip() const {
  return resourceText_ && !tooltip_.empty() ? SkinResources::Instance().LookupText(tooltip_) : tooltip_;
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Visibility changes the space items take, so a new layout is requested.
  NeedLayout();
}

bool Control::IsShown() const {
  // A control counts as shown only when it and every container above it are visible.
  for (const Control* control = this; control != nullptr; control = control->parent_) {
    if (!control->visible_) return false;
  }
  return true;
}

void Control::SetBkImage(const std::wstring& path) {
  if (path == bkImage_) return;
  bkImage_ = path;
  Invalidate();
}

bool Control::SetTimer(UINT id, UINT periodMs) { return window_ != nullptr && window_->SetTimer(this, id, periodMs); }

bool Control::KillTimer(UINT id) { return window_ != nullptr && window_->KillTimer(this, id); }

void Control::SetFocus() {
  if (window_ != nullptr) window_->SetFocusControl(this);
}

void Control::Attach(SkinWindow* window, Container* parent) {
  window_ = window;
  parent_ = parent;
}

void Control::Arrange(const Rect& rect, bool) { pos_ = rect; }

int Control::DesiredHeight(int) { return std::max(1, height_); }

BoxItem Control::LayoutItem(int availableWidth) {
  BoxItem item;
  item.visible = visible_;
  item.width = width_;
  item.padding = padding_;
  // The height is measured at the width the control will get: with no fixed width, an available
  // 200 and padding 10 on each side, it is measured at 180.
  if (autoHeight_ && visible_) {
    const int width = width_ > 0 ? width_ : std::max(0, availableWidth - padding_.left - padding_.right);
    item.height = std::max(1, DesiredHeight(width));
  } else {
    item.height = height_;
  }
  return item;
}

void Control::Paint(Gdiplus::Graphics& graphics) {
  // Border is drawn last so that it sits above the background, the image and the content.
  if (!visible_ || pos_.Empty()) return;
  if (bkColor_) FillRect(graphics, pos_, *bkColor_);
  if (!bkImage_.empty()) DrawImage(graphics, Image(bkImage_), pos_);
  PaintContent(graphics);
  if (borderColor_) DrawBorder(graphics, pos_, *borderColor_, borderSize_);
}

Control* Control::HitTest(int x, int y) {
  return visible_ && TakesMouse() && pos_.Contains(x, y) ? this : nullptr;
}

Control* Control::FindByName(std::wstring_view name) { return name_ == name ? this : nullptr; }

void Control::Invalidate() const {
  if (window_ != nullptr) window_->Invalidate();
}

void Control::NeedLayout() const {
  if (window_ != nullptr) window_->NeedLayout();
}

bool Control::IsHot() const { return window_ != nullptr && window_->IsHot(this); }

bool Control::IsPushed() const { return window_ != nullptr && window_->IsPushed(this); }

Gdiplus::Bitmap* Control::Image(const std::wstring& path) const {
  return window_ != nullptr ? window_->Images().Get(path) : nullptr;
}

const Gdiplus::Font* Control::FontFor(std::wstring_view text) const {
  return window_ != nullptr ? window_->Fonts().Get(font_, text) : nullptr;
}

Rect Control::TextRect() const {
  return Rect{pos_.left + textPadding_.left, pos_.top + textPadding_.top, pos_.right - textPadding_.right,
              pos_.bottom - textPadding_.bottom};
}

void Control::PaintText(Gdiplus::Graphics& graphics, Argb defaultColour) const {
  const std::wstring text = GetShownText();
  if (text.empty()) return;
  TextStyle style;
  style.font = FontFor(text);
  style.colour = textColor_.value_or(defaultColour);
  style.align = align_;
  style.valign = valign_;
  style.multiline = multiline_;
  DrawText(graphics, text, TextRect(), style);
}

// --- containers ----------------------------------------------------------------------------------------

Container::Container(const ControlDesc& desc, Axis axis) : Control(desc), axis_(axis) {}

void Container::Attach(SkinWindow* window, Container* parent) {
  Control::Attach(window, parent);
  // Re-attaching a container moves its whole subtree to the new window.
  for (const auto& child : children_) child->Attach(window, this);
}

void Container::WindowDestroyed() {
  for (const auto& child : children_) child->WindowDestroyed();
}

std::vector<BoxItem> Container::Items(int width) {
  std::vector<BoxItem> items;
  items.reserve(children_.size());
  for (const auto& child : children_) items.push_back(child->LayoutItem(width));
  return items;
}

void Container::Arrange(const Rect& rect, bool shown) {
  Control::Arrange(rect, shown);
  // Children are measured at the container's own width, so auto-height children are measured
  // before they are placed.
  const std::vector<BoxItem> items = Items(rect.Width());
  const std::vector<Rect> rects = ArrangeBox(axis_, rect, items);
  for (size_t i = 0; i < children_.size(); ++i) {
    // ArrangeBox returns one rectangle per item in order, so index i matches child i; a child
    // inside a hidden container is arranged as not shown.
    children_[i]->Arrange(rects[i], shown && children_[i]->IsVisible());
  }
}

// An empty or fully hidden container still reports a height of 1.
int Container::DesiredHeight(int width) { return std::max(1, NaturalHeight(axis_, Items(width))); }

void Container::Paint(Gdiplus::Graphics& graphics) {
  if (!visible_ || pos_.Empty()) return;
  if (bkColor_) FillRect(graphics, pos_, *bkColor_);
  if (!bkImage_.empty()) DrawImage(graphics, Image(bkImage_), pos_);
  // Children stay inside their container, as a negative padding must not paint over a neighbour page.
  const Gdiplus::GraphicsState state = graphics.Save();
  graphics.IntersectClip(Gdiplus::Rect(pos_.left, pos_.top, pos_.Width(), pos_.Height()));
  for (const auto& child : children_) child->Paint(graphics);
  graphics.Restore(state);
  if (borderColor_) DrawBorder(graphics, pos_, *borderColor_, borderSize_);
}

Control* Container::HitTest(int x, int y) {
  if (!visible_ || !pos_.Contains(x, y)) return nullptr;
  // Children are tested in reverse, so the one painted last, and therefore on top, wins; a click
  // on the container's empty space returns null, not the container.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    if (Control* hit = (*child)->HitTest(x, y)) return hit;
  }
  return nullptr;
}

Control* Container::FindByName(std::wstring_view name) {
  if (name_ == name) return this;
  for (const auto& child : children_) {
    if (Control* found = child->FindByName(name)) return found;
  }
  return nullptr;
}

std::unique_ptr<Control> BuildControl(const ControlDesc& desc) {
  std::unique_ptr<Control> control;
  switch (desc.kind) {
    case ControlKind::kVerticalLayout:
    case ControlKind::kHorizontalLayout: {
      auto container = std::make_unique<Container>(
          desc, desc.kind == ControlKind::kVerticalLayout ? Axis::kVertical : Axis::kHorizontal);
      // Children are built recursively in description order, which is also their layout and paint
      // order.
      for (const ControlDesc& child : desc.children) container->Add(BuildControl(child));
      control = std::move(container);
      break;
    }
    case ControlKind::kSpacer:
      control = std::make_unique<Control>(desc);
      break;
    case ControlKind::kLabel:
      control = std::make_unique<Label>(desc);
      break;
    case ControlKind::kButton:
      control = std::make_unique<Button>(desc);
      break;
    case ControlKind::kOption:
      control = std::make_unique<Option>(desc);
      break;
    case ControlKind::kEdit:
      control = std::make_unique<Edit>(desc);
      break;
    case ControlKind::kProgress:
      control = std::make_unique<ProgressBar>(desc);
      break;
  }
  return control;
}

}  // namespace toolkit
