// Scroll bars (the control and the standard bars of WS_VSCROLL windows), the trackbar and the
// progress bar: their ranges and positions, the SB_ / TB_ codes of the mouse and the keys, and
// dragging with the mouse captured.
#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class Bars : public UserTest {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    UserTest::SetUp();
    parent = MakeTop(RECT{10, 10, 510, 310});
  }
  HWND Make(const char* cls, DWORD style, RECT r, int id) {
    HWND h =
        CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    driver.PumpUntilIdle();
    Recorder::Get().Clear();
    return h;
  }
  // (code, pos) of the WM_HSCROLL / WM_VSCROLL the parent heard.
  std::vector<std::pair<int, int>> Scrolls(UINT msg) {
    std::vector<std::pair<int, int>> out;
    for (const Rec& r : Recorder::Get().Records(parent, msg)) out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
    return out;
  }
};

}  // namespace

TEST_F(Bars, ScrollInfoIsClampedToRangeAndPage) {
  HWND sb = Make("ScrollBar", SBS_HORZ, RECT{10, 10, 210, 26}, 1);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);  // a scroll-bar control starts with an empty range
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int wantPos;
    UINT wantPage;
  } cases[] = {
      {SIF_ALL, 0, 100, 10, 50, 50, 10},
      {SIF_POS, 0, 0, 0, 95, 91, 10},  // max - page + 1
      {SIF_POS, 0, 0, 0, -5, 0, 10},
      {SIF_PAGE, 0, 0, 500, 0, 0, 101},             // the page never exceeds the range
      {SIF_RANGE | SIF_POS, 20, 10, 0, 15, 20, 1},  // a reversed range collapses
  };
  for (const Case& k : cases) {
    SCROLLINFO set{sizeof set, k.mask, k.min, k.max, k.page, k.pos, 0};
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &set, TRUE), k.wantPos);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(sb, SB_CTL, &got);
    EXPECT_EQ(got.nPos, k.wantPos);
    EXPECT_EQ(got.nPage, k.wantPage);
  }
  SetScrollRange(sb, SB_CTL, 0, 10, TRUE);  // clamps the position 20 left by the last case
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 7, TRUE), 10);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 7);
}

