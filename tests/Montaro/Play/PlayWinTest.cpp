// The play window: its layout and painting, the time read-out, the transport buttons, the seek bar
// during a play, full screen, the volume level, the hover tips, the stop notice and the dispatch
// of file plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Montaro/Play/PlaySurveyDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Play/SurveyPages.h"
#include "PlayTestSupport.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "TempFolder.h"
#include "platform/user/Screen.h"

PlayTestApp theApp;

namespace {

using playtest::PlayWindowTest;

COLORREF ClientPixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  const uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

class PlayWin : public PlayWindowTest {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    parent = usertest::MakeTop(RECT{0, 0, 900, 600});
  }
  void TearDown() override {
    player.Stop();
    if (win.m_hWnd) win.DestroyWindow();
    PlayWindowTest::TearDown();
  }
  // Creates the window over (10, 10, 10 + w, 10 + h) of the parent, as the main window places it.
  void Make(int w, int h, bool withProject) {
    if (withProject) {
      playtest::MakePictureProject(&pm, 10000, 0xFF00C000);
      win.m_pProjManager = &pm;
      win.m_pProjPlayer = &player;
    }
    win.m_strProgramFolder = playtest::DataFolder();
    win.m_strHelperFolder = playtest::DataFolder();
    win.m_strTempFolder = CString(temp.path().c_str());
    ASSERT_TRUE(win.Create(IDD_PLAYWIN, CWnd::FromHandle(parent)));
    win.m_rcWindowed = CRect(10, 10, 10 + w, 10 + h);
    win.MoveWindow(&win.m_rcWindowed, TRUE);
    win.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  POINT SeekPoint(double fraction) const {
    const CRect& t = win.m_rcSeekTrack;
    return POINT{t.left + static_cast<int>(t.Width() * fraction), t.top + 1};
  }

  TempFolder temp;
  HWND parent = nullptr;
  CProjPlayer player;
  CPlayWinDlg win;
};

TEST_F(PlayWin, TheLayoutFollowsTheClientArea) {
  struct Case {
    int w, h;
  } cases[] = {{640, 400}, {300, 200}};
  Make(640, 400, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    win.MoveWindow(10, 10, c.w, c.h, TRUE);
    driver.PumpUntilIdle();
    EXPECT_EQ(win.m_rcTitleStrip, CRect(0, 0, c.w, 20));
    EXPECT_EQ(win.m_rcVideo, CRect(20, 20, c.w - 20, c.h - 45));
    EXPECT_EQ(win.m_rcControlArea, CRect(1, c.h - 45, c.w, c.h));
    EXPECT_EQ(win.m_rcSeekTrack, CRect(13, c.h - 39, c.w - 12, c.h - 35));
    EXPECT_EQ(win.m_rcTimeText, CRect(c.w - 132, c.h - 25, c.w - 12, c.h - 1));
    EXPECT_EQ(win.m_rcButtons[0], CRect(13, c.h - 25, 37, c.h - 1));
    EXPECT_EQ(win.m_rcButtons[3], CRect(13 + 3 * 34, c.h - 25, 37 + 3 * 34, c.h - 1));
    EXPECT_EQ(win.m_rcButtons[4], CRect(c.w - 132 - 112 - 24, c.h - 25, c.w - 132 - 112, c.h - 1));
    EXPECT_EQ(win.m_rcButtons[5], CRect(c.w - 132 - 112 + 10, c.h - 25, c.w - 132 - 112 + 58, c.h - 1));
    // The children lie over the video area.
    CRect host;
    win.m_wndVideoHost.GetWindowRect(&host);
    win.ScreenToClient(&host);
    EXPECT_EQ(host, win.m_rcVideo);
  }
}

TEST_F(PlayWin, TimeCodesCountFramesAtTheProjectRate) {
  Make(640, 400, true);
  struct Case {
    int64_t ms;
    float rate;
    const char* text;
  } cases[] = {{37500, 25, "0:0:37;12"}, {3723100, 25, "1:2:3;2"}, {0, 25, "0:0:0;0"}, {59999, 10, "0:0:59;9"}};
  for (const Case& c : cases) {
    pm.GetCurrentProject()->videoInfo.frameRate = c.rate;
    EXPECT_EQ(std::string(win.FormatTimeCode(c.ms)), c.text) << c.ms;
  }
}

TEST_F(PlayWin, ThePaintedWindowShowsItsBandsTheThumbAndABlackVideoArea) {
  Make(640, 400, false);
  win.Invalidate();
  driver.PumpUntilIdle();
  HWND h = win.m_hWnd;
  EXPECT_EQ(ClientPixel(h, 5, 2), RGB(0x7A, 0x7A, 0x7A));  // the title strip
  EXPECT_EQ(ClientPixel(h, 5, 15), RGB(0x1F, 0x1F, 0x1F));
  EXPECT_EQ(ClientPixel(h, 300, 100), RGB(0, 0, 0));         // no manager: a black video area
  EXPECT_EQ(ClientPixel(h, 5, 100), RGB(0x40, 0x40, 0x40));  // the margin beside it
  EXPECT_EQ(ClientPixel(h, 300, 400 - 45 + 2), RGB(0x82, 0x82, 0x82));
  EXPECT_EQ(ClientPixel(h, 300, 400 - 3), RGB(0x26, 0x26, 0x26));
  EXPECT_EQ(ClientPixel(h, 300, win.m_rcSeekTrack.top + 1), RGB(0x70, 0x70, 0x70));
  // The thumb at position 0: a dark circle on the track's left end.
  const CPoint centre = win.m_rcThumb.CenterPoint();
  EXPECT_EQ(win.m_rcThumb.Width(), 10);
  EXPECT_EQ(centre.x, win.m_rcSeekTrack.left);
  EXPECT_EQ(ClientPixel(h, centre.x, centre.y), RGB(20, 20, 20));
  // The play triangle of button 0, drawn in the symbol colour.
  const CRect b0 = win.m_rcButtons[0];
  EXPECT_EQ(ClientPixel(h, b0.left + 9, b0.top + 12), RGB(0x50, 0x50, 0x50));
  EXPECT_TRUE(user::TestDriver::SavePng(h, false, playtest::PicturePath("idle")));
}

TEST_F(PlayWin, StepButtonsMoveFortyMillisecondsAndStopAtTheEnds) {
  Make(640, 400, true);
  struct Case {
    int64_t from;
    int button;
    int64_t to;
  } cases[] = {{1000, kPlayButtonStepBack, 960},
               {20, kPlayButtonStepBack, 0},
               {1000, kPlayButtonStepForward, 1040},
               {9990, kPlayButtonStepForward, 10000}};
  for (const Case& c : cases) {
    pm.position = c.from;
    win.PressButton(c.button);
    EXPECT_EQ(pm.position, c.to) << c.from << " " << c.button;
    driver.PumpUntilIdle();
    EXPECT_EQ(win.m_llPosition, c.to);  // the position notice reached the window
  }
}

TEST_F(PlayWin, ClickingTheSeekBarWhilePlayingPausesMovesAndTheNextPressResumes) {
  Make(640, 400, true);
  win.PressButton(kPlayButtonPlayPause);
  EXPECT_EQ(win.m_bStarted, 1);
  EXPECT_EQ(win.m_bShowPlaySymbol, 0);
  ASSERT_TRUE(player.EngineStarted());
  EXPECT_EQ(pm.stoppedFlag, 0);
  // The clock moves the thumb.
  ASSERT_TRUE(playtest::PumpUntil([&] { return win.m_llPosition > 0; }));
  const int64_t start = player.playStart;

  driver.Click(win.m_hWnd, SeekPoint(0.5));
  driver.PumpUntilIdle(200);
  EXPECT_EQ(player.playing.load(), 0);  // paused
  EXPECT_EQ(win.m_bShowPlaySymbol, 1);
  EXPECT_EQ(win.m_bStarted, 1);
  EXPECT_NEAR(static_cast<double>(pm.position), 5000.0, 20.0);
  EXPECT_EQ(win.m_llPosition, pm.position);
  // A report the clock made before the pause and the window takes after it leaves the seek.
  const int64_t seek = pm.position;
  win.SendMessage(UM_PLAY_CLOCK, 0, 80);
  EXPECT_EQ(pm.position, seek);
  EXPECT_EQ(win.m_llPosition, seek);

  win.PressButton(kPlayButtonPlayPause);
  EXPECT_EQ(player.playing.load(), 1);  // resumed, not started again
  EXPECT_EQ(player.playStart, start);
  EXPECT_EQ(win.m_bShowPlaySymbol, 0);
  EXPECT_TRUE(user::TestDriver::SavePng(win.m_hWnd, false, playtest::PicturePath("playing")));

  win.PressButton(kPlayButtonStop);
  driver.PumpUntilIdle(200);
  EXPECT_EQ(win.m_bStarted, 0);
  EXPECT_EQ(win.m_bShowPlaySymbol, 1);
  EXPECT_EQ(pm.stoppedFlag, 1);
  EXPECT_EQ(pm.position, 0);  // the stop notice returns to the start
}

TEST_F(PlayWin, PressingTheThumbAndReleasingEndsTheDragAndTheNextClickSeeks) {
  Make(640, 400, true);
  pm.position = 2000;
  pm.NotifyPositionChanged();
  driver.PumpUntilIdle();
  const CPoint thumb = win.m_rcThumb.CenterPoint();
  driver.MouseDown(win.m_hWnd, POINT{thumb.x, thumb.y});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_bThumbDrag, 1);
  driver.MouseUp(win.m_hWnd, POINT{thumb.x, thumb.y});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_bThumbDrag, 0);
  EXPECT_EQ(win.m_nSeekTimer, -1);
  EXPECT_EQ(pm.position, 2000);  // releasing the thumb does not seek
  driver.Click(win.m_hWnd, SeekPoint(0.75));
  driver.PumpUntilIdle();
  EXPECT_NEAR(static_cast<double>(pm.position), 7500.0, 20.0);
  EXPECT_EQ(win.m_bButtonDown, 0);
}

