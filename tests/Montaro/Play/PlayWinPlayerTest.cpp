// The play window in the media player: the choice of player by what a file holds, the argument list of the
// player library, the time text, the seek-bar click that moves the library's play, the library's
// progress and end reports, and pause and stop before anything has played.
#include <gtest/gtest.h>

#include "Montaro/Play/PlayWinDlg.h"
#include "PlayTestSupport.h"
#include "TempFolder.h"

namespace {

using playtest::PlayWindowTest;

class PlayerModePlayWin : public PlayWindowTest {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    parent = usertest::MakeTop(RECT{0, 0, 900, 600});
    playtest::MakePictureProject(&pm, 10000, 0xFF00C000);
    win.m_pProjManager = &pm;
    win.m_pProjPlayer = &player;
    win.m_strProgramFolder = playtest::DataFolder();
    win.m_strTempFolder = CString(temp.path().c_str());
    win.SetPlayerMode();
    ASSERT_TRUE(win.Create(IDD_PLAYWIN, CWnd::FromHandle(parent)));
    win.MoveWindow(10, 10, 640, 400, TRUE);
    win.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    player.Stop();
    if (win.m_hWnd) win.DestroyWindow();
    PlayWindowTest::TearDown();
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < win.m_arrDllArgs.GetSize(); ++i) out.emplace_back(win.m_arrDllArgs[i]);
    return out;
  }

  TempFolder temp;
  HWND parent = nullptr;
  CProjPlayer player;
  CPlayWinDlg win;
};

// A file plays as a still picture when it holds one, whatever its name; a file that cannot be looked
// into (none of these is there) is told by its extension in any case, as the playlist tells it.
TEST_F(PlayerModePlayWin, ThePictureModeTakesEveryPictureTheOthersGoToTheLibrary) {
  CRect host;
  win.m_wndVideoHost.GetWindowRect(&host);
  const std::string w = std::to_string(host.Width()), h = std::to_string(host.Height());
  struct Case {
    const char* path;
    int mode;      // m_nPlayMode afterwards (starting from 2)
    bool library;  // handed to the player library
  } cases[] = {
      {"/media/a.PNG", 0, false},  // a picture in capitals is a picture
      {"/media/a.png", 0, false},
      {"/media/a.gif", 0, false},
      {"/media/IMG_0001.JPG", 0, false},
      {"/media/a.jpeg", 0, false},
      {"/media/a.webp", 0, false},
      {"/media/scan.tif", 0, false},
      {"/media/b c.mp4", 3, true},
      {"/media/a.wma", 3, true},
      {"/media/p.UMPRJ", 2, false},  // a project in any case: the project in memory plays
      {"", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    win.m_nMode = 2;
    win.m_arrDllArgs.RemoveAll();
    win.m_wndVideoHost.ShowWindow(SW_SHOW);
    EXPECT_TRUE(win.PlayMedia(c.path, 0));
    EXPECT_EQ(win.m_nMode, c.mode);
    // The picture mode shows its picture in front of what the video host showed last.
    if (c.mode == 0) {
      EXPECT_FALSE(::IsWindowVisible(win.m_wndVideoHost.GetSafeHwnd()));
    }
    if (c.library) {
      EXPECT_EQ(Args(), (std::vector<std::string>{"cc.exe", "-x", w, "-y", h, c.path}));
      EXPECT_TRUE(::IsWindowVisible(win.m_wndVideoHost.GetSafeHwnd()));
      EXPECT_EQ(win.m_dllPlayer->m_owner, &win);
    } else {
      EXPECT_TRUE(Args().empty());
    }
    player.Stop();
  }
  // Extra options go between the program name and the size.
  win.m_strDllOptions = " -an  -fs ";
  win.StartDllPlayback("/media/x.avi");
  EXPECT_EQ(Args(), (std::vector<std::string>{"cc.exe", "-an", "", "-fs", "-x", w, "-y", h, "/media/x.avi"}));
}

TEST_F(PlayerModePlayWin, TimeTextShowsSecondsWithOneDecimal) {
  const std::tuple<int64_t, int64_t, const char*> cases[] = {
      {75500, 120000, "0:1:15.5/0:2:0.0"},
      {0, 0, "0:0:0.0/0:0:0.0"},
      {3723456, 7200000, "1:2:3.4/2:0:0.0"},
  };
  for (auto [position, duration, text] : cases)
    EXPECT_EQ(std::string(CPlayWinDlg::PlayerTimeText(position, duration)), text);
}

TEST_F(PlayerModePlayWin, ASeekBarClickMovesTheLibrarysPlay) {
  const int y = win.m_rcSeekTrack.top + 1;
  win.m_rcSeekTrack.left = 10;
  win.m_rcSeekTrack.right = 310;
  win.m_llDuration = 600000;
  win.m_nMode = 0;
  driver.Click(win.GetSafeHwnd(), POINT{160, y});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_nMode, 3);
  EXPECT_EQ(win.m_llPosition, 300000);
  EXPECT_EQ(win.m_rcThumb.CenterPoint().x, 160);
  // Outside the bar (more than 2 pixels below): nothing.
  driver.AdvanceTime(1000);
  driver.Click(win.GetSafeHwnd(), POINT{60, win.m_rcSeekTrack.bottom + 3});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_llPosition, 300000);
  // No duration: the position stays at the start and nothing is asked of the library.
  win.m_llDuration = 0;
  driver.AdvanceTime(1000);
  driver.Click(win.GetSafeHwnd(), POINT{200, y});
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_llPosition, 0);
}

