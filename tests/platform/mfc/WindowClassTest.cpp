// CWnd: message maps of a class and its base, commands and notifications from child controls,
// reflection of owner-draw and colour messages to the control's own object, subclassing of
// existing windows, PreTranslateMessage, the handle maps and PostNcDestroy; CMenu pop-ups with
// owner-drawn items tracked in their modal loop; AfxMessageBox through the application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "ids.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ModalDriver.h"

using usertest::ModalDriver;
using usertest::Press;

namespace {

constexpr UINT ID_BUTTON = 10;
constexpr UINT ID_OWNERDRAWN = 11;
constexpr UINT ID_LABEL = 12;
constexpr COLORREF kDrawn = RGB(10, 200, 30);

// A button that draws itself: WM_DRAWITEM, sent to its parent, is reflected to it.
class SwatchButton : public CButton {
 public:
  int draws = 0;
  UINT lastAction = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++draws;
    lastAction = dis->itemAction;
    CDC* dc = CDC::FromHandle(dis->hDC);
    dc->FillSolidRect(&dis->rcItem, kDrawn);
  }
};

// A label that picks its own colours through the reflected WM_CTLCOLOR.
class ColouredLabel : public CStatic {
 public:
  int subclassed = 0;
  CBrush brush;
  ColouredLabel() { brush.CreateSolidBrush(RGB(0, 0, 255)); }

 protected:
  void PreSubclassWindow() override { ++subclassed; }
  afx_msg HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetBkColor(RGB(0, 0, 255));
    return static_cast<HBRUSH>(brush.m_hObject);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ColouredLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class BaseFrame : public CWnd {
 public:
  std::vector<std::string> log;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    log.push_back("base size " + std::to_string(cx));
  }
  afx_msg void OnTimer(UINT_PTR id) { log.push_back("base timer " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseFrame, CWnd)
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

class Frame : public BaseFrame {
 public:
  static inline int destroyed = 0;
  bool deleteSelf = false;
  int created = 0, clicks = 0, menuDraws = 0, prefiltered = 0;
  ~Frame() override { ++destroyed; }

  BOOL PreTranslateMessage(MSG* msg) override {
    // Swallows the F2 key before it reaches any window.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) {
      ++prefiltered;
      return TRUE;
    }
    return BaseFrame::PreTranslateMessage(msg);
  }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    ++created;
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    log.push_back("frame timer " + std::to_string(id));
    KillTimer(id);
  }
  afx_msg void OnButton() { ++clicks; }
  afx_msg void OnOpen() { log.push_back("open"); }
  void PostNcDestroy() override {
    if (deleteSelf) delete this;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, BaseFrame)
ON_WM_CREATE()
ON_WM_TIMER()
ON_BN_CLICKED(ID_BUTTON, OnButton)
ON_COMMAND(ID_OPEN, OnOpen)
END_MESSAGE_MAP()

// Saves a window's pixels for a look at them (beside the demo dialog's picture), once its
// thread has painted it: the picture has stopped changing and shows the button face and black
// (text, frames).
void SavePicture(HWND hwnd, const char* name) {
  COLORREF c = GetSysColor(COLOR_BTNFACE);
  uint32_t face = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  std::vector<uint32_t> last;
  for (int i = 0; i < 200; ++i) {
    int w = 0, h = 0;
    auto px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
    bool inked = std::any_of(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
    bool faced = std::any_of(px.begin(), px.end(), [face](uint32_t p) { return (p & 0xFFFFFF) == face; });
    if (inked && faced && px == last) break;
    last = std::move(px);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto dir = std::filesystem::temp_directory_path() / "montaro_mfc_demo";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(hwnd, false, (dir / name).string()));
}

constexpr UINT ID_NOTIFIER = 13;
constexpr UINT NC_PING = 0x7001;  // a private notification code

// A control that takes its own NC_PING first; it passes it on to the parent when asked to.
class Notifier : public CWnd {
 public:
  int reflected = 0;
  BOOL passOn = FALSE;

 protected:
  afx_msg BOOL OnPing(NMHDR*, LRESULT* result) {
    ++reflected;
    *result = 5;
    return !passOn;
  }
  afx_msg BOOL OnChangeReflected() {
    ++reflected;
    return FALSE;  // the parent sees the command too
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Notifier, CWnd)
ON_NOTIFY_REFLECT_EX(NC_PING, OnPing)
ON_CONTROL_REFLECT_EX(EN_CHANGE, OnChangeReflected)
END_MESSAGE_MAP()

class NotifyParent : public CWnd {
 public:
  int pings = 0, changes = 0;

 protected:
  afx_msg void OnPing(NMHDR* hdr, LRESULT* result) {
    ++pings;
    EXPECT_EQ(hdr->idFrom, ID_NOTIFIER);
    *result = 9;
  }
  afx_msg void OnChange() { ++changes; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NotifyParent, CWnd)
ON_NOTIFY(NC_PING, ID_NOTIFIER, OnPing)
ON_EN_CHANGE(ID_NOTIFIER, OnChange)
END_MESSAGE_MAP()

class WindowClass : public ::testing::Test {
 protected:
  Frame* MakeFrame(Frame* f) {
    EXPECT_TRUE(f->CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                            CRect(20, 20, 320, 220), nullptr, 0));
    return f;
  }
  user::TestDriver driver;
};

TEST_F(WindowClass, MessageMapsOfAClassAndItsBaseAndCommandsFromChildren) {
  Frame f;
  MakeFrame(&f);
  EXPECT_EQ(f.created, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(f.m_hWnd), &f);
  // A message only the base class maps reaches the base handler; one both map reaches the
  // derived class's.
  f.log.clear();
  f.SetWindowPos(nullptr, 0, 0, 250, 100, SWP_NOMOVE | SWP_NOZORDER);
  f.SetTimer(5, 1, nullptr);
  driver.AdvanceTime(10);
  usertest::WaitUntil([&] {
    driver.PumpUntilIdle();
    return f.log.size() >= 2;
  });
  EXPECT_EQ(f.log, (std::vector<std::string>{"base size 250", "frame timer 5"}));
  // A click on a push button comes back as its BN_CLICKED command; a menu command by its id.
  CButton button;
  ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &f, ID_BUTTON));
  driver.Click(button.m_hWnd, POINT{20, 10});
  driver.PumpUntilIdle();
  EXPECT_EQ(f.clicks, 1);
  f.SendMessage(WM_COMMAND, MAKEWPARAM(ID_OPEN, 0), 0);
  EXPECT_EQ(f.log.back(), "open");
  // The top-level parent goes up through parents and then owners; the parent owner only
  // through parents.
  CWnd owned;
  ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0), "Owned", WS_POPUP, 0, 0, 50, 50, f.m_hWnd, nullptr));
  CButton inner;
  ASSERT_TRUE(inner.Create("In", WS_CHILD, CRect(0, 0, 10, 10), &owned, 1));
  EXPECT_EQ(button.GetTopLevelParent(), &f);
  EXPECT_EQ(inner.GetTopLevelParent(), &f);
  EXPECT_EQ(inner.GetParentOwner(), &owned);
  EXPECT_EQ(f.GetTopLevelParent(), &f);
  owned.DestroyWindow();
  // A window without an object of its own gets a temporary one.
  CWnd* temp = CWnd::FromHandle(::GetDesktopWindow());
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDesktopWindow()), nullptr);
  f.DestroyWindow();
  EXPECT_EQ(f.m_hWnd, nullptr);
}

