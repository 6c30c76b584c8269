// The program's own question and warning box, drawn from "messagebox.xml" in the skin archive. Texts
// arrive already translated; nothing is looked up here.
//
//   if (ShowMessageBox(mainWindow, GetText(L"sure_to_exit_install"), GetText(L"wnd_exit_title"),
//                      GetText(L"text_yes"), GetText(L"text_no")) == 1) { ... }
#pragma once

#include <windows.h>

#include <string>

#include "toolkit/skin_window_win.h"

class CMessageBox : public toolkit::SkinWindow {
 public:
  CMessageBox();
  ~CMessageBox() override;

  // Labels and shows the buttons whose text is not empty and hides the others; the first shown
  // button takes the keyboard focus.
  void SetButtons(const std::wstring& yesText, const std::wstring& noText);
  void SetTexts(const std::wstring& titleText, const std::wstring& contentText);

 protected:
  void OnLayoutLoaded() override;
  UINT GetSkinResourceId() const override;
  void Notify(toolkit::Notification& notification) override;

 private:
  toolkit::Control* titleLabel_ = nullptr;
  toolkit::Control* contentLabel_ = nullptr;
  toolkit::Control* yesButton_ = nullptr;
  toolkit::Control* noButton_ = nullptr;
};

// Runs a box modally over `owner` (or over the work area when there is none) and returns 1 when the
// yes button closed it, 0 for the no button, the close button or any other way of closing. An empty
// yesText or noText removes that button.
UINT ShowMessageBox(HWND owner, const std::wstring& contentText, const std::wstring& titleText,
                    const std::wstring& yesText, const std::wstring& noText);
