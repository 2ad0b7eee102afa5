// The progress window and the help tip: the bar drawn from the shared percent, closing when it
// passes 99, the splash layout, keys that never close it; the tip's size from its text, its place
// kept on the screen and its hide timer.
#include <gtest/gtest.h>

#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "SkinTestApp.h"
#include "tests/support/UserTestSupport.h"

namespace {

using ProgressTest = usertest::UserTest;

// WM_TIMER is sent by hand, so every redraw follows a known percent without waiting for the real
// timer. The first argument of StartProgress asks for the shared percent to be reset; the second,
// FALSE here, leaves the mouse uncaptured.
TEST_F(ProgressTest, TheBarShowsThePercentAndThePercentText) {
  CProgressDlg dlg;
  dlg.m_strStatus = "Loading";
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS));
  // A leftover value other than zero is needed here, or the check for 0 after StartProgress would
  // pass without any reset.
  g_progressPercent = 37;
  dlg.StartProgress(TRUE, FALSE);
  EXPECT_EQ(g_progressPercent, 0);
  struct Case {
    int percent;
    bool green;
  } cases[] = {{0, false}, {-5, false}, {50, true}};
  const CRect bar = dlg.m_rcBar;
  // Zero and a negative percent must both leave the bar unfilled. 50 has to stay the last case,
  // because the boundary, text and frame checks after the loop read the window as that case left
  // it.
  for (const Case& c : cases) {
    g_progressPercent = c.percent;
    dlg.SendMessage(WM_TIMER, TIMER_PROGRESS_REFRESH, 0);
    driver.PumpUntilIdle();
    const COLORREF left = Pixel(dlg.m_hWnd, bar.left + 4, bar.CenterPoint().y);
    EXPECT_EQ(left, c.green ? RGB(144, 238, 144) : RGB(173, 216, 230)) << c.percent;
    EXPECT_EQ(Pixel(dlg.m_hWnd, bar.right - 3, bar.CenterPoint().y), RGB(173, 216, 230));
  }
  // The fill lies inside a 2-pixel border on each side. For a bar 204 wide, (204 - 4) * 50 / 100 =
  // 100, so green covers left + 2 to left + 101 and left + 102 is the first unfilled pixel.
  const int filled = (bar.Width() - 4) * 50 / 100;
  EXPECT_EQ(Pixel(dlg.m_hWnd, bar.left + 2 + filled - 1, bar.top + 2), RGB(144, 238, 144));
  EXPECT_EQ(Pixel(dlg.m_hWnd, bar.left + 2 + filled, bar.top + 2), RGB(173, 216, 230));
  EXPECT_EQ(std::string(dlg.m_strPercent), "50%");
  EXPECT_EQ(Pixel(dlg.m_hWnd, 1, 30), RGB(222, 184, 135));  // the frame
  // Enter and Escape never close it.
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  // IDOK and IDCANCEL are the commands a dialog gets for Enter and Escape, so sending them stands
  // for the two keys.
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  dlg.DestroyWindow();
}

// A window that follows an operation of its own (the audio export's) draws that operation's
// progress, whatever another operation writes into the shared percent meanwhile.
TEST_F(ProgressTest, AWindowThatFollowsItsOwnOperationDrawsItsProgress) {
  // The base class paints from the virtual ShownPercent, so overriding it is enough to detach a
  // window from g_progressPercent.
  struct OwnProgress : CProgressDlg {
    int percent = 0;
    int ShownPercent() const override { return percent; }
  } dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS));
  const CRect bar = dlg.m_rcBar;
  // The two values lie far apart so that the wrong source shows: with 90 drawn, the pixel just
  // past the 10 percent mark would be green.
  g_progressPercent = 90;
  dlg.percent = 10;
  dlg.ShowWindow(SW_SHOW);
  dlg.Invalidate(FALSE);
  driver.PumpUntilIdle();
  const int filled = (bar.Width() - 4) * 10 / 100;
  EXPECT_EQ(Pixel(dlg.m_hWnd, bar.left + 2 + filled - 1, bar.top + 2), RGB(144, 238, 144));
  EXPECT_EQ(Pixel(dlg.m_hWnd, bar.left + 2 + filled, bar.top + 2), RGB(173, 216, 230));
  dlg.DestroyWindow();
}

TEST_F(ProgressTest, ATickPastNinetyNineClosesTheWindowAndItCanBeMadeAgain) {
  CProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS));
  dlg.StartProgress(FALSE, TRUE);
  EXPECT_EQ(::GetCapture(), dlg.m_hWnd);
  g_progressPercent = 100;
  // One tick at 100 must update the text, release the capture and destroy the window. The text is
  // still readable afterwards because it lives in the C++ object, not in the window.
  dlg.SendMessage(WM_TIMER, TIMER_PROGRESS_REFRESH, 0);
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(std::string(dlg.m_strPercent), "100%");
  g_progressPercent = 40;
  // Creating the window again on the same object relies on the close having cleared m_hWnd.
  ASSERT_TRUE(dlg.Create(IDD_PROGRESS));
  dlg.StartProgress(FALSE, FALSE);
  EXPECT_EQ(g_progressPercent, 40);  // without reset a second operation continues
  dlg.DestroyWindow();
}

