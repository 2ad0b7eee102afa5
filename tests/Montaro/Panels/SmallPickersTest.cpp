// The small pickers and tip windows: the 3 x 3 direction picker, the search and duration boxes,
// the half-transparent position tip and the gradient pop-up menu, each driven through its window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "Montaro/Panels/DurationDlg.h"
#include "Montaro/Panels/MenuDlg.h"
#include "Montaro/Panels/SearchParamDlg.h"
#include "Montaro/Panels/SelectDirectionDlg.h"
#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "PanelTestApp.h"
#include "TempFolder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;
using usertest::Press;

namespace {

class SmallPickersTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  PanelTestApp app{folder.path()};
};

// Plays input into the first dialog that shows up, as soon as it is visible: the pop-up menu has
// no control to take the keyboard focus, which ModalDriver would wait for.
class ShownDriver {
 public:
  explicit ShownDriver(std::function<void(HWND)> actions)
      : thread_([actions = std::move(actions)] { actions(ModalDriver::WaitFor("#32770")); }) {}
  ~ShownDriver() { thread_.join(); }

 private:
  std::thread thread_;
};

// Waits until the dialog's modal loop has handled and painted all it had to (its queue is idle)
// and the pixel passes `painted`.
void WaitForPixel(HWND h, POINT p, const std::function<bool(COLORREF)>& painted) {
  usertest::WaitUntil([&] { return user::TestDriver().PumpUntilIdle() && painted(ClientPixel(h, p.x, p.y)); });
}

// The centre of square i of the direction picker, in its client coordinates.
POINT CellCentre(int i) { return POINT{21 * (i % 3) + 10, 21 * (i / 3) + 10}; }

TEST_F(SmallPickersTest, DirectionPickerOpensUnderTheButtonAndTakesTheSquareClicked) {
  CSelectDirectionDlg dlg;
  dlg.m_rcPosition = CRect(200, 151, 300, 251);
  dlg.m_nSelected = 4;
  CRect window;
  COLORREF selected = 0, other = 0, gap = 0;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::GetWindowRect(h, &window);
    WaitForPixel(h, CellCentre(4), [](COLORREF c) { return c == RGB(150, 180, 180); });
    selected = ClientPixel(h, CellCentre(4).x, CellCentre(4).y);
    other = ClientPixel(h, CellCentre(0).x, CellCentre(0).y);
    gap = ClientPixel(h, 20, 5);  // the 1-pixel gap between squares 0 and 1
    EXPECT_TRUE(user::TestDriver::SavePng(h, false, PanelPngPath("select_direction.png")));
    EXPECT_EQ(::GetCapture(), h);
    ClickAt(h, CellCentre(7));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nSelected, 7);
  EXPECT_EQ(window, CRect(200, 151, 262, 213));  // 62 x 62 at the given corner
  EXPECT_EQ(selected, RGB(150, 180, 180));
  EXPECT_EQ(other, RGB(210, 204, 204));
  EXPECT_EQ(gap, RGB(0, 0, 0));
  EXPECT_EQ(dlg.m_rcCells[8], CRect(42, 42, 62, 62));
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SmallPickersTest, DirectionPickerClosesOnAClickOutsideOrOnEsc) {
  struct Case {
    POINT click;  // where the click lands (client coordinates); {-1,-1} presses Esc instead
    INT_PTR result;
  };
  const Case cases[] = {
      {{20, 5}, IDOK},       // the gap between two squares
      {{150, 150}, IDOK},    // outside the window, which holds the capture
      {{-1, -1}, IDCANCEL},  // Esc
  };
  for (const Case& c : cases) {
    CSelectDirectionDlg dlg;
    dlg.m_nSelected = 2;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      if (c.click.x < 0) {
        Press(VK_RETURN);  // Enter does nothing
        Press(VK_ESCAPE);
      } else {
        ClickAt(h, c.click);
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.click.x;
    EXPECT_EQ(dlg.m_nSelected, 2);
  }
}

TEST_F(SmallPickersTest, AnchorPickerOfTheEffectColumnRunsTheDirectionPicker) {
  int index = 3;
  CRect window;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::GetWindowRect(h, &window);
    ClickAt(h, CellCentre(8));
  });
  EXPECT_TRUE(ChooseDirection(CPoint(40, 71), &index));
  EXPECT_EQ(index, 8);
  EXPECT_EQ(window.TopLeft(), CPoint(40, 71));
  ModalDriver cancel("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    Press(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseDirection(CPoint(0, 0), &index));
  EXPECT_EQ(index, 8);
  EXPECT_FALSE(ChooseDirection(CPoint(0, 0), nullptr));
}