TEST_F(WindowClass, NotificationsReachTheControlFirstThenItsParent) {
  NotifyParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  Notifier child;
  ASSERT_TRUE(child.Create(AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 10, 10), &parent, ID_NOTIFIER));
  NMHDR hdr{child.m_hWnd, ID_NOTIFIER, NC_PING};
  struct Case {
    BOOL passOn;
    int pings;
    LRESULT result;
  } cases[] = {{FALSE, 0, 5}, {TRUE, 1, 9}};
  for (const Case& k : cases) {
    child.passOn = k.passOn;
    parent.pings = 0;
    LRESULT r = parent.SendMessage(WM_NOTIFY, ID_NOTIFIER, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(parent.pings, k.pings) << k.passOn;
    EXPECT_EQ(r, k.result) << k.passOn;
  }
  EXPECT_EQ(child.reflected, 2);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(ID_NOTIFIER, EN_CHANGE), reinterpret_cast<LPARAM>(child.m_hWnd));
  EXPECT_EQ(child.reflected, 3);
  EXPECT_EQ(parent.changes, 1);
  parent.DestroyWindow();
}

TEST_F(WindowClass, OwnerDrawAndColourMessagesAreReflectedToTheControl) {
  Frame f;
  MakeFrame(&f);
  SwatchButton swatch;
  ASSERT_TRUE(swatch.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &f, ID_OWNERDRAWN));
  // A label made by the window layer and subclassed afterwards.
  HWND raw = ::CreateWindowEx(0, "Static", "Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 100, 10, 80, 20, f.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_LABEL)), nullptr, nullptr);
  ColouredLabel label;
  ASSERT_TRUE(label.SubclassDlgItem(ID_LABEL, &f));
  EXPECT_EQ(label.m_hWnd, raw);
  EXPECT_EQ(label.subclassed, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), &label);
  f.Invalidate();
  f.UpdateWindow();
  driver.PumpUntilIdle();
  EXPECT_GE(swatch.draws, 1);
  EXPECT_EQ(swatch.lastAction, static_cast<UINT>(ODA_DRAWENTIRE));
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(swatch.m_hWnd, true, &w, &h);
  ASSERT_EQ(px.size(), 50u * 30u);
  EXPECT_EQ(px[15 * w + 25] & 0xFFFFFF, 0x0AC81Eu);  // kDrawn as xRGB
  px = user::TestDriver::ReadPixels(label.m_hWnd, true, &w, &h);
  ASSERT_EQ(px.size(), 80u * 20u);
  EXPECT_EQ(px[(h - 2) * w + (w - 2)] & 0xFFFFFF, 0x0000FFu);  // the label's own brush
  // Unsubclassing gives the window its own procedure back.
  EXPECT_EQ(label.UnsubclassWindow(), raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  f.DestroyWindow();
}

