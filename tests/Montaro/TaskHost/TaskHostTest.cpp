// The task panel host and its page selector strip, driven like a user would: the page table,
// switching by the timeline, by the strip and by commands, the header with its pictures, title
// and hover, and the strip's entries, close square and outside presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Panels/PanelRecords.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

// A page panel of the test: an empty child dialog that records the template it was made from.
class StandInPage : public CDialog {
 public:
  UINT madeFrom = 0;
  BOOL Create(UINT idTemplate, CWnd* parent) override {
    madeFrom = idTemplate;
    return CDialog::Create(IDD_DATAMAN, parent);
  }
};

COLORREF PixelOf(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// How many pixels of the rectangle have exactly this colour.
int CountColour(HWND hwnd, const CRect& r, COLORREF colour) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  int n = 0;
  for (int y = std::max(r.top, 0); y < std::min<int>(r.bottom, h); ++y)
    for (int x = std::max(r.left, 0); x < std::min<int>(r.right, w); ++x) {
      uint32_t v = px[static_cast<size_t>(y * w + x)];
      n += RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) == colour;
    }
  return n;
}

CRect WindowRectOf(CWnd& wnd) {
  CRect r;
  wnd.GetWindowRect(&r);
  return r;
}

class TaskHostTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  StandInPage pages[CDataManDlg::kPages];
  CQorProjManager proj;
  HWND frame = nullptr;

  void SetUp() override {
    usertest::UserTest::SetUp();
    theTestApp.m_strAppPath = folder.path().c_str();
    theTestApp.m_nTaskPage = 0;
    frame = usertest::MakeTop(RECT{10, 10, 330, 530});
  }

  void ShipData(bool pictures, const std::string& names) {
    if (pictures)
      for (const char* name : {"metal_back_01.dat", "metal_back_02.dat", "dropdown.dat"})
        fs::copy_file(fs::path(MONTARO_DATA_DIR) / name, folder / name);
    folder.Write("DataManFunc.dat", names);
  }

  // Makes the host as the main window does: inputs first, pages in place, then the window.
  void Make(CDataManDlg& host) {
    host.m_strAppPath = folder.path().c_str();
    host.m_pProjManager = &proj;
    for (int i = 0; i < CDataManDlg::kPages; ++i) host.m_pPages[i] = &pages[i];
    ASSERT_TRUE(host.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
    host.MoveWindow(0, 0, 300, 500, TRUE);
    host.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }

  void ClickClient(CWnd& wnd, CPoint p) {
    driver.MouseDown(wnd.m_hWnd, p);
    driver.MouseUp(wnd.m_hWnd, p);
    driver.PumpUntilIdle();
  }
};

const char kSevenNames[] = "Clip Bin\r\nMedia Library\r\nMarkers\r\nCaptions\r\nZoom-n-Pan\r\nCallouts\r\nStoryboard";

TEST_F(TaskHostTest, LayoutAndTheFirstPagesAsTheHostIsMade) {
  ShipData(true, kSevenNames);
  CDataManDlg host;
  Make(host);
  EXPECT_EQ(host.m_rcHeader, CRect(0, 0, 299, 38));
  EXPECT_EQ(host.m_nSelectorWidth, 99);
  EXPECT_EQ(host.m_rcSelector, CRect(8, 4, 107, 30));
  EXPECT_EQ(host.m_rcPage, CRect(8, 46, 292, 492));
  // Page 0 is shown at the page rectangle; the media library exists from the start but is hidden.
  EXPECT_EQ(host.m_nCurPage, 0);
  EXPECT_EQ(pages[0].madeFrom, 129u);
  EXPECT_TRUE(pages[0].IsWindowVisible());
  CRect r;
  pages[0].GetWindowRect(&r);
  host.ScreenToClient(&r);
  EXPECT_EQ(r, host.m_rcPage);
  EXPECT_EQ(pages[1].madeFrom, 130u);
  ASSERT_NE(pages[1].m_hWnd, nullptr);
  EXPECT_FALSE(pages[1].IsWindowVisible());
  for (int i = 2; i < CDataManDlg::kPages; ++i) EXPECT_EQ(pages[i].m_hWnd, nullptr) << i;
  // The strip's names came from the program folder.
  ASSERT_EQ(host.m_dlgFunc.m_arrNames.GetSize(), 7);
  EXPECT_EQ(std::string(host.m_dlgFunc.m_arrNames[6]), "Storyboard");
  fs::create_directories("/tmp/montaro_shell");
  EXPECT_TRUE(user::TestDriver::SavePng(host.m_hWnd, true, "/tmp/montaro_shell/task_host.png"));
}