TEST_F(SmallPickersTest, SearchBoxGivesBackTheNameWithoutSurroundingBlanks) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const Case cases[] = {{"  Blur  ", "Blur"}, {"Old film", "Old film"}, {"   ", ""}, {"", ""}};
  for (const Case& c : cases) {
    CSearchParamDlg dlg;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ::SetDlgItemText(h, IDC_SEARCH_PARAM_NAME, c.typed);
      if (c.typed[0] == ' ') {
        EXPECT_TRUE(user::TestDriver::SavePng(h, false, PanelPngPath("search_param.png")));
      }
      ClickAt(h, POINT{5, 5});  // nothing happens in the caption band
      ::PostMessage(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(std::string(dlg.m_strName), c.name) << '"' << c.typed << '"';
  }
  // Cancel keeps the text as it was.
  CSearchParamDlg dlg;
  dlg.m_strName = "keep";
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::SetDlgItemText(h, IDC_SEARCH_PARAM_NAME, "other");
    Press(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(std::string(dlg.m_strName), "keep");
}

TEST_F(SmallPickersTest, DurationBoxRefusesValuesBelowATenThousandthOfASecond) {
  struct Case {
    const char* typed;  // null: the preset is left as it is
    bool accepted;
    float value;
  };
  const Case cases[] = {
      {nullptr, true, 4.0f}, {"0.0002", true, 0.0002f},  {"2.5", true, 2.5f}, {"0", false, 0.0f},
      {"-3", false, -3.0f},  {"0.0001", false, 0.0001f},  // held as the float just below the double 0.0001
  };
  for (const Case& c : cases) {
    for (TipBoxContent* box : app.tipBoxes) delete box;
    app.tipBoxes.clear();
    CDurationDlg dlg;
    std::atomic<bool> stayed{false};
    CString title;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      if (c.typed) ::SetDlgItemText(h, IDC_DURATION_VALUE, c.typed);
      ::SendMessage(h, WM_COMMAND, IDOK, 0);
      stayed = ::IsWindow(h) && ::IsWindowVisible(h);
      if (stayed) ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    });
    const INT_PTR result = dlg.DoModal();
    EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << (c.typed ? c.typed : "preset");
    EXPECT_EQ(stayed.load(), !c.accepted);
    EXPECT_EQ(dlg.m_fDuration, c.value);
    if (c.accepted) {
      EXPECT_TRUE(app.Messages().empty());
    } else {
      EXPECT_EQ(app.Messages(), std::vector<std::string>{"Invalid duration."});
    }
  }
}

TEST_F(SmallPickersTest, DurationBoxShowsItsTitleAndKeepsThePresetWhenTheTextIsNoNumber) {
  CDurationDlg dlg;
  dlg.m_fDuration = 1.5f;
  CString shown;
  std::atomic<bool> stayed{false};
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    char buf[64] = {};
    ::GetDlgItemText(h, IDC_DURATION_VALUE, buf, sizeof buf);
    shown = buf;
    EXPECT_TRUE(user::TestDriver::SavePng(h, false, PanelPngPath("duration.png")));
    ::SetDlgItemText(h, IDC_DURATION_VALUE, "two");
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
    stayed = ::IsWindowVisible(h);
    ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
  });
  // The framework reports the text once and the box stays open with the value unchanged.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(stayed.load());
  EXPECT_EQ(std::string(shown), "1.5");
  EXPECT_EQ(std::string(dlg.m_strTitle), "Duration");
  EXPECT_EQ(dlg.m_fDuration, 1.5f);
  EXPECT_EQ(app.Messages().size(), 1u);
}

