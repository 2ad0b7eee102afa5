// The skinned scroll bars: thumb placement from the buddy's scroll state, the step rules of both
// axes, what a click, a held press and a thumb drag send, the vertical bar's corner square, and
// the painted parts.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/SkinList/SkinScrollbar.h"

using controltest::PixelAt;

namespace {

// A window with both scroll bars that records the scroll messages it gets and moves its own
// position by them, as a scrolled list does.
class BuddyWnd : public CWnd {
 public:
  BOOL Make(CWnd* parent, CRect r) {
    return CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, r, parent, 77);
  }
  void SetLimit(int bar, int limit, int pos) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, limit, 0, pos, 0};
    SetScrollInfo(bar, &si);
  }
  std::vector<std::pair<UINT, int>> got;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
      int code = LOWORD(wParam);
      got.push_back({message, code});
      int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
      int pos = GetScrollPos(bar);
      if (code == SB_LINEDOWN) SetScrollPos(bar, pos + 1);
      if (code == SB_LINEUP) SetScrollPos(bar, pos - 1);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class SkinScrollbarTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    parent.alsoRecord = {WM_HSCROLL, WM_VSCROLL};
    ASSERT_TRUE(buddy.Make(&parent, CRect(0, 0, 150, 100)));
  }
  void Place(CSkinScrollbarBase& bar, CRect r) {
    ASSERT_TRUE(bar.Create("", 0x50020100, CRect(0, 0, 0, 0), &parent, 0xFFFF));
    bar.SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
  }
  int Steps(UINT message) const {
    int n = 0;
    for (auto& g : buddy.got) n += g.first == message;
    return n;
  }
  // Presses are a second apart, so that none of them makes a double click.
  void MouseDown(HWND h, POINT p) { driver.AdvanceTime(1000), driver.MouseDown(h, p), driver.PumpUntilIdle(); }
  void MouseUp(HWND h, POINT p) { driver.MouseUp(h, p), driver.PumpUntilIdle(); }
  void MouseMove(HWND h, POINT p) { driver.MouseMove(h, p), driver.PumpUntilIdle(); }
  void Click(HWND h, POINT p) { driver.AdvanceTime(1000), driver.Click(h, p), driver.PumpUntilIdle(); }
  BuddyWnd buddy;
};

TEST_F(SkinScrollbarTest, TheThumbMapsPositionsOntoTheTrack) {
  struct Case {
    int limit, pos, thumb;
    double perStep;
  } cases[] = {
      {11, 5, 74, 12.4},                     // 124 track pixels over 10 steps
      {11, 10, 136, 12.4},                   // flush against the right arrow
      {11, 0, 12, 12.4},   {1, 0, 12, 7.0},  // nothing recomputed: the value set before stays
      {0, 0, 12, 7.0},
  };
  for (const Case& c : cases) {
    CSkinHorizontalScrollbar bar;
    Place(bar, CRect(0, 120, 160, 132));
    bar.m_pBuddy = &buddy;
    bar.m_dPixelsPerStep = 7.0;
    buddy.SetLimit(SB_HORZ, c.limit, c.pos);
    bar.UpdateThumbPosition();
    EXPECT_EQ(bar.m_nThumbPos, c.thumb) << c.limit << "/" << c.pos;
    EXPECT_DOUBLE_EQ(bar.m_dPixelsPerStep, c.perStep) << c.limit << "/" << c.pos;
    EXPECT_EQ(bar.m_nLimit, c.limit);
    bar.DestroyWindow();
  }
}

TEST_F(SkinScrollbarTest, NothingToScrollHidesTheThumbButTheForwardArrowStillSends) {
  CSkinHorizontalScrollbar bar;
  Place(bar, CRect(0, 120, 160, 132));
  bar.m_pBuddy = &buddy;
  buddy.SetLimit(SB_HORZ, 0, 0);
  bar.UpdateThumbPosition();
  bar.Draw();
  // The thumb's place shows the track colour at the centre line.
  EXPECT_EQ(PixelAt(bar.m_hWnd, 18, 6), RGB(0xEB, 0xEB, 0xEB));
  Click(bar.m_hWnd, POINT{3, 6});  // back arrow at position 0
  EXPECT_EQ(Steps(WM_HSCROLL), 0);
  Click(bar.m_hWnd, POINT{154, 6});
  driver.PumpUntilIdle();
  ASSERT_EQ(buddy.got.size(), 1u);
  EXPECT_EQ(buddy.got[0].second, SB_LINERIGHT);
  // The horizontal bar tells its parent after each step it sent to its buddy.
  EXPECT_EQ(parent.Of(UM_SKINSCROLL_CHANGED).size(), 1u);
}