TEST_F(WindowClass, PostNcDestroyMayDeleteTheObjectAndTheMapForgetsIt) {
  Frame::destroyed = 0;
  Frame* f = new Frame;
  f->deleteSelf = true;
  MakeFrame(f);
  HWND h = f->m_hWnd;
  ::DestroyWindow(h);
  EXPECT_EQ(Frame::destroyed, 1);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(WindowClass, PreTranslateMessageSeesKeysBeforeTheirWindow) {
  Frame f;
  MakeFrame(&f);
  f.SetFocus();
  driver.Press(VK_F2);
  driver.Press(VK_F3);
  for (int i = 0; i < 10 && AfxGetApp(); ++i) {
    MSG msg;
    if (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  EXPECT_EQ(f.prefiltered, 1);
  f.DestroyWindow();
}

// A pop-up menu whose items are drawn by the menu object.
class SwatchMenu : public CMenu {
 public:
  int measured = 0, drawn = 0;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    ++measured;
    mis->itemWidth = 80;
    mis->itemHeight = 20;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++drawn;
    CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 0) : kDrawn);
  }
};

TEST_F(WindowClass, TrackPopupMenuRunsItsLoopAndOwnerDrawnItemsAskTheMenuObject) {
  Frame f;
  MakeFrame(&f);
  SwatchMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_OWNERDRAW, ID_OPEN, reinterpret_cast<LPCTSTR>(1));
  menu.AppendMenu(MF_OWNERDRAW, ID_SAVE, reinterpret_cast<LPCTSTR>(2));
  std::atomic<COLORREF> seen{0};
  BOOL chosen;
  {
    ModalDriver drive("#32768", nullptr, [&](HWND popup) {
      ASSERT_NE(popup, nullptr);
      // The menu window may still be sizing itself when it is found, so a
      // fresh DC is taken for every look; a loaded machine gets ten seconds.
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (seen.load() != kDrawn && std::chrono::steady_clock::now() < until) {
        HDC dc = ::GetDC(popup);
        seen = ::GetPixel(dc, 40, 30);  // the second item, not selected
        ::ReleaseDC(popup, dc);
        if (seen.load() != kDrawn) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      SavePicture(popup, "owner_drawn_menu.png");
      Press(VK_DOWN);
      Press(VK_DOWN);
      Press(VK_RETURN);
    });
    chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, 50, 50, &f);
  }
  EXPECT_EQ(chosen, static_cast<BOOL>(ID_SAVE));
  EXPECT_EQ(menu.measured, 2);
  EXPECT_GE(menu.drawn, 2);
  EXPECT_EQ(seen.load(), kDrawn);
  // Without TPM_RETURNCMD the choice comes to the owner as a command.
  f.log.clear();
  {
    ModalDriver drive("#32768", nullptr, [&](HWND popup) {
      ASSERT_NE(popup, nullptr);
      Press(VK_DOWN);
      Press(VK_RETURN);
    });
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN, 50, 50, &f));
  }
  driver.PumpUntilIdle();
  EXPECT_EQ(f.log, (std::vector<std::string>{"open"}));
  f.DestroyWindow();
}

TEST_F(WindowClass, AfxMessageBoxComesThroughTheApplicationObject) {
  ASSERT_NE(AfxGetApp(), nullptr);
  int result;
  {
    ModalDriver drive("#32770", AfxGetApp()->m_pszAppName, [&](HWND box) {
      ASSERT_NE(box, nullptr);
      SavePicture(box, "message_box.png");
      Press(VK_ESCAPE);
    });
    result = AfxMessageBox("Stop the export?", MB_YESNOCANCEL | MB_ICONQUESTION);
  }
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