TEST_F(SmallPickersTest, PositionTipIsAHalfTransparentTintWithCentredText) {
  CWnd owner;
  owner.Attach(usertest::MakeTop(RECT{0, 0, 300, 200}));
  CTimelinePosTipDlg tip;
  ASSERT_TRUE(tip.Create(IDD_TIMELINE_POS_TIP, &owner));
  const DWORD ex = static_cast<DWORD>(::GetWindowLongPtr(tip.m_hWnd, GWL_EXSTYLE));
  EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TRANSPARENT), static_cast<DWORD>(WS_EX_LAYERED | WS_EX_TRANSPARENT));
  COLORREF key = 1;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(tip.m_hWnd, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 140);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  tip.ShowWindow(SW_SHOW);
  CRect r(40, 60, 110, 80);
  tip.MoveWindow(&r, TRUE);
  tip.SetTipText("");
  driver.PumpUntilIdle();
  // An empty text leaves only the tint: every pixel alike.
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(tip.m_hWnd, true, &w, &h);
  ASSERT_EQ(w, 70);
  ASSERT_EQ(h, 20);
  for (uint32_t p : px) ASSERT_EQ(p & 0xFFFFFF, px[0] & 0xFFFFFF);
  tip.SetTipText("0:1:5.2");
  EXPECT_EQ(std::string(tip.m_strText), "0:1:5.2");
  driver.PumpUntilIdle();
  px = user::TestDriver::ReadPixels(tip.m_hWnd, true, &w, &h);
  int inked = 0, leftInk = w, rightInk = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[static_cast<size_t>(y * w + x)] & 0xFFFFFF) != (px[0] & 0xFFFFFF)) {
        ++inked;
        leftInk = std::min(leftInk, x);
        rightInk = std::max(rightInk, x);
      }
  EXPECT_GT(inked, 0);
  EXPECT_LE(std::abs(leftInk - (w - 1 - rightInk)), 3);  // centred
  EXPECT_TRUE(user::TestDriver::SavePng(tip.m_hWnd, false, PanelPngPath("timeline_pos_tip.png")));
  // The tip never takes the mouse.
  EXPECT_NE(::WindowFromPoint(POINT{60, 70}), tip.m_hWnd);
  tip.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(SmallPickersTest, MenuLaysOutItsItemsAndSendsTheChosenCommand) {
  HWND target = usertest::MakeTop(RECT{0, 0, 10, 10}, WS_POPUP, 0, usertest::RecClass());
  CMenuDlg menu;
  menu.m_arrItemTexts.Add("Open");
  menu.m_arrItemTexts.Add("Save");
  menu.m_arrItemTexts.Add("Close");
  menu.m_arrItemCommands.Add(501);
  menu.m_arrItemCommands.Add(502);
  menu.m_arrItemCommands.Add(503);
  menu.m_hTargetWnd = target;
  CRect client;
  ShownDriver drive([&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::GetClientRect(h, &client);
    // The middle of the first item: green above the grey of the background once it is painted.
    WaitForPixel(h, POINT{60, 20 + 15}, [](COLORREF c) { return GetGValue(c) > GetRValue(c) + 20; });
    EXPECT_TRUE(user::TestDriver::SavePng(h, false, PanelPngPath("menu_dlg.png")));
    ::SetCapture(h);
    ClickAt(h, POINT{client.Width() / 2, 20 + 40 + 15});  // the second item
  });
  EXPECT_EQ(menu.DoModal(), IDOK);
  ASSERT_EQ(menu.m_arrItemRects.GetSize(), 3);
  EXPECT_EQ(menu.m_rcItems.top, 20);
  EXPECT_EQ(menu.m_arrItemRects[0].top, 20);
  EXPECT_EQ(menu.m_arrItemRects[1].top, 60);
  EXPECT_EQ(menu.m_arrItemRects[2].bottom, 130);
  EXPECT_EQ(menu.m_rcMenu.bottom - menu.m_rcItems.top, 160);
  EXPECT_EQ(client.Height(), 180);
  auto cmds = usertest::Recorder::Get().Records(target, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, 502u);
  EXPECT_EQ(cmds[0].lParam, 0);
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SmallPickersTest, MenuClosesWithCancelOnAClickOutsideAndMismatchedListsSendNothing) {
  HWND target = usertest::MakeTop(RECT{0, 0, 10, 10}, WS_POPUP, 0, usertest::RecClass());
  CMenuDlg menu;
  menu.m_arrItemTexts.Add("One");
  menu.m_arrItemTexts.Add("Two");
  menu.m_arrItemCommands.Add(601);  // the second item has no command
  menu.m_hTargetWnd = target;
  ShownDriver drive([&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::SetCapture(h);
    ClickAt(h, POINT{40, 5});        // inside, between no items: stays open
    ClickAt(h, POINT{40, 60 + 10});  // the second item: ends without a command
  });
  EXPECT_EQ(menu.DoModal(), IDOK);
  EXPECT_TRUE(usertest::Recorder::Get().Records(target, WM_COMMAND).empty());
  CMenuDlg empty;
  ShownDriver outside([&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::SetCapture(h);
    ClickAt(h, POINT{-30, -30});
  });
  EXPECT_EQ(empty.DoModal(), IDCANCEL);
  EXPECT_EQ(empty.m_rcMenu.bottom, 50);
}

}  // namespace