TEST_F(TaskHostTest, TimelineSelectionsAndPageCommandsChooseThePage) {
  ShipData(false, kSevenNames);
  CDataManDlg host;
  Make(host);
  const struct {
    int kind;
    int page;
  } cases[] = {{4, 2}, {5, 3}, {6, 4}, {7, 5}, {0, 0}, {2, 0}, {3, 0}, {8, 0}, {-1, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(host.SendMessage(UM_TIMELINE_ITEM_SELECTED, static_cast<WPARAM>(c.kind), 0), 1);
    EXPECT_EQ(host.m_nCurPage, c.page);
    EXPECT_TRUE(pages[c.page].IsWindowVisible());
    for (int i = 0; i < CDataManDlg::kPages; ++i) {
      if (i != c.page && pages[i].m_hWnd) {
        EXPECT_FALSE(pages[i].IsWindowVisible()) << i;
      }
    }
  }
  EXPECT_EQ(theTestApp.m_nTaskPage, 0);  // the timeline does not change the stored task page

  EXPECT_EQ(host.SendMessage(UM_SHOW_TASK_PAGE, 0, 6), 1);
  EXPECT_EQ(host.m_nCurPage, 6);
  EXPECT_EQ(theTestApp.m_nTaskPage, 6);
  EXPECT_EQ(pages[6].madeFrom, 185u);
  // A page past the table is stored but the shown page stays; a negative one is refused.
  EXPECT_EQ(host.SendMessage(UM_SHOW_TASK_PAGE, 0, 7), 1);
  EXPECT_EQ(host.m_nCurPage, 6);
  EXPECT_EQ(theTestApp.m_nTaskPage, 7);
  EXPECT_EQ(host.SendMessage(UM_SHOW_TASK_PAGE, 0, -1), 0);
  EXPECT_EQ(theTestApp.m_nTaskPage, 7);
  host.ShowPage(-3, TRUE);
  host.ShowPage(9, TRUE);
  EXPECT_EQ(host.m_nCurPage, 6);
}

TEST_F(TaskHostTest, ShowingTheShownPageMovesItOnlyWhenForced) {
  ShipData(false, kSevenNames);
  CDataManDlg host;
  Make(host);
  host.ShowPage(3, FALSE);
  pages[3].MoveWindow(1, 2, 30, 40, TRUE);
  host.ShowPage(3, FALSE);
  CRect r = WindowRectOf(pages[3]);
  host.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(1, 2, 31, 42));
  host.ShowPage(3, TRUE);
  r = WindowRectOf(pages[3]);
  host.ScreenToClient(&r);
  EXPECT_EQ(r, host.m_rcPage);
  EXPECT_TRUE(pages[3].IsWindowVisible());
  // A new size moves the current page along.
  host.MoveWindow(0, 0, 260, 400, TRUE);
  driver.PumpUntilIdle();
  r = WindowRectOf(pages[3]);
  host.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(8, 46, 252, 392));
}