TEST_F(SkinScrollbarTest, PaintedPartsAndShading) {
  CSkinHorizontalScrollbar bar;
  Place(bar, CRect(0, 120, 160, 132));
  bar.m_pBuddy = &buddy;
  buddy.SetLimit(SB_HORZ, 11, 5);
  bar.UpdateThumbPosition();
  bar.Draw();
  // Thumb at 74..86: lightest on the centre line, 3 darker per pixel toward the edges.
  EXPECT_EQ(PixelAt(bar.m_hWnd, 80, 6), RGB(0xBE, 0xBE, 0xBE));
  EXPECT_EQ(PixelAt(bar.m_hWnd, 80, 5), RGB(0xBE, 0xBE, 0xBE));
  EXPECT_EQ(PixelAt(bar.m_hWnd, 80, 3), RGB(0xBE - 6, 0xBE - 6, 0xBE - 6));
  EXPECT_EQ(PixelAt(bar.m_hWnd, 40, 6), RGB(0xEB, 0xEB, 0xEB));
  // The left arrow's chevron point at (left + w/4, top + h/2) is drawn in the line colour.
  EXPECT_EQ(PixelAt(bar.m_hWnd, 3, 6), RGB(0x28, 0x28, 0x28));
  user::TestDriver::SavePng(bar.m_hWnd, true, controltest::PicturePath("skin_hscroll.png"));
}

TEST_F(SkinScrollbarTest, VerticalLineStepsKeepToWholePages) {
  CSkinVerticleScrollbar bar;
  Place(bar, CRect(200, 0, 212, 150));
  bar.m_bNotifyParent = TRUE;
  bar.m_nLimit = 10;
  bar.m_nPage = 4;  // the last page starts at 10 - 10 % 4 = 8
  struct Case {
    int from, to;
    bool sent;
  } lineCases[] = {{6, 7, true}, {7, 10, true}, {9, 9, false}, {0, 1, true}};
  for (const Case& c : lineCases) {
    parent.notes.clear();
    bar.m_nPos = c.from;
    bar.ScrollDown();
    EXPECT_EQ(bar.m_nPos, c.to) << c.from;
    auto sent = parent.Of(WM_VSCROLL);
    EXPECT_EQ(sent.empty(), !c.sent) << c.from;
  }
  // A drag stops at the line before the last page: 10 - 2 - 1 = 7.
  Case dragCases[] = {{5, 6, true}, {6, 7, true}, {7, 7, false}, {10, 10, false}};
  for (const Case& c : dragCases) {
    parent.notes.clear();
    bar.m_nPos = c.from;
    bar.DragDown(60);
    EXPECT_EQ(bar.m_nPos, c.to) << c.from;
    EXPECT_EQ(parent.Of(WM_VSCROLL).empty(), !c.sent) << c.from;
  }
  // The vertical bar tells its parent nothing else.
  EXPECT_TRUE(parent.Of(UM_SKINSCROLL_CHANGED).empty());
}

TEST_F(SkinScrollbarTest, OwnerModeStepsAreHeldToTheRange) {
  CSkinHorizontalScrollbar bar;
  Place(bar, CRect(0, 120, 160, 132));
  bar.m_bNotifyParent = TRUE;
  bar.m_nLimit = 20;
  bar.m_nPage = 8;
  struct Case {
    void (CSkinHorizontalScrollbar::*step)();
    int from, to, code;  // code -1: nothing sent
  } cases[] = {
      {&CSkinHorizontalScrollbar::ScrollLeft, 0, 0, -1},
      {&CSkinHorizontalScrollbar::ScrollLeft, 3, 2, SB_LINELEFT},
      {&CSkinHorizontalScrollbar::ScrollRight, 19, 19, -1},
      {&CSkinHorizontalScrollbar::ScrollRight, 20, 19, SB_LINERIGHT},  // reached through the buddy
      {&CSkinHorizontalScrollbar::PageLeft, 5, 0, SB_PAGELEFT},
      {&CSkinHorizontalScrollbar::PageRight, 15, 19, SB_PAGERIGHT},
      {&CSkinHorizontalScrollbar::PageRight, 2, 10, SB_PAGERIGHT},
  };
  for (const Case& c : cases) {
    parent.notes.clear();
    bar.m_nPos = c.from;
    (bar.*c.step)();
    EXPECT_EQ(bar.m_nPos, c.to) << c.from;
    auto sent = parent.Of(WM_HSCROLL);
    if (c.code < 0) {
      EXPECT_TRUE(sent.empty()) << c.from;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.from;
      EXPECT_EQ(LOWORD(sent[0].wParam), c.code);
    }
  }
  // Without a buddy, no change message.
  EXPECT_TRUE(parent.Of(UM_SKINSCROLL_CHANGED).empty());
}

