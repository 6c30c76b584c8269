// The skinned window base: layout, lookups, notifications, timers and the modal loop. Windows need a
// display under Wine, so without one these tests skip; tests/wine/test_toolkit.py runs them under Xvfb.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/controls_win.h"
#include "toolkit/skin_resources_win.h"
#include "toolkit/skin_window_win.h"
#include "unit/support/zip_builder.h"

namespace {

using toolkit::Control;
using toolkit::Notification;
using toolkit::SkinResources;
using toolkit::SkinWindow;

// A 200 by 100 window whose row mixes a shown label, a hidden one and a button with resource text,
// plus a progress bar, an edit box and a preselected option.
constexpr char kLayout[] = R"(<Window size="200,100" captionheight="20">
  <Font id="0" name="Arial" size="12"/>
  <VerticalLayout name="root">
    <HorizontalLayout name="row" height="30">
      <Label name="first" width="50" padding="5,0,0,0" text="hello"/>
      <Label name="gone" width="20" visible="false"/>
      <Button name="btn" padding="10,5,10,5" text="btn_text" resourcetext="true"/>
    </HorizontalLayout>
    <Progress name="bar" height="4" min="0" max="100" value="10"/>
    <Edit name="edit" height="20"/>
    <Option name="opt" width="10" height="10" selected="true"/>
  </VerticalLayout>
</Window>)";

// SetUp probes with a throwaway popup and skips when none can be made, then loads the layout into
// the SkinResources singleton from an in-memory zip; TearDown clears the text lookup because the
// singleton outlives each test.
class SkinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "no display to create windows on";
    ::DestroyWindow(probe);
    const testing_support::BuiltZip zip = testing_support::BuildZip({{"test.xml", kLayout, true}});
    ASSERT_TRUE(SkinResources::Instance().OpenArchive(zip.bytes.data(), zip.bytes.size()));
  }
  void TearDown() override { SkinResources::Instance().SetTextLookup(nullptr); }
};

// A window whose reactions each test chooses.
class TestWindow : public SkinWindow {
 public:
  // The skin file is set before Create, which loads it from the archive opened in SetUp.
  TestWindow() { SetSkinFile(L"test.xml"); }
  std::vector<std::wstring> seen;
  std::function<void(TestWindow&, Notification&)> onNotify;
  std::function<bool(UINT)> onMessage;
  std::function<bool(TestWindow&)> onCloseRequest;
  int prepared = 0;
  bool layoutLoadedWithControls = false;

  // Records whether controls already exist when OnLayoutLoaded runs.
  void OnLayoutLoaded() override { layoutLoadedWithControls = FindControl(L"btn") != nullptr; }
  void OnPrepare() override { ++prepared; }
  bool OnCloseRequest() override { return onCloseRequest ? onCloseRequest(*this) : SkinWindow::OnCloseRequest(); }
  // Claims a message only when onMessage returns true for it.
  LRESULT HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    handled = onMessage && onMessage(message);
    return 0;
  }
  // Each notification is logged as type:sender:timerId before the test hook runs, so the hook's
  // own count includes the current one.
  void Notify(Notification& n) override {
    seen.push_back(n.type + L":" + n.senderName + L":" + std::to_wstring(n.timerId));
    if (onNotify) onNotify(*this, n);
    SkinWindow::Notify(n);
  }
};

TEST_F(SkinWindowTest, BuildsTheLayoutAndPlacesEveryShownControl) {
  TestWindow window;
  ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  EXPECT_TRUE(window.layoutLoadedWithControls);
  RECT rect{};
  ::GetWindowRect(window.GetHWND(), &rect);
  EXPECT_EQ(rect.right - rect.left, 200);  // the system frame takes nothing
  EXPECT_EQ(rect.bottom - rect.top, 100);

  SkinResources::Instance().SetTextLookup([](const std::wstring& id) { return id == L"btn_text" ? L"Click" : id; });
  Control* button = window.FindControl(L"btn");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetText(), L"btn_text");
  EXPECT_EQ(button->GetShownText(), L"Click");
  EXPECT_EQ(window.FindControl(L"first")->GetShownText(), L"hello");
  EXPECT_EQ(window.FindControl(L"nothing"), nullptr);
  EXPECT_EQ(window.FindControl<toolkit::ProgressBar>(L"btn"), nullptr);

  window.UpdateLayout();
  // The first label ends at 5 + 50 = 55 and the button's padding "10,5,10,5" puts it at 65..190 by
  // 5..25 in the 30-pixel row; showing the 20-wide label moves its left edge to 85.
  EXPECT_EQ(button->GetPos(), (toolkit::Rect{65, 5, 190, 25}));  // the hidden label takes no room
  window.FindControl(L"gone")->SetVisible(true);
  window.UpdateLayout();
  EXPECT_EQ(button->GetPos(), (toolkit::Rect{85, 5, 190, 25}));

  auto* bar = window.FindControl<toolkit::ProgressBar>(L"bar");
  ASSERT_NE(bar, nullptr);
  // 150 is above the maximum of 100 and is refused, leaving 10; 100 itself is accepted.
  bar->SetValue(150);
  EXPECT_EQ(bar->GetValue(), 10);
  bar->SetValue(100);
  EXPECT_EQ(bar->GetValue(), 100);

  auto* edit = window.FindControl<toolkit::Edit>(L"edit");
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->GetEditHandle(), nullptr);
  edit->SetText(L"C:\\Games\\");
  EXPECT_EQ(edit->GetText(), L"C:\\Games\\");
  EXPECT_TRUE(window.FindControl<toolkit::Option>(L"opt")->IsSelected());

  ::DestroyWindow(window.GetHWND());
  // Destroying the handle from outside clears the window's own handle.
  EXPECT_EQ(window.GetHWND(), nullptr);
  EXPECT_EQ(edit->GetText(), L"C:\\Games\\");  // kept when the edit box went with the window
  // SetTimer reports false once there is no window to hold the timer.
  EXPECT_FALSE(button->SetTimer(1, 10));         // harmless once the window is gone
}