TEST_F(TaskHostTest, HostWithoutPanelsStillSwitchesPages) {
  ShipData(false, kSevenNames);
  CDataManDlg host;  // a build whose panels are missing: every page is null
  host.m_strAppPath = folder.path().c_str();
  ASSERT_TRUE(host.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
  host.MoveWindow(0, 0, 300, 500, TRUE);
  driver.PumpUntilIdle();
  EXPECT_EQ(host.m_nCurPage, 0);
  EXPECT_EQ(host.SendMessage(UM_SHOW_TASK_PAGE, 0, 4), 1);
  EXPECT_EQ(host.m_nCurPage, 4);
}

TEST_F(TaskHostTest, HeaderPicturesArrowAndTitle) {
  ShipData(true, kSevenNames);
  CDataManDlg host;
  Make(host);
  ASSERT_NE(host.m_pImgHeader, nullptr);
  ASSERT_NE(host.m_pImgHeaderHot, nullptr);
  ASSERT_NE(host.m_pImgDropdown, nullptr);
  ASSERT_NE(host.m_pImgDropdownHot, nullptr);
  // The arrow's black backdrop turns transparent; every colour is raised by 100, the hot copy by
  // another 40 (capped at 255).
  Gdiplus::Color c;
  auto* arrow = static_cast<Gdiplus::Bitmap*>(host.m_pImgDropdown);
  auto* hot = static_cast<Gdiplus::Bitmap*>(host.m_pImgDropdownHot);
  arrow->GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetA(), 0);
  EXPECT_EQ(c.GetR(), 100);
  hot->GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetA(), 0);
  EXPECT_EQ(c.GetR(), 140);
  arrow->GetPixel(15, 12, &c);  // the grey triangle (150)
  EXPECT_EQ(c.GetA(), 255);
  EXPECT_EQ(c.GetR(), 250);
  hot->GetPixel(15, 12, &c);
  EXPECT_EQ(c.GetR(), 255);
  // The title is drawn in near-white over the header; the page area keeps the backdrop colour.
  EXPECT_GT(CountColour(host.m_hWnd, host.m_rcHeader, RGB(245, 245, 245)), 0);
  EXPECT_EQ(PixelOf(host.m_hWnd, 4, 300), RGB(0x71, 0x71, 0x71));
}

TEST_F(TaskHostTest, WithoutPicturesOrNamesTheHeaderDrawsOnlyWhatItHas) {
  ShipData(false, "Clip Bin\r\nMedia Library");
  CDataManDlg host;
  Make(host);
  EXPECT_EQ(host.m_pImgHeader, nullptr);
  EXPECT_EQ(host.m_pImgDropdown, nullptr);
  EXPECT_GT(CountColour(host.m_hWnd, host.m_rcHeader, RGB(245, 245, 245)), 0);  // "Clip Bin"
  host.ShowPage(3, FALSE);                                                      // no name for page 3
  host.Invalidate();
  driver.PumpUntilIdle();
  EXPECT_EQ(CountColour(host.m_hWnd, host.m_rcHeader, RGB(245, 245, 245)), 0);
  EXPECT_EQ(PixelOf(host.m_hWnd, 150, 20), RGB(0x71, 0x71, 0x71));
}

TEST_F(TaskHostTest, HoveringTheHeaderKeepsItsTimerUntilTheCursorLeaves) {
  driver.UseManualTimers();
  ShipData(true, kSevenNames);
  CDataManDlg host;
  Make(host);
  driver.MouseMove(host.m_hWnd, POINT{150, 20});
  driver.PumpUntilIdle();
  EXPECT_EQ(host.m_nHeaderTimer, TIMER_TASK_HEADER);
  EXPECT_EQ(host.m_ptHeaderCursor, CPoint(150, 20));
  driver.MouseMove(host.m_hWnd, POINT{160, 22});
  driver.PumpUntilIdle();
  EXPECT_EQ(host.m_nHeaderTimer, TIMER_TASK_HEADER);
  // The cursor goes elsewhere without the host seeing it: the timer notices.
  ::SetCursorPos(2000, 2000);
  driver.AdvanceTimers(79);
  EXPECT_EQ(host.m_nHeaderTimer, TIMER_TASK_HEADER);  // not before its 80 ms
  driver.AdvanceTimers(1);
  EXPECT_EQ(host.m_nHeaderTimer, -1);
  EXPECT_EQ(host.m_ptHeaderCursor, CPoint(-1, -1));
}