TEST_F(Bars, ScrollBarControlSendsItsCodes) {
  HWND sb = Make("ScrollBar", SBS_HORZ, RECT{10, 10, 210, 26}, 2);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 20, 40, 0};
  SetScrollInfo(sb, SB_CTL, &si, TRUE);
  driver.Click(sb, POINT{5, 8});    // the left arrow
  driver.Click(sb, POINT{195, 8});  // the right arrow
  driver.PumpUntilIdle();
  EXPECT_EQ(Scrolls(WM_HSCROLL), (std::vector<std::pair<int, int>>{
                                     {SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}, {SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
  // The track either side of the thumb pages.
  Recorder::Get().Clear();
  driver.Click(sb, POINT{20, 8});
  driver.Click(sb, POINT{180, 8});
  driver.PumpUntilIdle();
  EXPECT_EQ(Scrolls(WM_HSCROLL), (std::vector<std::pair<int, int>>{
                                     {SB_PAGELEFT, 0}, {SB_ENDSCROLL, 0}, {SB_PAGERIGHT, 0}, {SB_ENDSCROLL, 0}}));
  // Dragging the thumb tracks positions and ends at the last one; the position itself is the
  // owner's to set.
  Recorder::Get().Clear();
  // Thumb: track 16..184 (168 px), thumb 168 * 20 / 101 = 33 px, at 16 + 40 * 135 / 81 = 82.
  driver.MouseMove(sb, POINT{90, 8});
  driver.MouseDown(sb, POINT{90, 8});
  driver.MouseMove(sb, POINT{171, 8});  // 81 px right: the end of the range
  driver.MouseUp(sb, POINT{171, 8});
  driver.PumpUntilIdle();
  auto s = Scrolls(WM_HSCROLL);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[s.size() - 3], std::make_pair(static_cast<int>(SB_THUMBTRACK), 81));
  EXPECT_EQ(s[s.size() - 2], std::make_pair(static_cast<int>(SB_THUMBPOSITION), 81));
  EXPECT_EQ(s[s.size() - 1], std::make_pair(static_cast<int>(SB_ENDSCROLL), 0));
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 40);
  EXPECT_EQ(GetCapture(), nullptr);
  // The keys of a focused scroll bar.
  Recorder::Get().Clear();
  SetFocus(sb);
  driver.Press(VK_RIGHT);
  driver.PumpUntilIdle();
  EXPECT_EQ(Scrolls(WM_HSCROLL), (std::vector<std::pair<int, int>>{{SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(Bars, StandardScrollBarsHideWhenNotNeededAndSendTheirCodes) {
  HWND w = Make("Rec", WS_VSCROLL | WS_BORDER, RECT{10, 10, 210, 210}, 3);
  RECT before;
  GetClientRect(w, &before);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);  // everything fits: the bar goes
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  RECT wide;
  GetClientRect(w, &wide);
  EXPECT_EQ(wide.right, before.right + GetSystemMetrics(SM_CXVSCROLL));
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 20, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);  // kept, disabled
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  // A click on the bar's lower arrow, in the non-client area.
  RECT wr;
  GetWindowRect(w, &wr);
  POINT arrow{wr.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, wr.bottom - 1 - 5};
  driver.MouseMove(nullptr, arrow);
  driver.Click(nullptr, arrow);
  driver.PumpUntilIdle();
  std::vector<Rec> v = Recorder::Get().Records(w, WM_VSCROLL);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(LOWORD(v[0].wParam), SB_LINEDOWN);
  EXPECT_EQ(v[0].lParam, 0);
  EXPECT_EQ(LOWORD(v[1].wParam), SB_ENDSCROLL);
}

TEST_F(Bars, TrackbarRangeAndPosition) {
  HWND t = Make(TRACKBAR_CLASS, TBS_HORZ | TBS_AUTOTICKS, RECT{10, 10, 210, 40}, 4);
  EXPECT_EQ(SendMessage(t, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessage(t, TBM_GETRANGEMAX, 0, 0), 100);
  SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(10, 60));
  EXPECT_EQ(SendMessage(t, TBM_GETPAGESIZE, 0, 0), 10);  // a fifth of the range
  SendMessage(t, TBM_SETPOS, TRUE, 200);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 60);
  SendMessage(t, TBM_SETPOS, TRUE, 0);
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 10);
  SendMessage(t, TBM_SETPOS, TRUE, 35);
  SendMessage(t, TBM_SETRANGEMAX, TRUE, 30);  // a new range clamps the position
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 30);
  EXPECT_EQ(SendMessage(t, TBM_SETPAGESIZE, 0, 7), 4);
  EXPECT_EQ(SendMessage(t, TBM_SETLINESIZE, 0, 2), 1);
  SendMessage(t, TBM_SETTICFREQ, 5, 0);
  EXPECT_EQ(SendMessage(t, TBM_GETNUMTICS, 0, 0), 2 + (30 - 10 - 1) / 5);
  EXPECT_TRUE(Scrolls(WM_HSCROLL).empty());  // set by the program: no notification
  // The thumb lies on the channel where the position puts it.
  RECT thumb, channel;
  SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_GT(channel.right - channel.left, 150);
  EXPECT_GE(thumb.left, channel.left);
  EXPECT_LE(thumb.right, channel.right);
  SendMessage(t, TBM_SETPOS, TRUE, 10);
  RECT first;
  SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_LT(first.left, thumb.left);
}

TEST_F(Bars, TrackbarDragsWithTheMouseCaptured) {
  HWND t = Make(TRACKBAR_CLASS, TBS_HORZ | TBS_NOTICKS, RECT{10, 10, 210, 40}, 5);
  std::vector<UINT> notifies;
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (h == parent && msg == WM_NOTIFY) notifies.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    return std::nullopt;
  });
  RECT thumb;
  SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT channel;
  SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  int cy = (thumb.top + thumb.bottom) / 2;
  int cx = (thumb.left + thumb.right) / 2;
  driver.MouseMove(t, POINT{cx, cy});
  driver.MouseDown(t, POINT{cx, cy});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetCapture(), t);
  // Half-way along the channel's travel, then past its end: the position stops at the maximum.
  int travelStart = channel.left + 2, travelEnd = channel.right - 2;
  driver.MouseMove(t, POINT{(travelStart + travelEnd) / 2, cy});
  driver.PumpUntilIdle();
  EXPECT_NEAR(SendMessage(t, TBM_GETPOS, 0, 0), 50, 1);
  driver.MouseMove(t, POINT{500, cy});  // outside the control: still dragging
  driver.MouseUp(t, POINT{500, cy});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(GetCapture(), nullptr);
  auto s = Scrolls(WM_HSCROLL);
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s[0].first, TB_THUMBTRACK);
  EXPECT_EQ(s[s.size() - 3], std::make_pair(static_cast<int>(TB_THUMBTRACK), 100));
  EXPECT_EQ(s[s.size() - 2], std::make_pair(static_cast<int>(TB_THUMBPOSITION), 100));
  EXPECT_EQ(s[s.size() - 1].first, TB_ENDTRACK);
  EXPECT_EQ(notifies, std::vector<UINT>{static_cast<UINT>(NM_RELEASEDCAPTURE)});
  Recorder::Get().SetHandler(nullptr);
}