// WindowInit starts timer 7 on bar and 8 on btn; 8 kills itself on its first tick, and on the
// third tick of 7 Close(42) ends the modal loop with 42.
TEST_F(SkinWindowTest, ModalLoopEndsWithTheCloseCodeAfterOneWindowInitAndTimers) {
  TestWindow window;
  window.onNotify = [](TestWindow& self, Notification& n) {
    if (n.type == toolkit::kNotifyWindowInit) {
      self.FindControl(L"bar")->SetTimer(7, 10);
      self.FindControl(L"btn")->SetTimer(8, 10);
    }
    if (n.type == toolkit::kNotifyTimer && n.timerId == 8) n.sender->KillTimer(8);
    if (n.type == toolkit::kNotifyTimer && n.timerId == 7 &&
        std::count(self.seen.begin(), self.seen.end(), L"timer:bar:7") == 3) {
      self.Close(42);
    }
  };
  ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  EXPECT_EQ(window.ShowModal(), 42u);
  // OnPrepare ran exactly once across Create and ShowModal.
  EXPECT_EQ(window.prepared, 1);
  ASSERT_FALSE(window.seen.empty());
  EXPECT_EQ(window.seen.front(), L"windowinit::0");
  EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), L"windowinit::0"), 1);
  EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), L"timer:btn:8"), 1);
  EXPECT_EQ(window.GetHWND(), nullptr);
}

// Close is called from a worker thread while the private message it posted is handled by
// HandleCustomMessage on the thread that created the window; the sleep gives the loop time to
// deliver that message before the close.
TEST_F(SkinWindowTest, CloseFromAnotherThreadAndPrivateMessagesReachTheWindowThread) {
  TestWindow window;
  const DWORD windowThread = ::GetCurrentThreadId();
  constexpr UINT kPrivate = WM_USER + 100;
  DWORD privateSeenOn = 0;
  window.onMessage = [&](UINT message) {
    if (message != kPrivate) return false;
    privateSeenOn = ::GetCurrentThreadId();
    return true;
  };
  ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  HWND handle = window.GetHWND();
  std::thread worker([&] {
    ::PostMessageW(handle, kPrivate, 0, 0);
    ::Sleep(50);
    window.Close(7);
  });
  EXPECT_EQ(window.ShowModal(), 7u);
  worker.join();
  EXPECT_EQ(privateSeenOn, windowThread);
}

// A quit message ends the modal loop with 0 without destroying the window and is posted again so
// an outer loop still sees code 5; a system-menu close also gives 0.
TEST_F(SkinWindowTest, QuitEndsTheLoopAndIsPostedAgainAndSystemCloseGivesZero) {
  {
    TestWindow window;
    window.onNotify = [](TestWindow&, Notification& n) {
      if (n.type == toolkit::kNotifyWindowInit) ::PostQuitMessage(5);
    };
    ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
    EXPECT_EQ(window.ShowModal(), 0u);
    MSG quit{};
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 5u);
    EXPECT_NE(window.GetHWND(), nullptr);  // the loop ended, the window is still there
  }
  TestWindow window;
  window.onNotify = [](TestWindow& self, Notification& n) {
    if (n.type == toolkit::kNotifyWindowInit) ::PostMessageW(self.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
  };
  ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  EXPECT_EQ(window.ShowModal(), 0u);
}

// Returning false from OnCloseRequest keeps the window open: the first ask posts WM_CLOSE, which
// asks again, and the second calls Close(7), which is not asked about.
TEST_F(SkinWindowTest, AWindowMayKeepItselfOpenWhenTheSystemClosesIt) {
  // The system menu's close and another program's WM_CLOSE are asked about; Close() itself is not.
  TestWindow window;
  int asked = 0;
  window.onCloseRequest = [&](TestWindow& self) {
    if (++asked == 1) {
      ::PostMessageW(self.GetHWND(), WM_CLOSE, 0, 0);
    } else {
      self.Close(7);
    }
    return false;
  };
  window.onNotify = [](TestWindow& self, Notification& n) {
    if (n.type == toolkit::kNotifyWindowInit) ::PostMessageW(self.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
  };
  ASSERT_NE(window.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  EXPECT_EQ(window.ShowModal(), 7u);
  EXPECT_EQ(asked, 2);
}

// Both a file absent from the archive and a layout with an element the parser does not know make
// Create return null, and lookups on such a window find nothing.
TEST_F(SkinWindowTest, CreationFailsWhenTheLayoutCannotBeLoaded) {
  TestWindow missing;
  missing.SetSkinFile(L"missing.xml");
  EXPECT_EQ(missing.Create(nullptr, L"test", WS_POPUP, 0), nullptr);

  const testing_support::BuiltZip zip = testing_support::BuildZip({{"bad.xml", "<Window size=\"1,1\"><Lable/></Window>"}});
  ASSERT_TRUE(SkinResources::Instance().OpenArchive(zip.bytes.data(), zip.bytes.size()));
  TestWindow bad;
  bad.SetSkinFile(L"bad.xml");
  EXPECT_EQ(bad.Create(nullptr, L"test", WS_POPUP, 0), nullptr);
  EXPECT_EQ(bad.FindControl(L"anything"), nullptr);
}

}  // namespace