TEST_F(TaskHostTest, TheStripOpensUnderTheHeaderAndChoosesAPage) {
  ShipData(true, "Clip Bin\r\nMedia Library\r\nMarkers");
  CDataManDlg host;
  Make(host);
  ClickClient(host, CPoint(150, 20));
  CDataManFuncDlg& strip = host.m_dlgFunc;
  ASSERT_NE(strip.m_hWnd, nullptr);
  EXPECT_TRUE(strip.IsWindowVisible());
  EXPECT_EQ(::GetCapture(), strip.m_hWnd);
  EXPECT_EQ(strip.m_hNotifyWnd, host.m_hWnd);
  // Seven entries 30 high, 10 apart; the window ends 20 below the last.
  EXPECT_EQ(strip.m_rcItems[0].top, 20);
  EXPECT_EQ(strip.m_rcItems[6], CRect(20, 260, strip.m_rcItems[6].right, 290));
  EXPECT_EQ(strip.m_rcWindow.bottom, 310);
  CRect placed = WindowRectOf(strip);
  CPoint corner(host.m_rcSelector.left + 2, host.m_rcHeader.bottom + 1);
  host.ClientToScreen(&corner);
  EXPECT_EQ(placed.TopLeft(), corner);
  EXPECT_EQ(placed.Width(), host.m_rcSelector.right - 4 - (host.m_rcSelector.left + 2));
  EXPECT_EQ(placed.Height(), 310);
  fs::create_directories("/tmp/montaro_shell");
  EXPECT_TRUE(user::TestDriver::SavePng(strip.m_hWnd, true, "/tmp/montaro_shell/task_strip.png"));

  // A press inside the list but beside the entries keeps it open; Enter does nothing.
  ClickClient(strip, CPoint(5, 100));
  ClickClient(strip, CPoint(30, 55));  // between entries 0 and 1
  EXPECT_TRUE(strip.IsWindowVisible());
  driver.Press(VK_RETURN);
  driver.PumpUntilIdle();
  EXPECT_TRUE(strip.IsWindowVisible());

  // An entry without a name still answers with its index.
  // (The strip is narrower than its template: the entries run on past its right edge.)
  ClickClient(strip, CPoint(30, strip.m_rcItems[5].CenterPoint().y));
  EXPECT_EQ(strip.m_nSelected, 5);
  EXPECT_FALSE(strip.IsWindowVisible());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(host.m_nCurPage, 5);
  EXPECT_EQ(theTestApp.m_nTaskPage, 5);
  EXPECT_EQ(pages[5].madeFrom, 131u);

  // Opened again, the same window shows; the close square and a press outside close it.
  HWND first = strip.m_hWnd;
  ClickClient(host, CPoint(150, 20));
  EXPECT_EQ(strip.m_hWnd, first);
  EXPECT_TRUE(strip.IsWindowVisible());
  ClickClient(strip, strip.m_rcClose.CenterPoint());
  EXPECT_FALSE(strip.IsWindowVisible());
  EXPECT_EQ(host.m_nCurPage, 5);
  ClickClient(host, CPoint(150, 20));
  driver.MouseDown(strip.m_hWnd, POINT{-30, 400});
  driver.PumpUntilIdle();
  EXPECT_FALSE(strip.IsWindowVisible());
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(host.m_nCurPage, 5);
}