TEST_F(ProgressTest, TheSplashLayoutGrowsAroundTheCentre) {
  CProgressDlg plain, splash;
  // The flag is set before Create, and no other layout call follows, so creation itself has to
  // apply the splash layout.
  splash.m_bSplashLayout = TRUE;
  ASSERT_TRUE(plain.Create(IDD_PROGRESS));
  ASSERT_TRUE(splash.Create(IDD_PROGRESS));
  CRect a, b;
  plain.GetWindowRect(&a);
  splash.GetWindowRect(&b);
  EXPECT_EQ(b.Width(), a.Width() + 200);
  EXPECT_EQ(b.Height(), a.Height() + 240);
  CRect client;
  splash.GetClientRect(&client);
  const CRect bar = splash.m_rcBar;
  // The bar sits 30 pixels below the vertical centre. With a client height of 300 and a bar 20
  // high, its top is (300 - 20) / 2 + 30 = 170.
  EXPECT_EQ(bar.top, (client.Height() - bar.Height()) / 2 + 30);
  EXPECT_EQ(client.right - bar.right, bar.left);
  // Control rectangles come back in screen coordinates and must be converted before they can be
  // compared with m_rcBar, which is in client coordinates.
  auto rectOf = [&](int id) {
    CRect r;
    splash.GetDlgItem(id)->GetWindowRect(&r);
    splash.ScreenToClient(&r);
    return r;
  };
  // Both texts are 20 pixels high and as wide as the bar. For a bar top of 170 the percent spans
  // 147 to 167 and the status 87 to 107.
  EXPECT_EQ(rectOf(IDC_PROGRESS_PERCENT), CRect(bar.left, bar.top - 23, bar.right, bar.top - 3));
  EXPECT_EQ(rectOf(IDC_PROGRESS_STATUS), CRect(bar.left, bar.top - 83, bar.right, bar.top - 63));
  plain.DestroyWindow();
  splash.DestroyWindow();
}

using HelpTipTest = usertest::UserTest;

TEST_F(HelpTipTest, TheTipIsSizedToItsText) {
  CHelpTipDlg tip;
  ASSERT_TRUE(tip.Create(IDD_HELPTIP));
  CDC* dc = tip.GetDC();
  // The metrics must come from the tip's own font, since the expected width is built on its
  // average character width. The old font goes back before the DC is released.
  CFont* old = dc->SelectObject(tip.GetFont());
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  dc->SelectObject(old);
  tip.ReleaseDC(dc);
  struct Case {
    const char* text;
    int width;
  } cases[] = {{"", 30}, {"Split the clip", 14 * tm.tmAveCharWidth + 30}};
  // Width is the character count times the average width plus 30, not the measured extent of the
  // text. With an average of 6, the 14 characters give 84 + 30 = 114.
  for (const Case& c : cases) {
    tip.SetTipText(c.text);
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), c.width) << c.text;
    EXPECT_EQ(r.Height(), 30);
  }
  // This reads the layout of the last case, so "Split the clip" must stay last.
  EXPECT_EQ(tip.m_rcText, CRect(10, 5, 10 + 14 * tm.tmAveCharWidth + 10, 25));
  tip.DestroyWindow();
}

TEST_F(HelpTipTest, TheTipStaysOnTheScreenAndHidesOnItsFirstDeadline) {
  CHelpTipDlg tip;
  ASSERT_TRUE(tip.Create(IDD_HELPTIP));
  tip.SetTipText("Play");
  // The size is taken after SetTipText, because the text decides it and the expected corner
  // position depends on it.
  CRect size;
  tip.GetWindowRect(&size);
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int x, y;
    CPoint topLeft;
  } cases[] = {{cx - 5, cy - 5, CPoint(cx - 1 - size.Width(), cy - 1 - size.Height())},
               {-20, -10, CPoint(-20, -10)},
               {100, 200, CPoint(100, 200)}};
  // Only overflow to the right or bottom is corrected, leaving one pixel to the edge: on a screen
  // 1024 wide, a tip 54 wide asked for at 1019 lands at 1024 - 1 - 54 = 969. Negative positions
  // are kept as given.
  for (const Case& c : cases) {
    tip.ShowTipAt(c.x, c.y, 2000);
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), c.topLeft);
    EXPECT_TRUE(tip.IsWindowVisible());
  }
  const int timer = tip.m_nTimer;
  EXPECT_EQ(timer, TIMER_TIP_HIDE);  // armed once by the first call, kept by the others
  driver.PumpUntilIdle();
  EXPECT_EQ(Pixel(tip.m_hWnd, 2, 2), RGB(255, 255, 155));
  // Sending the tick directly avoids waiting out the 2000 given to ShowTipAt. Hiding must also put
  // m_nTimer back to -1, the value for no timer.
  tip.SendMessage(WM_TIMER, TIMER_TIP_HIDE, 0);
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_EQ(tip.m_nTimer, -1);
  tip.HideTip();  // on a hidden tip: nothing
  EXPECT_EQ(tip.m_nTimer, -1);
  tip.DestroyWindow();
}

}  // namespace