TEST_F(PlayWin, DraggingTheThumbMovesThePositionWithTheCursor) {
  Make(640, 400, true);
  const CPoint thumb = win.m_rcThumb.CenterPoint();
  driver.MouseDown(win.m_hWnd, POINT{thumb.x, thumb.y});
  const POINT to = SeekPoint(0.25);
  driver.MouseMove(win.m_hWnd, POINT{to.x, thumb.y});
  driver.PumpUntilIdle();
  EXPECT_GE(win.m_nSeekTimer, 0);
  win.SendMessage(WM_TIMER, TIMER_SEEK_DRAG, 0);
  EXPECT_NEAR(static_cast<double>(pm.position), 2500.0, 20.0);
  driver.MouseUp(win.m_hWnd, POINT{to.x, thumb.y});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_bThumbDrag, 0);
  EXPECT_EQ(win.m_nSeekTimer, -1);
}

TEST_F(PlayWin, FullScreenComesBackToTheOwnersRectangleAndTellsTheOwnerTwice) {
  Make(500, 300, true);
  win.m_rcWindowed = CRect(30, 40, 530, 340);
  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_bFullScreen, 1);
  EXPECT_EQ(::GetParent(win.m_hWnd), nullptr);
  CRect r;
  win.GetWindowRect(&r);
  EXPECT_EQ(r, CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(win.m_rcVideo.Width(), r.Width() - 40);
  // The player's target is the project's frame whole at its proportions, centred in the video area.
  const ProjectRecord* project = pm.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  const CRect frame = player.targetRect;
  EXPECT_EQ(frame, win.ProjectFrameRect());
  EXPECT_TRUE(frame.Height() == win.m_rcVideo.Height() || frame.Width() == win.m_rcVideo.Width());
  EXPECT_NEAR(static_cast<double>(frame.Width()) / frame.Height(),
              static_cast<double>(project->videoInfo.width) / project->videoInfo.height, 0.01);
  EXPECT_NEAR(frame.CenterPoint().x, win.m_rcVideo.CenterPoint().x, 1);
  EXPECT_NEAR(frame.CenterPoint().y, win.m_rcVideo.CenterPoint().y, 1);
  EXPECT_TRUE(user::TestDriver::SavePng(win.m_hWnd, false, playtest::PicturePath("fullscreen")));

  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_bFullScreen, 0);
  EXPECT_EQ(::GetParent(win.m_hWnd), parent);
  win.GetWindowRect(&r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r, CRect(30, 40, 530, 340));
  EXPECT_EQ(player.targetRect, win.m_rcVideo);  // back in the window: the editor's preview fills its area
  std::vector<WPARAM> notices;
  for (const usertest::Rec& rec : usertest::Recorder::Get().Records(parent, UM_PLAYWIN_FULLSCREEN))
    notices.push_back(rec.wParam);
  EXPECT_EQ(notices, (std::vector<WPARAM>{1, 0}));
}