// A window slower to draw than the library is to report never falls behind the play: reports made
// before the window takes the first one travel as that one message, which shows the latest.
TEST_F(PlayerModePlayWin, ReportsMadeBeforeTheWindowTakesThemShowAsTheLatest) {
  win.m_nMode = 3;
  win.m_bStarted = 1;
  win.m_bPaused = 0;
  auto takeReports = [&] {
    int taken = 0;
    MSG msg;
    while (::PeekMessage(&msg, win.GetSafeHwnd(), UM_DLLPLAYER_PROGRESS, UM_DLLPLAYER_PROGRESS, PM_REMOVE)) {
      ++taken;
      ::DispatchMessage(&msg);
    }
    return taken;
  };
  std::thread reporter([&] {
    for (int64_t ms = 40; ms <= 400; ms += 40) CPlayWinDlg::OnDllProgress(4000000, ms * 1000, &win);
  });
  reporter.join();
  EXPECT_EQ(takeReports(), 1);
  EXPECT_EQ(win.m_llPosition, 400);
  EXPECT_EQ(win.m_llDuration, 4000);
  // The next report, made after, is posted again.
  std::thread next([&] { CPlayWinDlg::OnDllProgress(4000000, 440000, &win); });
  next.join();
  EXPECT_EQ(takeReports(), 1);
  EXPECT_EQ(win.m_llPosition, 440);
}

TEST_F(PlayerModePlayWin, ProgressAndEndReportsMoveTheBarAndBringTheWindowToRest) {
  win.m_nMode = 3;
  win.m_bStarted = 1;
  win.m_bPaused = 0;
  // Reports come from the library's thread.
  std::thread reporter([&] {
    CPlayWinDlg::OnDllProgress(4000000, 1000000, &win);  // 1 s of 4 s
  });
  reporter.join();
  driver.PumpUntilIdle();
  EXPECT_EQ(win.m_llPosition, 1000);
  EXPECT_EQ(win.m_llDuration, 4000);
  EXPECT_EQ(win.m_rcThumb.CenterPoint().x, win.m_rcSeekTrack.left + win.m_rcSeekTrack.Width() / 4);
  user::TestDriver::SavePng(win.GetSafeHwnd(), true, playtest::PicturePath("player-progress"));
  // Types other than 4 and 5 change nothing; 4 and 5 end the play.
  for (int type : {3, 4, 5}) {
    win.m_bStarted = 1;
    win.m_bPaused = 0;
    win.m_llPosition = 1000;
    std::thread ender([&] { CPlayWinDlg::OnDllEvent(type, &win); });
    ender.join();
    driver.PumpUntilIdle();
    const bool ends = type != 3;
    EXPECT_EQ(win.m_bStarted, ends ? 0 : 1) << type;
    EXPECT_EQ(win.m_bPaused, ends ? 1 : 0) << type;
    EXPECT_EQ(win.m_llPosition, ends ? 0 : 1000) << type;
  }
}