TEST_F(Bars, TrackbarPagesAndKeys) {
  HWND t = Make(TRACKBAR_CLASS, TBS_HORZ, RECT{10, 10, 210, 40}, 6);
  std::vector<UINT> notifies;
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (h == parent && msg == WM_NOTIFY) notifies.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
    return std::nullopt;
  });
  RECT thumb;
  SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  driver.Click(t, POINT{thumb.right + 20, (thumb.top + thumb.bottom) / 2});  // right of the thumb
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 20);
  EXPECT_EQ(Scrolls(WM_HSCROLL), (std::vector<std::pair<int, int>>{{TB_PAGEDOWN, 20}, {TB_ENDTRACK, 0}}));
  EXPECT_EQ(notifies, std::vector<UINT>{static_cast<UINT>(NM_RELEASEDCAPTURE)});
  Recorder::Get().Clear();
  SetFocus(t);
  driver.Press(VK_LEFT);
  driver.Press(VK_END);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(Scrolls(WM_HSCROLL),
            (std::vector<std::pair<int, int>>{{TB_LINEUP, 19}, {TB_ENDTRACK, 0}, {TB_BOTTOM, 100}, {TB_ENDTRACK, 0}}));
  Recorder::Get().SetHandler(nullptr);
}

TEST_F(Bars, VerticalTrackbarsSendVScroll) {
  HWND t = Make(TRACKBAR_CLASS, TBS_VERT, RECT{10, 10, 40, 210}, 7);
  SetFocus(t);
  driver.Press(VK_DOWN);
  driver.PumpUntilIdle();
  EXPECT_EQ(Scrolls(WM_VSCROLL).front(), std::make_pair(static_cast<int>(TB_LINEDOWN), 1));
  EXPECT_TRUE(Scrolls(WM_HSCROLL).empty());
}

TEST_F(Bars, ProgressBar) {
  HWND p = Make(PROGRESS_CLASS, PBS_SMOOTH, RECT{10, 10, 210, 30}, 8);
  EXPECT_EQ(SendMessage(p, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessage(p, PBM_SETPOS, 70, 0), 0);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessage(p, PBM_DELTAPOS, static_cast<WPARAM>(-20), 0), 50);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 30);
  EXPECT_EQ(SendMessage(p, PBM_SETSTEP, 15, 0), 10);
  SendMessage(p, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 45);
  SendMessage(p, PBM_STEPIT, 0, 0);  // past the end: from the start again
  EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 10);
  SendMessage(p, PBM_SETRANGE32, static_cast<WPARAM>(-1000), 1000);
  PBRANGE r{};
  EXPECT_EQ(SendMessage(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), -1000);
  EXPECT_EQ(r.iHigh, 1000);
  // Drawn filled up to the position.
  SendMessage(p, PBM_SETPOS, 0, 0);
  driver.PumpUntilIdle();
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(p, true, &w, &h);
  uint32_t hi = (GetRValue(GetSysColor(COLOR_HIGHLIGHT)) << 16) | (GetGValue(GetSysColor(COLOR_HIGHLIGHT)) << 8) |
                GetBValue(GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(px[static_cast<size_t>(h / 2) * w + w / 4] & 0xFFFFFF, hi);      // the left half is filled
  EXPECT_NE(px[static_cast<size_t>(h / 2) * w + 3 * w / 4] & 0xFFFFFF, hi);  // the right half is not
}
