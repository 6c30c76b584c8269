/*
 * Builds a skinned modal yes/no box and runs it. ShowMessageBox creates the window, fills the
 * controls that OnLayoutLoaded found, centres it and blocks in ShowModal. Notify turns a click
 * into the box's result.
 */
#include "ui/message_box_win.h"

#include <memory>

#include "toolkit/dpi_awareness_win.h"
#include "ui/program_resources_win.h"

namespace {
constexpr DWORD kMessageBoxStyle = 0x96C80000;  // popup, visible, caption, system menu, clipping
constexpr UINT kYes = 1;
constexpr UINT kNo = 0;
}  // namespace

CMessageBox::CMessageBox() {
  SetSkinFile(L"messagebox.xml");
  toolkit::RequestSystemDpiAwareness();
}

CMessageBox::~CMessageBox() = default;

UINT CMessageBox::GetSkinResourceId() const { return GetProgramResources().skinArchiveId; }

void CMessageBox::OnLayoutLoaded() {
  // Any lookup can yield null when the layout lacks that name, so SetTexts and SetButtons check
  // each pointer and skip missing controls.
  titleLabel_ = FindControl(L"title_label");
  contentLabel_ = FindControl(L"content_label");
  yesButton_ = FindControl(L"yes_btn");
  noButton_ = FindControl(L"no_btn");
}

void CMessageBox::SetTexts(const std::wstring& titleText, const std::wstring& contentText) {
  if (titleLabel_ != nullptr) titleLabel_->SetText(titleText);
  if (contentLabel_ != nullptr) contentLabel_->SetText(contentText);
}

void CMessageBox::SetButtons(const std::wstring& yesText, const std::wstring& noText) {
  if (yesButton_ != nullptr) {
    if (!yesText.empty()) {
      yesButton_->SetText(yesText);
      yesButton_->SetVisible(true);
      // With both texts given, yes holds the focus, since no only takes it below when yesText is
      // empty.
      yesButton_->SetFocus();
    } else {
      yesButton_->SetVisible(false);
    }
  }
  if (noButton_ != nullptr) {
    if (!noText.empty()) {
      noButton_->SetText(noText);
      noButton_->SetVisible(true);
      // For example, yesText "" and noText "OK" leave a single focused OK button.
      if (yesText.empty()) noButton_->SetFocus();
    } else {
      noButton_->SetVisible(false);
    }
  }
}

void CMessageBox::Notify(toolkit::Notification& notification) {
  if (notification.type == toolkit::kNotifyClick) {
    if (notification.senderName == L"yes_btn") {
      Close(kYes);
    } else if (notification.senderName == L"no_btn" || notification.senderName == L"close_btn") {
      Close(kNo);
    }
  }
  // Every notification, the handled clicks included, still goes on to the base window.
  SkinWindow::Notify(notification);
}

UINT ShowMessageBox(HWND owner, const std::wstring& contentText, const std::wstring& titleText,
                    const std::wstring& yesText, const std::wstring& noText) {
  auto box = std::make_unique<CMessageBox>();
  // A failed Create returns 0, which callers cannot tell apart from a no.
  if (box->Create(owner, L"MessageBox", kMessageBoxStyle, WS_EX_WINDOWEDGE) == nullptr) return kNo;
  box->SetTexts(titleText, contentText);
  box->SetButtons(yesText, noText);
  box->CenterWindow();
  return box->ShowModal();
}