// A file whose length the library does not know reports a duration of 0: the time text follows
// the play's position while the thumb stays at the left end, where a known length would move it.
// (That such a play goes on to its end is seen with the player library itself, end to end.)
TEST_F(PlayerModePlayWin, AFileOfUnknownLengthShowsItsTimeWithTheThumbAtTheLeftEnd) {
  win.m_nMode = 3;
  win.m_bStarted = 1;
  win.m_bPaused = 0;
  const auto report = [&](int64_t durationMs, int64_t positionMs) {
    std::thread reporter([&] { CPlayWinDlg::OnDllProgress(durationMs * 1000, positionMs * 1000, &win); });
    reporter.join();
    driver.PumpUntilIdle();
  };
  for (int64_t ms : {1000, 4000, 60000}) {
    report(0, ms);
    EXPECT_EQ(win.m_llDuration, 0) << ms;
    EXPECT_EQ(win.m_llPosition, ms);
    EXPECT_EQ(win.m_rcThumb.CenterPoint().x, win.m_rcSeekTrack.left) << ms;
  }
  // The same position in a file of known length: the thumb halfway.
  report(120000, 60000);
  EXPECT_EQ(win.m_rcThumb.CenterPoint().x, win.m_rcSeekTrack.left + win.m_rcSeekTrack.Width() / 2);
}

TEST_F(PlayerModePlayWin, PlayPauseAndStopBeforeTheLibraryHasPlayedAnything) {
  // Mode 3 from construction: pause and resume go to a library that has no play; nothing breaks.
  EXPECT_EQ(win.m_nMode, 3);
  win.m_strFile = "";
  win.PressButton(kPlayButtonPlayPause);  // the project plays
  EXPECT_EQ(win.m_bStarted, 1);
  EXPECT_EQ(win.m_bPaused, 0);
  win.PressButton(kPlayButtonPlayPause);
  EXPECT_EQ(win.m_bPaused, 1);
  win.PressButton(kPlayButtonPlayPause);
  EXPECT_EQ(win.m_bPaused, 0);
  EXPECT_EQ(win.m_dllPlayer->LocateAt(0.5), -1);
  win.PressButton(kPlayButtonStop);
  EXPECT_EQ(win.m_bStarted, 0);
  EXPECT_EQ(win.m_bPaused, 1);
}

// A picture given by the playlist is drawn whole over the video area at its own proportions,
// centred on black: a photo taken upright is not pulled to the area's shape.
TEST_F(PlayerModePlayWin, APictureIsShownWholeAtItsProportionsOnBlack) {
  const CRect v = win.m_rcVideo;
  ASSERT_GT(v.Width(), v.Height());  // the area is wider than high
  const struct { int width, height; } pictures[] = {{16, 12}, {12, 16}, {90, 160}, {400, 100}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    Gdiplus::Bitmap picture(p.width, p.height, Gdiplus::PixelFormat32bppARGB);
    {
      Gdiplus::Graphics g(&picture);
      g.Clear(Gdiplus::Color(255, 200, 0, 0));
    }
    win.ShowPicture(&picture);
    driver.PumpUntilIdle();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = user::TestDriver::ReadPixels(win.GetSafeHwnd(), true, &w, &h);
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
    // Where the picture lies: the largest rectangle of its proportions in the area, centred.
    const double scale = std::min(double(v.Width()) / p.width, double(v.Height()) / p.height);
    const int fw = int(p.width * scale), fh = int(p.height * scale);
    const int left = v.left + (v.Width() - fw) / 2, top = v.top + (v.Height() - fh) / 2;
    const CPoint c = v.CenterPoint();
    EXPECT_EQ(at(c.x, c.y), 0xC80000u);
    EXPECT_EQ(at(left + 2, c.y), 0xC80000u);
    EXPECT_EQ(at(left + fw - 3, c.y), 0xC80000u);
    EXPECT_EQ(at(c.x, top + 2), 0xC80000u);
    EXPECT_EQ(at(c.x, top + fh - 3), 0xC80000u);
    // Beside it (the bands left and right of a picture higher than the area's shape, above and
    // below one wider), black.
    if (left - v.left > 4) {
      EXPECT_EQ(at(left - 3, c.y), 0u);
      EXPECT_EQ(at(v.right - 2, c.y), 0u);
    }
    if (top - v.top > 4) {
      EXPECT_EQ(at(c.x, top - 3), 0u);
      EXPECT_EQ(at(c.x, v.bottom - 2), 0u);
    }
    win.ShowPicture(nullptr);
  }
  // A picture shown after the library's play: in front of the video host, which showed that play.
  win.m_wndVideoHost.ShowWindow(SW_SHOW);
  Gdiplus::Bitmap picture(16, 12, Gdiplus::PixelFormat32bppARGB);
  win.ShowPicture(&picture);
  EXPECT_FALSE(::IsWindowVisible(win.m_wndVideoHost.GetSafeHwnd()));
  win.ShowPicture(nullptr);
}

}  // namespace