// The open list closes, as a drop-down list does, on Escape, on a click of any button outside it,
// and when the program loses the mouse to another window; the page stays as it was each time.
TEST_F(TaskHostTest, TheOpenStripClosesOnEscapeAndOnPressesOutside) {
  ShipData(true, kSevenNames);
  CDataManDlg host;
  Make(host);
  CDataManFuncDlg& strip = host.m_dlgFunc;
  auto open = [&] {
    driver.AdvanceTime(::GetDoubleClickTime() + 1);  // a click of its own, not a double click
    ClickClient(host, CPoint(150, 20));
    ASSERT_TRUE(strip.IsWindowVisible());
    ASSERT_EQ(::GetCapture(), strip.m_hWnd);
  };
  int page = 0;  // the page shown: closing without a choice keeps it
  auto closed = [&] {
    EXPECT_FALSE(strip.IsWindowVisible());
    EXPECT_NE(::GetCapture(), strip.m_hWnd);
    EXPECT_EQ(host.m_nCurPage, page);
  };
  open();
  EXPECT_EQ(::GetFocus(), strip.m_hWnd);  // the keys go to the open list
  // Escape, through the program's message loop as a key reaches a dialog that is not modal.
  driver.Press(VK_ESCAPE);
  for (int i = 0; i < 100; ++i) {
    MSG msg;
    if (!::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  driver.PumpUntilIdle();
  closed();

  // A click of the right or the middle button outside the list, in the host's page.
  for (UINT button : {static_cast<UINT>(WM_RBUTTONDOWN), static_cast<UINT>(WM_MBUTTONDOWN)}) {
    SCOPED_TRACE(button);
    open();
    CPoint outside(150, 300);
    host.ClientToScreen(&outside);
    strip.ScreenToClient(&outside);
    driver.MouseDown(strip.m_hWnd, outside, button);
    driver.PumpUntilIdle();
    EXPECT_TRUE(strip.IsWindowVisible());  // it closes as the button comes up, taking the release
    driver.MouseUp(strip.m_hWnd, outside, button);
    driver.PumpUntilIdle();
    closed();
  }

  // Another window takes the mouse (the user went to another program, or a window of this one
  // took the capture).
  open();
  HWND other = usertest::MakeTop(RECT{400, 10, 500, 100});
  ::SetCapture(other);
  driver.PumpUntilIdle();
  closed();
  ::ReleaseCapture();
  ::DestroyWindow(other);

  // Opened again, it still works as before.
  open();
  ClickClient(strip, CPoint(30, strip.m_rcItems[2].CenterPoint().y));
  EXPECT_FALSE(strip.IsWindowVisible());
  EXPECT_EQ(host.m_nCurPage, 2);
  page = 2;

  // In a wide panel the list is wider than its template: its background runs to its right edge.
  host.MoveWindow(0, 0, 900, 500, TRUE);
  driver.PumpUntilIdle();
  open();
  CRect client;
  strip.GetClientRect(&client);
  ASSERT_GT(client.Width(), strip.m_rcWindow.Width());
  for (int y : {5, client.Height() / 2, client.Height() - 5})
    EXPECT_EQ(PixelOf(strip.m_hWnd, client.right - 2, y), PixelOf(strip.m_hWnd, 2, y)) << y;
  strip.SendMessage(WM_COMMAND, IDCANCEL, 0);
  closed();
}

// The clip bin is emptied by the host (a new project) also while its page has never been shown:
// the bin's lists and the project's clip-bin items go, though the panel has no window yet.
TEST_F(TaskHostTest, ClearingTheClipBinBeforeItsPageIsShownEmptiesItsLists) {
  ShipData(false, kSevenNames);
  CDataManDlg host;
  Make(host);
  CClipBinDlg& bin = *host.m_pPanels->m_dlgClipBin;
  ASSERT_EQ(bin.GetSafeHwnd(), nullptr);
  ASSERT_EQ(bin.m_pProjManager, &proj);
  proj.clipBinItems.push_back(std::make_shared<ClipBinItem>());
  bin.m_arrPaths.Add("clip.mp4");
  bin.m_arrNames.Add("clip.mp4");
  host.ClearClipBin();
  EXPECT_TRUE(proj.clipBinItems.empty());
  EXPECT_EQ(bin.m_arrPaths.GetSize(), 0);
  EXPECT_EQ(bin.m_arrNames.GetSize(), 0);
}

}  // namespace