TEST_F(SkinScrollbarTest, AClickStepsOnceAtReleaseAndAHeldPressRepeats) {
  CSkinHorizontalScrollbar bar;
  Place(bar, CRect(0, 120, 160, 132));
  bar.m_pBuddy = &buddy;
  buddy.SetLimit(SB_HORZ, 11, 0);
  bar.UpdateThumbPosition();
  MouseDown(bar.m_hWnd, POINT{154, 6});
  EXPECT_EQ(Steps(WM_HSCROLL), 0);  // nothing at the press
  EXPECT_EQ(::GetCapture(), bar.m_hWnd);
  MouseUp(bar.m_hWnd, POINT{154, 6});
  EXPECT_EQ(Steps(WM_HSCROLL), 1);
  EXPECT_EQ(::GetCapture(), nullptr);

  // Held: the first timer arms the repeat, every repeat tick steps, and the release steps once more.
  buddy.got.clear();
  MouseDown(bar.m_hWnd, POINT{154, 6});
  bar.SendMessage(WM_TIMER, 2, 0);
  EXPECT_TRUE(bar.m_bRepeating);
  EXPECT_EQ(Steps(WM_HSCROLL), 0);
  for (int i = 0; i < 3; ++i) bar.SendMessage(WM_TIMER, 1, 0);
  EXPECT_EQ(Steps(WM_HSCROLL), 3);
  MouseUp(bar.m_hWnd, POINT{154, 6});
  EXPECT_EQ(Steps(WM_HSCROLL), 4);
  EXPECT_FALSE(bar.m_bRepeating);
  EXPECT_EQ(buddy.GetScrollPos(SB_HORZ), 5);
}

TEST_F(SkinScrollbarTest, ADraggedThumbScrollsOneLinePerMove) {
  CSkinHorizontalScrollbar bar;
  Place(bar, CRect(0, 120, 160, 132));
  bar.m_pBuddy = &buddy;
  buddy.SetLimit(SB_HORZ, 11, 3);
  bar.UpdateThumbPosition();
  ASSERT_EQ(bar.m_nThumbPos, 12 + 37);
  MouseDown(bar.m_hWnd, POINT{50, 6});
  EXPECT_TRUE(bar.m_bThumbPressed);
  MouseMove(bar.m_hWnd, POINT{90, 6});
  driver.PumpUntilIdle();
  EXPECT_EQ(Steps(WM_HSCROLL), 1);
  EXPECT_TRUE(bar.m_bDragging);
  EXPECT_EQ(bar.m_nThumbPos, 90 - 6);
  MouseMove(bar.m_hWnd, POINT{60, 6});
  driver.PumpUntilIdle();
  ASSERT_EQ(Steps(WM_HSCROLL), 2);
  EXPECT_EQ(buddy.got[1].second, SB_LINELEFT);
  // Released on the thumb: no further step.
  MouseUp(bar.m_hWnd, POINT{bar.m_nThumbPos + 2, 6});
  EXPECT_EQ(Steps(WM_HSCROLL), 2);
  EXPECT_FALSE(bar.m_bThumbPressed);
}

TEST_F(SkinScrollbarTest, TheVerticalCornerSquareTakesNoPress) {
  CSkinVerticleScrollbar bar;
  Place(bar, CRect(200, 0, 212, 150));
  bar.m_pBuddy = &buddy;
  buddy.SetLimit(SB_VERT, 30, 0);
  bar.UpdateThumbPosition();
  ASSERT_TRUE(bar.m_bCornerGap);
  MouseDown(bar.m_hWnd, POINT{6, 145});
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_FALSE(bar.m_bLineForwardPressed);
  MouseUp(bar.m_hWnd, POINT{6, 145});
  EXPECT_EQ(Steps(WM_VSCROLL), 0);

  // The down arrow lies just above the square (126..138); released inside the square: no step.
  MouseDown(bar.m_hWnd, POINT{6, 130});
  EXPECT_TRUE(bar.m_bLineForwardPressed);
  bar.SendMessage(WM_TIMER, 2, 0);
  ASSERT_TRUE(bar.m_bRepeating);
  MouseMove(bar.m_hWnd, POINT{6, 145});
  MouseUp(bar.m_hWnd, POINT{6, 145});
  EXPECT_FALSE(bar.m_bRepeating);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(Steps(WM_VSCROLL), 0);
  EXPECT_FALSE(bar.m_bLineForwardPressed);

  // Released on the arrow, one line down.
  Click(bar.m_hWnd, POINT{6, 130});
  ASSERT_EQ(Steps(WM_VSCROLL), 1);
  EXPECT_EQ(buddy.got[0].second, SB_LINEDOWN);
}

TEST_F(SkinScrollbarTest, TrackPressesPageTowardThePointer) {
  CSkinVerticleScrollbar bar;
  Place(bar, CRect(200, 0, 212, 150));
  bar.m_bNotifyParent = TRUE;
  bar.m_nLimit = 30;
  bar.m_nPage = 5;
  bar.m_nPos = 10;
  bar.UpdateThumbPosition();
  int thumb = bar.m_nThumbPos;
  Click(bar.m_hWnd, POINT{6, thumb + 30});
  EXPECT_EQ(bar.m_nPos, 15);
  Click(bar.m_hWnd, POINT{6, 20});
  EXPECT_EQ(bar.m_nPos, 10);
  auto sent = parent.Of(WM_VSCROLL);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(LOWORD(sent[0].wParam), SB_PAGEDOWN);
  EXPECT_EQ(LOWORD(sent[1].wParam), SB_PAGEUP);
}

}  // namespace