// The still preview's quiz page (a page of the window's own thread) shows over the window wherever
// the window stands: shown in the editor, it follows the window into full screen (owned by the
// full-screen window, topmost with it, over the frame there) and back (owned by the editor's window,
// no longer topmost, over the frame in the window); a page hidden while the window switched is
// placed so when it is shown again. The page is shown as the still preview shows it, over the frame.
TEST_F(PlayWin, TheStillPreviewsQuizPageStandsOverTheWindowInAndOutOfFullScreen) {
  Make(500, 300, true);
  SurveyRecord quiz;
  quiz.start = 0;
  quiz.content = std::make_shared<SurveyContent>();
  quiz.content->name = {'Q'};
  SurveyQuestion question;
  question.text = {'?'};
  question.answers.resize(2);
  quiz.content->questions.push_back(question);
  struct Stand {
    HWND owner;
    bool topmost;
    CRect rect;
    bool overThePlay;
  };
  const auto stand = [&](HWND page) {
    Stand s{::GetWindow(page, GW_OWNER), (::GetWindowLong(page, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, CRect(), false};
    ::GetWindowRect(page, &s.rect);
    const HWND play = ::GetAncestor(win.m_hWnd, GA_ROOT);
    for (HWND h = ::GetTopWindow(nullptr); h && h != play; h = ::GetWindow(h, GW_HWNDNEXT)) s.overThePlay |= h == page;
    return s;
  };
  const auto frameOnScreen = [&] {
    CRect r = win.ProjectFrameRect();
    ::MapWindowPoints(win.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const auto expectOverTheWindow = [&](HWND page, const char* where) {
    const Stand s = stand(page);
    EXPECT_EQ(s.owner, win.m_bFullScreen ? win.m_hWnd : parent) << where;
    EXPECT_EQ(s.topmost, win.m_bFullScreen != 0) << where;
    const CRect frame = frameOnScreen();
    EXPECT_TRUE(s.rect == frame) << where << ": the page stands at (" << s.rect.left << ", " << s.rect.top << ", "
                                 << s.rect.right << ", " << s.rect.bottom << "), the frame at (" << frame.left << ", "
                                 << frame.top << ", " << frame.right << ", " << frame.bottom << ")";
    EXPECT_TRUE(s.overThePlay) << where;
    EXPECT_TRUE(::IsWindowVisible(page)) << where;
  };

  ShowSurveyPage(win.m_hWnd, win.ProjectFrameRect(), quiz);
  CPlaySurveyDlg* page = FindSurveyPage(win.m_hWnd);
  ASSERT_NE(page, nullptr);
  const HWND pageWnd = page->m_hWnd;
  driver.PumpUntilIdle();
  expectOverTheWindow(pageWnd, "shown in the editor");
  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  ASSERT_EQ(win.m_bFullScreen, 1);
  expectOverTheWindow(pageWnd, "after the switch into full screen");
  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  ASSERT_EQ(win.m_bFullScreen, 0);
  expectOverTheWindow(pageWnd, "after the switch back");

  // Hidden while the window switches, and shown again there.
  HideSurveyPages();
  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(pageWnd)) << "a hidden page came up with the switch";
  ShowSurveyPage(win.m_hWnd, win.ProjectFrameRect(), quiz);
  driver.PumpUntilIdle();
  EXPECT_EQ(FindSurveyPage(win.m_hWnd), page);
  expectOverTheWindow(pageWnd, "shown again in full screen");
  HideSurveyPages();
  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  ShowSurveyPage(win.m_hWnd, win.ProjectFrameRect(), quiz);
  driver.PumpUntilIdle();
  expectOverTheWindow(pageWnd, "shown again in the editor");
  HideSurveyPages();
}

TEST_F(PlayWin, TheStopNoticeReturnsTheWindowToIdleAtTheStart) {
  Make(640, 400, true);
  win.m_bStarted = 1;
  win.m_bShowPlaySymbol = 0;
  pm.position = 4000;
  pm.stoppedFlag = 0;
  player.playing = 1;
  win.SendMessage(UM_PLAY_CLOCK, 0, 3000);
  EXPECT_EQ(pm.position, 3000);
  EXPECT_EQ(win.m_llPosition, 3000);
  EXPECT_EQ(win.m_rcThumb.CenterPoint().x, win.ThumbX());
  win.SendMessage(UM_PLAY_CLOCK, 2, 0);
  EXPECT_EQ(win.m_bStarted, 0);
  EXPECT_EQ(win.m_bShowPlaySymbol, 1);
  EXPECT_EQ(pm.position, 0);
  EXPECT_EQ(pm.stoppedFlag, 1);
  EXPECT_EQ(player.playing.load(), 0);
  EXPECT_EQ(win.m_llPosition, 0);
  // A player that is not a preview does not move the window.
  player.interactive = 0;
  win.SendMessage(UM_PLAY_CLOCK, 0, 5000);
  EXPECT_EQ(win.m_llPosition, 0);
}

TEST_F(PlayWin, AClickOnTheVolumeButtonSetsTheLevelFromTheCursor) {
  Make(640, 400, false);
  const CRect v = win.m_rcButtons[kPlayButtonVolume];
  struct Case {
    int dx;
    float level;
  } cases[] = {{12, 0.25f}, {36, 0.75f}, {0, 0.0f}};
  for (const Case& c : cases) {
    driver.Click(win.m_hWnd, POINT{v.left + c.dx, v.top + 5});
    driver.PumpUntilIdle();
    EXPECT_FLOAT_EQ(win.m_fVolume, c.level) << c.dx;
  }
  // Outside the button nothing changes.
  win.SetVolumeFromPoint(v.right + 3, v.top + 5);
  EXPECT_FLOAT_EQ(win.m_fVolume, 0.0f);
}

TEST_F(PlayWin, HoveringAButtonShowsItsTipBelowItAndLeavingHidesIt) {
  Make(640, 400, false);
  ASSERT_GE(win.m_arrTips.GetSize(), 6);
  const CRect b = win.m_rcButtons[kPlayButtonStop];
  driver.MouseMove(win.m_hWnd, POINT{b.left + 5, b.top + 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(theApp.tip.m_strTipText), std::string(win.m_arrTips[1]));
  EXPECT_TRUE(theApp.tip.IsWindowVisible());
  CRect tip;
  theApp.tip.GetWindowRect(&tip);
  CPoint expected(b.left, b.bottom + 1);
  win.ClientToScreen(&expected);
  EXPECT_EQ(tip.TopLeft(), expected);
  EXPECT_GE(win.m_nHoverTimer, 0);
  // The hover timer sees the cursor gone twice: the second tick ends the hover.
  driver.MouseMove(win.m_hWnd, POINT{300, 100});
  win.SendMessage(WM_TIMER, TIMER_HOVER_TRACK, 0);
  win.SendMessage(WM_TIMER, TIMER_HOVER_TRACK, 0);
  EXPECT_EQ(win.m_nHoverTimer, -1);
  EXPECT_FALSE(theApp.tip.IsWindowVisible());
}

// In full screen the hover tip is the play window's own, and so stands above it (topmost with it);
// back in the window it is the main window's again, with no topmost flag left over from full
// screen: a window shown after it stands over it.
TEST_F(PlayWin, TheHoverTipStandsAboveTheFullScreenWindowAndBackInTheWindowUnderTheWindowsShownAfter) {
  driver.UseManualTimers();  // the tip's own time to go stands still
  Make(640, 400, false);
  const auto hoverStop = [&] {
    const CRect b = win.m_rcButtons[kPlayButtonStop];
    driver.MouseMove(win.m_hWnd, POINT{b.left + 5, b.top - 60});
    driver.MouseMove(win.m_hWnd, POINT{b.left + 5, b.top + 5});
    driver.PumpUntilIdle();
  };
  const auto above = [](HWND upper, HWND lower) {
    const std::vector<HWND> stack = user::HeadlessStacking();
    const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u < l;
  };
  const HWND tip = theApp.tip.m_hWnd;

  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  hoverStop();
  ASSERT_TRUE(::IsWindowVisible(tip));
  EXPECT_EQ(::GetWindow(tip, GW_OWNER), win.m_hWnd);
  EXPECT_TRUE(above(tip, win.m_hWnd)) << "the screen shows the tip under the full-screen window";

  win.PressButton(kPlayButtonFullScreen);
  driver.PumpUntilIdle();
  hoverStop();
  ASSERT_TRUE(::IsWindowVisible(tip));
  EXPECT_EQ(::GetWindow(tip, GW_OWNER), parent);
  EXPECT_FALSE(::GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const HWND later = usertest::MakeTop(RECT{0, 0, 900, 600}, WS_POPUP | WS_VISIBLE, 0, nullptr, parent);
  driver.PumpUntilIdle();
  EXPECT_TRUE(above(tip, parent)) << "the screen shows the tip under the main window";
  EXPECT_TRUE(above(later, tip)) << "the screen shows the tip over a window shown after it";
}

// A play window that ends with the hover tip standing with it hands the tip back to the window
// the tip was made for (the main window): in full screen the play window itself holds the tip, back
// in its place the dialog it lies in does (the preview of a clip). The tip then shows over the
// buttons of the next play window as before.
TEST_F(PlayWin, TheHoverTipOutlivesAPlayWindowThatEndsInOrOutOfFullScreen) {
  driver.UseManualTimers();  // the tip's own time to go stands still
  const auto makeIn = [&](CPlayWinDlg& w, HWND in) {
    w.m_strProgramFolder = playtest::DataFolder();
    w.m_strHelperFolder = playtest::DataFolder();
    w.m_strTempFolder = CString(temp.path().c_str());
    ASSERT_TRUE(w.Create(IDD_PLAYWIN, CWnd::FromHandle(in)));
    w.m_rcWindowed = CRect(10, 10, 650, 410);
    w.MoveWindow(&w.m_rcWindowed, TRUE);
    w.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  };
  const auto hoverStop = [&](CPlayWinDlg& w) {
    const CRect b = w.m_rcButtons[kPlayButtonStop];
    driver.MouseMove(w.m_hWnd, POINT{b.left + 5, b.top - 60});
    driver.MouseMove(w.m_hWnd, POINT{b.left + 5, b.top + 5});
    driver.PumpUntilIdle();
  };
  const struct {
    const char* name;
    bool fullScreenAtTheEnd;
  } cases[] = {{"in full screen", true}, {"back from full screen, with the dialog it lies in", false}};
  // The shared tip is the fixture's own again at the end (made for no window), however the case ends.
  struct TipOfTheFixtureAtTheEnd {
    ~TipOfTheFixtureAtTheEnd() {
      if (theApp.tip.m_hWnd) theApp.tip.DestroyWindow();
      theApp.tip.m_pParentWnd = nullptr;
    }
  } tipAtTheEnd;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tip is made for the main window, as the editor makes it.
    if (theApp.tip.m_hWnd) theApp.tip.DestroyWindow();
    ASSERT_TRUE(theApp.tip.Create(IDD_HELPTIP, CWnd::FromHandle(parent)));
    const HWND dialog = usertest::MakeTop(RECT{50, 50, 750, 550}, WS_POPUP | WS_VISIBLE, 0, nullptr, parent);
    {
      CPlayWinDlg ending;
      makeIn(ending, dialog);
      ending.PressButton(kPlayButtonFullScreen);
      driver.PumpUntilIdle();
      if (!c.fullScreenAtTheEnd) {
        ending.PressButton(kPlayButtonFullScreen);
        driver.PumpUntilIdle();
      }
      hoverStop(ending);
      ASSERT_TRUE(theApp.tip.IsWindowVisible());
      EXPECT_EQ(::GetWindow(theApp.tip.m_hWnd, GW_OWNER), c.fullScreenAtTheEnd ? ending.m_hWnd : dialog);
      // The play window ends (in full screen it stands apart from the dialog), then the dialog.
      if (c.fullScreenAtTheEnd) ending.DestroyWindow();
      ::DestroyWindow(dialog);
      driver.PumpUntilIdle();
    }
    ASSERT_NE(theApp.tip.m_hWnd, nullptr) << "the tip went with the play window";
    EXPECT_FALSE(theApp.tip.IsWindowVisible()) << "the tip stayed up after its button went";

    CPlayWinDlg next;
    makeIn(next, parent);
    hoverStop(next);
    EXPECT_TRUE(theApp.tip.IsWindowVisible()) << "no hover tip over the next play window";
    EXPECT_EQ(std::string(theApp.tip.m_strTipText), std::string(next.m_arrTips[1]));
    CRect tip;
    theApp.tip.GetWindowRect(&tip);
    CPoint expected(next.m_rcButtons[kPlayButtonStop].left, next.m_rcButtons[kPlayButtonStop].bottom + 1);
    next.ClientToScreen(&expected);
    EXPECT_EQ(tip.TopLeft(), expected);
    EXPECT_EQ(::GetWindow(theApp.tip.m_hWnd, GW_OWNER), parent);
    EXPECT_FALSE(theApp.tip.GetExStyle() & WS_EX_TOPMOST);
    next.DestroyWindow();
  }
}

TEST_F(PlayWin, HitTestingFindsTheButtonsOnlyInTheirRow) {
  Make(640, 400, false);
  const CRect b2 = win.m_rcButtons[2];
  EXPECT_EQ(win.HitTestButton(b2.left, b2.top), 2);
  EXPECT_EQ(win.HitTestButton(b2.right + 3, b2.top + 3), -1);  // between two buttons
  EXPECT_EQ(win.HitTestButton(b2.left, b2.top - 1), -1);
  EXPECT_EQ(win.HitTestButton(win.m_rcButtons[5].right - 1, b2.top + 3), 5);
}

TEST_F(PlayWin, FilePlaysDispatchOnTheExtension) {
  Make(640, 400, true);
  win.PlayFile("picture.png");
  EXPECT_EQ(win.m_nMode, 0);
  EXPECT_EQ(win.m_bStarted, 1);
  EXPECT_FALSE(win.m_wndVideoHost.IsWindowVisible());
  // Other media go to the external helper, which draws into the video host.
  const CString clip = CString(temp.path().c_str()) + "/a clip; with $(odd) name.mp4";
  win.PlayFile(clip);
  EXPECT_EQ(win.m_nMode, 3);
  EXPECT_TRUE(win.m_wndVideoHost.IsWindowVisible());
  EXPECT_FALSE(win.m_wndPackagePlayer.IsWindowVisible());
  CString id;
  id.Format("%d", static_cast<int>(reinterpret_cast<intptr_t>(win.m_wndVideoHost.m_hWnd)));
  const char* env = std::getenv("SDL_WINDOWID");
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(std::string(env), std::string(id));
  std::vector<std::string> argv;
  CString output, environment;
  win.BuildHelperCommand(clip, &argv, &output, &environment);
  const std::vector<std::string> expected = {
      std::string(playtest::DataFolder() + "/QorPlay2"), "-i", std::string(clip), "-x", "600", "-y", "335"};
  EXPECT_EQ(argv, expected);  // the file name stays one argument, whatever it holds
  EXPECT_EQ(std::string(output), std::string(CString(temp.path().c_str()) + "/cmdtemp.dat"));
  EXPECT_EQ(std::string(environment), "SDL_WINDOWID=" + std::string(id));
  // A project play leaves the mode as it was.
  win.PressButton(kPlayButtonStop);
  win.PlayFile(CString());
  EXPECT_EQ(win.m_nMode, 3);
  EXPECT_EQ(pm.stoppedFlag, 0);
}

}  // namespace
