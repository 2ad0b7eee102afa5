// The player's main window, headless: the layout of its caption buttons, playlist and play window,
// its caption buttons and "Playback" menu, opening files into the playlist, selecting, playing,
// pausing and stopping an entry through the play window, removing the current entry, and exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "LumivoSupport.h"
#include "Quarters.h"
#include "ReUse/GdiplusDrawing.h"
#include "TempFolder.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

CPoint Centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class LumivoMainWindowTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  // Where a test holds the play (it outlives the window, which ends the plays it started).
  testkit::RunGate gate;
  std::unique_ptr<LumivoTestApp> app;
  std::unique_ptr<TestPlayerDlg> dlg;
  std::string clip, song, still, broken;

  void SetUp() override {
    UserTest::SetUp();
    lumivotest::ShipPlayerData(folder.path());
    app = std::make_unique<LumivoTestApp>(folder.path());
    app->m_strAppPath = folder.path().c_str();
    app->m_strTempPath = (folder / "Temp").c_str();
    fs::create_directories(folder / "Temp");
    app->m_strProductTitle = "Corvalt Lumivo";
    clip = folder / "clip one.avi";
    song = folder / "song.wav";
    still = folder.Write("still.png", "not read");
    broken = folder.Write("broken.mp4", std::string(4000, 'x'));
  }
  void TearDown() override {
    if (dlg && dlg->GetSafeHwnd()) dlg->DestroyWindow();
    dlg.reset();
    app.reset();
    UserTest::TearDown();
  }
  void Open(int width = 1024, int height = 640) {
    dlg = std::make_unique<TestPlayerDlg>();
    ASSERT_TRUE(dlg->Create(IDD_QOREDITOR_DIALOG, nullptr));
    ::ShowWindow(Hwnd(), SW_SHOWNORMAL);
    dlg->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    driver.PumpUntilIdle();
  }
  // A click, never taken as the second half of a double-click.
  void ClickAt(HWND hwnd, CPoint p) {
    driver.AdvanceTime(1000);
    driver.Click(hwnd, p);
    driver.PumpUntilIdle();
  }
  HWND Hwnd() const { return dlg->GetSafeHwnd(); }
  CDataManDlg& List() { return *dlg->Playlist(); }
  CPlayWinDlg& Play() { return *dlg->PlayWin(); }
  CPoint RowCentre(int i) { return Centre(List().PlaylistRowRect(i)); }
};

TEST_F(LumivoMainWindowTest, LayoutPlacesTheCaptionButtonsThePlaylistAndThePlayWindow) {
  Open(1024, 640);
  EXPECT_EQ(dlg->m_rcCloseButton, CRect(1004, 4, 1020, 20));
  EXPECT_EQ(dlg->m_rcMinimizeButton, CRect(984, 4, 1000, 20));
  EXPECT_EQ(dlg->m_rcMaximizeButton, CRect(964, 4, 980, 20));
  // Buttons 3 to 8 by their left edges: 3, 4, 5, 7, 6, 8 from the left.
  const int lefts[9] = {1004, 964, 984, 72, 108, 144, 216, 180, 252};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(dlg->m_rcCaptionButtons[i].left, lefts[i]) << i;
    if (i >= 3) {
      EXPECT_EQ(dlg->m_rcCaptionButtons[i], CRect(lefts[i], 4, lefts[i] + 32, 36)) << i;
    }
  }
  EXPECT_EQ(dlg->m_rcTitleText.left, 252 + 32 + 32);
  EXPECT_EQ(dlg->m_rcTitleText.Width(), 183);
  CRect list, play;
  List().GetWindowRect(&list);
  Play().GetWindowRect(&play);
  dlg->ScreenToClient(&list);
  dlg->ScreenToClient(&play);
  EXPECT_EQ(list, CRect(0, 48, 200, 640));
  EXPECT_EQ(play, CRect(206, 48, 1024, 640));
  EXPECT_EQ(Play().m_rcWindowed, play);
  // No editor windows.
  EXPECT_EQ(dlg->m_pTimeline, nullptr);
  EXPECT_EQ(dlg->m_pFrameEditor, nullptr);
  // A smaller window moves everything along.
  dlg->SetWindowPos(nullptr, 0, 0, 800, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg->m_rcCloseButton, CRect(780, 4, 796, 20));
  Play().GetWindowRect(&play);
  dlg->ScreenToClient(&play);
  EXPECT_EQ(play, CRect(206, 48, 800, 500));
}

TEST_F(LumivoMainWindowTest, OpeningFilesListsVideosWithThumbnailsSoundsWithTheIconAndPicturesBare) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 1));
  ASSERT_TRUE(lumivotest::MakeSound(song, 1));
  Open();
  // Cancelled: nothing changes.
  EXPECT_EQ(dlg->OpenMediaFiles(CString()), 0);
  EXPECT_EQ(List().m_arrPlayPaths.GetSize(), 0);
  EXPECT_TRUE(dlg->m_strCurrentFile.IsEmpty());
  // Through caption button 4; the broken video is left out, and so is a pipe that nobody writes
  // into (never waited on); the same file twice is listed twice.
  NamedPipe pipe(folder / "pipe.mp4", NamedPipe::kNoWriter, std::chrono::seconds(60));
  ASSERT_TRUE(pipe.Made());
  dlg->choices.push_back({clip, song, still, broken, pipe.Path(), clip});
  ClickAt(Hwnd(), Centre(dlg->m_rcOpenButton));
  EXPECT_FALSE(pipe.LetGo()) << "the player waited on the pipe until it was let go";
  ASSERT_EQ(List().m_arrPlayPaths.GetSize(), 4);
  const std::string expected[] = {clip, song, still, clip};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(List().m_arrPlayPaths[i]), expected[i]) << i;
  EXPECT_NE(List().m_arrPlayFrames[0], nullptr);
  EXPECT_EQ(List().m_arrPlayFrames[1], nullptr);
  EXPECT_EQ(List().m_arrPlayFrames[2], nullptr);
  EXPECT_NE(List().m_arrPlayFrames[3], nullptr);
  auto* thumb = static_cast<Gdiplus::Image*>(List().m_arrPlayThumbs[0]);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 80u);
  EXPECT_EQ(thumb->GetHeight(), 60u);
  ASSERT_NE(dlg->m_pAudioIcon, nullptr);
  EXPECT_EQ(List().m_arrPlayThumbs[1], dlg->m_pAudioIcon);
  EXPECT_EQ(List().m_pSharedAudioIcon, dlg->m_pAudioIcon);
  EXPECT_EQ(List().m_arrPlayThumbs[2], nullptr);
  EXPECT_EQ(List().m_nCurPlayItem, -1);
  EXPECT_EQ(std::string(dlg->m_strCurrentFile), clip);
  // A second sound shares the icon.
  EXPECT_EQ(dlg->OpenMediaFiles(song.c_str()), 0);
  EXPECT_EQ(List().m_arrPlayThumbs[4], dlg->m_pAudioIcon);
  EXPECT_EQ(std::string(dlg->m_strCurrentFile), song);
  driver.PumpUntilIdle();
  user::TestDriver::SavePng(Hwnd(), true, "lumivo-playlist.png");
  // The "Open file" command opens the dialog too (cancelled here).
  dlg->OnCommand(ID_OPEN_FILE, 0);
  EXPECT_EQ(List().m_arrPlayPaths.GetSize(), 5);
}

TEST_F(LumivoMainWindowTest, SelectingPlayingPausingAndStoppingAnEntry) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 3));
  Open();
  // Each play is held at its first picture from 0.2 s on until it is stopped, so that the clicks
  // below come while it is under way.
  lumivotest::HoldPlays(&Play(), &gate, 200);
  dlg->OpenMediaFiles(clip.c_str());
  dlg->OpenMediaFiles(still.c_str());
  // A click selects: the play window shows the entry's first frame and its duration.
  ClickAt(List().GetSafeHwnd(), RowCentre(0));
  EXPECT_EQ(List().m_nCurPlayItem, 0);
  EXPECT_EQ(Play().m_pPicture, List().m_arrPlayFrames[0]);
  EXPECT_EQ(std::string(Play().m_strFile), clip);
  EXPECT_EQ(Play().m_llDuration, 3000);
  EXPECT_EQ(Play().m_llPosition, 0);
  EXPECT_EQ(dlg->m_projManager.stoppedFlag, 0);
  EXPECT_EQ(Play().m_bStarted, 0);
  driver.PumpUntilIdle();
  user::TestDriver::SavePng(Hwnd(), true, "lumivo-selected.png");
  // Selecting a picture that cannot be read keeps the picture shown.
  ClickAt(List().GetSafeHwnd(), RowCentre(1));
  EXPECT_EQ(std::string(Play().m_strFile), still);
  EXPECT_EQ(Play().m_pPicture, List().m_arrPlayFrames[0]);
  // A double-click plays the row.
  driver.DoubleClick(List().GetSafeHwnd(), RowCentre(0));
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(dlg->m_strCurrentFile), clip);
  EXPECT_EQ(Play().m_bStarted, 1);
  EXPECT_EQ(Play().m_bPaused, 0);
  EXPECT_EQ(Play().m_nMode, 3);
  ASSERT_TRUE(lumivotest::PumpUntil([&] { return Play().m_llPosition >= 200 && gate.Held(); }));
  // The play button pauses and resumes, the stop button stops.
  const CRect playButton = Play().m_rcButtons[kPlayButtonPlayPause];
  ClickAt(Play().GetSafeHwnd(), Centre(playButton));
  EXPECT_EQ(Play().m_bPaused, 1);
  EXPECT_EQ(Play().m_dllPlayer->GetPaused(), 1);
  ClickAt(Play().GetSafeHwnd(), Centre(playButton));
  EXPECT_EQ(Play().m_bPaused, 0);
  EXPECT_EQ(Play().m_dllPlayer->GetPaused(), 0);
  ClickAt(Play().GetSafeHwnd(), Centre(Play().m_rcButtons[kPlayButtonStop]));
  EXPECT_EQ(Play().m_bStarted, 0);
  EXPECT_EQ(Play().m_bPaused, 1);
  EXPECT_EQ(Play().m_dllPlayer->GetPlayState(), kPlayStateEnded);
  // The menu's Play starts the file again; the menu's Stop stops it.
  dlg->OnCommand(ID_PLAY, 0);
  EXPECT_EQ(Play().m_bStarted, 1);
  ASSERT_TRUE(lumivotest::PumpUntil([&] { return Play().m_dllPlayer->GetPlayState() == kPlayStatePlaying; }));
  dlg->OnCommand(ID_PAUSE, 0);  // does nothing
  EXPECT_EQ(Play().m_bPaused, 0);
  dlg->OnCommand(ID_STOP, 0);
  EXPECT_EQ(Play().m_bStarted, 0);
  // Selecting an entry stops what plays. The stop of the play before, reported while this one
  // starts, is not taken for a stop of this one.
  dlg->OnCommand(ID_PLAY, 0);
  ASSERT_TRUE(lumivotest::PumpUntil([&] { return gate.Held(); }));
  driver.PumpUntilIdle();
  EXPECT_EQ(Play().m_bStarted, 1);
  EXPECT_EQ(Play().m_bPaused, 0);
  ClickAt(List().GetSafeHwnd(), RowCentre(0));
  EXPECT_EQ(Play().m_dllPlayer->GetPlayState(), kPlayStateEnded);
  ASSERT_TRUE(lumivotest::PumpUntil([&] { return Play().m_bStarted == 0; }));
}

// The Play button plays the selected entry from its start before any play, and again from the
// start once a play has run to its end.
TEST_F(LumivoMainWindowTest, ThePlayButtonPlaysFromTheStartBeforeTheFirstPlayAndAfterTheEnd) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 2));
  Open();
  dlg->OpenMediaFiles(clip.c_str());
  ClickAt(List().GetSafeHwnd(), RowCentre(0));
  ASSERT_EQ(std::string(Play().m_strFile), clip);
  ASSERT_EQ(Play().m_bStarted, 0);
  const CRect playButton = Play().m_rcButtons[kPlayButtonPlayPause];
  lumivotest::HoldPlays(&Play(), &gate);
  for (const char* when : {"before the first play", "after the end"}) {
    EXPECT_EQ(Play().m_llPosition, 0) << when;
    gate.Shut();
    ClickAt(Play().GetSafeHwnd(), Centre(playButton));
    EXPECT_EQ(Play().m_bStarted, 1) << when;
    EXPECT_EQ(Play().m_bPaused, 0) << when;
    // Its time moves from the start (held at its first picture past it), and the play comes to
    // rest at the end.
    EXPECT_TRUE(lumivotest::PumpUntil([&] {
      return Play().m_bStarted && Play().m_llPosition > 0 && Play().m_llPosition < Play().m_llDuration;
    })) << when
        << ": started " << Play().m_bStarted << ", position " << Play().m_llPosition;
    gate.Open();
    EXPECT_TRUE(lumivotest::PumpUntil([&] { return Play().m_bStarted == 0; })) << when;
    EXPECT_EQ(Play().m_bPaused, 1) << when;
  }
}

// The window fills the whole screen, as maximised on a desktop with no task bar: the play window's
// buttons lie on the screen's bottom edge, so the tip that the pointer's arrival shows is pulled
// up over the button itself. The press that follows at once still reaches the button.
TEST_F(LumivoMainWindowTest, AButtonOnTheScreensBottomEdgeTakesTheFirstClickThroughItsTip) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 2));
  Open(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  dlg->OpenMediaFiles(clip.c_str());
  ClickAt(List().GetSafeHwnd(), RowCentre(0));
  ASSERT_EQ(Play().m_bStarted, 0);
  // The play is held at its first picture past the start until the checks of the press are made.
  lumivotest::HoldPlays(&Play(), &gate);
  const CPoint middle = Centre(Play().m_rcButtons[kPlayButtonPlayPause]);
  const POINT onScreen = user::TestDriver::ToScreen(Play().GetSafeHwnd(), middle);
  driver.AdvanceTime(1000);
  driver.MouseMove(Play().GetSafeHwnd(), middle);
  driver.PumpUntilIdle();
  // The tip is up, over the button.
  HWND tip = app->GetHelpTip() ? app->GetHelpTip()->GetSafeHwnd() : nullptr;
  ASSERT_TRUE(tip && IsWindowVisible(tip));
  RECT tipRect{};
  GetWindowRect(tip, &tipRect);
  ASSERT_TRUE(PtInRect(&tipRect, onScreen));
  driver.MouseDown(Play().GetSafeHwnd(), middle);
  driver.MouseUp(Play().GetSafeHwnd(), middle);
  driver.PumpUntilIdle();
  EXPECT_EQ(Play().m_bStarted, 1);
  EXPECT_EQ(Play().m_bPaused, 0);
  gate.Open();
  EXPECT_TRUE(lumivotest::PumpUntil([&] { return Play().m_bStarted == 0; }));
}

// A photo is listed with its picture and shown whole in the video area, upright at its own
// proportions, whatever its name or format: when its row is selected and when it is played, also
// after a video has played to its end (whose last picture the video host keeps showing).
TEST_F(LumivoMainWindowTest, APhotoIsShownWholeWhenSelectedOrPlayedWhateverItsName) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 1));
  // Standing photos (taller than wide, as a phone held upright takes them).
  const std::string photos[] = {folder / "IMG_0001.JPG", folder / "holiday.webp", folder / "drawing.png"};
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(photos[0], 90, 160, {"-pix_fmt", "yuvj420p"}));
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(photos[1], 90, 160, {"-c:v", "libwebp"}));
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(photos[2], 90, 160));
  Open();
  dlg->choices.push_back({clip, photos[0], photos[1], photos[2]});
  ClickAt(Hwnd(), Centre(dlg->m_rcOpenButton));
  ASSERT_EQ(List().m_arrPlayPaths.GetSize(), 4);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(photos[i - 1]);
    Gdiplus::Bitmap* picture = List().PlaylistPicture(i);
    ASSERT_NE(picture, nullptr) << "listed without its picture";
    EXPECT_EQ(picture->GetWidth(), 90u);
    EXPECT_EQ(picture->GetHeight(), 160u);
    EXPECT_EQ(List().m_arrPlayThumbs[i], nullptr);
  }
  // What the video area shows: the photo whole, centred at its proportions, black beside it.
  const auto expectPhotoShown = [&](const char* when) {
    driver.PumpUntilIdle();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = user::TestDriver::ReadPixels(Play().GetSafeHwnd(), true, &w, &h);
    ASSERT_FALSE(px.empty());
    const CRect v = Play().m_rcVideo;
    const Gdiplus::RectF fit =
        FitPictureInto(Gdiplus::RectF(float(v.left), float(v.top), float(v.Width()), float(v.Height())), 90.0f, 160.0f);
    const auto at = [&](double x, double y) { return px[size_t(int(y)) * size_t(w) + size_t(int(x))] & 0xFFFFFF; };
    std::vector<uint32_t> seen;
    const std::pair<double, double> middles[] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (auto [fx, fy] : middles)
      seen.push_back(quarters::NearestQuarter(at(fit.X + fx * fit.Width, fit.Y + fy * fit.Height)));
    EXPECT_EQ(seen, (std::vector<uint32_t>{quarters::kRed, quarters::kGreen, quarters::kBlue, quarters::kWhite}))
        << when;
    const double middle = fit.Y + fit.Height / 2;
    EXPECT_EQ(at(fit.X - 4, middle), 0u) << when << ": not black left of the photo";
    EXPECT_EQ(at(fit.X + fit.Width + 4, middle), 0u) << when << ": not black right of the photo";
  };
  // The video plays to its end; its last picture stays in the video host.
  driver.AdvanceTime(1000);
  driver.DoubleClick(List().GetSafeHwnd(), RowCentre(0));
  ASSERT_TRUE(lumivotest::PumpUntil([&] { return Play().m_nPlaysEnded == 1; }));
  EXPECT_TRUE(::IsWindowVisible(Play().m_wndVideoHost.GetSafeHwnd()));
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(photos[i - 1]);
    ClickAt(List().GetSafeHwnd(), RowCentre(i));
    EXPECT_EQ(Play().m_pPicture, List().PlaylistPicture(i));
    expectPhotoShown("selected");
    driver.AdvanceTime(1000);
    driver.DoubleClick(List().GetSafeHwnd(), RowCentre(i));
    driver.PumpUntilIdle();
    EXPECT_EQ(std::string(Play().m_strFile), photos[i - 1]);
    EXPECT_EQ(Play().m_nMode, 0) << "not played as a picture";
    expectPhotoShown("played");
    user::TestDriver::SavePng(Hwnd(), true, "lumivo-photo-" + std::to_string(i) + ".png");
  }
}

// Each entry keeps its picture no larger than the screen (the most the play window shows of it,
// full screen), fitted at its own proportions: a phone's photo stored lying down (read reduced and
// turned upright), a drawing, and a video's first frame, of which its thumbnail is made; a picture
// smaller than the screen keeps its size.
TEST_F(LumivoMainWindowTest, EntriesKeepTheirPicturesNoLargerThanTheScreen) {
  const std::string phone = folder / "IMG_0042.JPG", drawing = folder / "plan.png", video = folder / "wide.mp4",
                    small = folder / "small.png";
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(folder / "stored.jpg", 2400, 1600, {"-pix_fmt", "yuvj420p"}));
  folder.Write("IMG_0042.JPG", exifphoto::JpegWithOrientation(TempFolder::Read(folder / "stored.jpg"), 6));
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(drawing, 2400, 1600));
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(video, 2560, 1440, {"-c:v", "mpeg4"}));
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(small, 90, 160));
  Open();
  for (const std::string& file : {phone, drawing, video, small}) dlg->OpenMediaFiles(file.c_str());
  ASSERT_EQ(List().m_arrPlayPaths.GetSize(), 4);
  ASSERT_EQ(::GetSystemMetrics(SM_CXSCREEN), 1920);
  ASSERT_EQ(::GetSystemMetrics(SM_CYSCREEN), 1080);
  using namespace quarters;
  const struct {
    UINT width, height;
    std::vector<uint32_t> quarters;
  } kept[] = {
      {720, 1080, {kBlue, kRed, kWhite, kGreen}},   // shown 1600 x 2400, turned a quarter clockwise
      {1620, 1080, {kRed, kGreen, kBlue, kWhite}},  // 2400 x 1600
      {1920, 1080, {kRed, kGreen, kBlue, kWhite}},  // 2560 x 1440
      {90, 160, {kRed, kGreen, kBlue, kWhite}},     // as it is
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(std::string(List().m_arrPlayPaths[i]));
    Gdiplus::Bitmap* picture = List().PlaylistPicture(i);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), kept[i].width);
    EXPECT_EQ(picture->GetHeight(), kept[i].height);
    EXPECT_EQ(Quarters(picture), kept[i].quarters);
  }
  auto* thumb = static_cast<Gdiplus::Bitmap*>(List().m_arrPlayThumbs[2]);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 80u);
  EXPECT_EQ(Quarters(thumb), kept[2].quarters);
}

TEST_F(LumivoMainWindowTest, RemovingTheCurrentEntryTakesItsPictureFromThePlayWindowFirst) {
  ASSERT_TRUE(lumivotest::MakeClip(clip, 1));
  Open();
  dlg->OpenMediaFiles(clip.c_str());
  dlg->OpenMediaFiles(clip.c_str());
  ClickAt(List().GetSafeHwnd(), RowCentre(1));
  ASSERT_EQ(Play().m_pPicture, List().m_arrPlayFrames[1]);
  // Caption button 5: entry 1 goes, entry 0 becomes current and is selected (its picture shown).
  ClickAt(Hwnd(), Centre(dlg->m_rcSaveButton));
  ASSERT_EQ(List().m_arrPlayPaths.GetSize(), 1);
  EXPECT_EQ(List().m_nCurPlayItem, 0);
  EXPECT_EQ(Play().m_pPicture, List().m_arrPlayFrames[0]);
  // The Delete key: entry 0 goes, nothing is current and the play window keeps no picture.
  MSG key{List().GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
  EXPECT_TRUE(List().PreTranslateMessage(&key));
  EXPECT_EQ(List().m_arrPlayPaths.GetSize(), 0);
  EXPECT_EQ(List().m_nCurPlayItem, -1);
  EXPECT_EQ(Play().m_pPicture, nullptr);
  driver.PumpUntilIdle();
  // Nothing current: nothing happens.
  ClickAt(Hwnd(), Centre(dlg->m_rcSaveButton));
  EXPECT_EQ(List().m_arrPlayPaths.GetSize(), 0);
}

TEST_F(LumivoMainWindowTest, CaptionButtonsAndTheirCommands) {
  Open();
  ClickAt(Hwnd(), Centre(dlg->m_rcWebButton1));
  ClickAt(Hwnd(), Centre(dlg->m_rcWebButton2));
  ASSERT_EQ(dlg->webPages.size(), 2u);
  EXPECT_NE(dlg->webPages[0].find("/lumivo/help/"), std::string::npos);
  EXPECT_NE(dlg->webPages[1].find("/lumivo/update/"), std::string::npos);
  // Button 3 does nothing.
  ClickAt(Hwnd(), Centre(dlg->m_rcNewButton));
  EXPECT_EQ(dlg->webPages.size(), 2u);
  EXPECT_TRUE(app->prompts.empty());
  // The Help submenu's commands.
  dlg->OnCommand(ID_HELP_FILE, 0);
  EXPECT_EQ(app->helpPages, 1);
  for (UINT id : {ID_LEARNING_CENTER, ID_SUPPORT, ID_CHECK_UPDATING, ID_WEB_HOME}) dlg->OnCommand(id, 0);
  EXPECT_EQ(dlg->webPages.size(), 6u);
  for (UINT id : {32993u, 32994u, 32996u, 33000u, 33001u}) dlg->OnCommand(id, 0);
  EXPECT_EQ(dlg->webPages.size(), 6u);
  EXPECT_TRUE(app->prompts.empty());
  // The help button's menu and the logo's "Playback" menu come up and go with Escape.
  for (const CRect& button : {dlg->m_rcHelpButton, dlg->m_rcMenuButton}) {
    HWND seen = nullptr;
    {
      usertest::ModalDriver closer("#32768", nullptr, [&seen](HWND menu) {
        seen = menu;
        if (menu) usertest::Press(VK_ESCAPE);
      });
      ClickAt(Hwnd(), Centre(button));
    }
    EXPECT_NE(seen, nullptr);
  }
  // Maximise and restore, then minimise.
  ClickAt(Hwnd(), Centre(dlg->m_rcMaximizeButton));
  EXPECT_TRUE(::IsZoomed(Hwnd()));
  ClickAt(Hwnd(), Centre(dlg->m_rcMaximizeButton));
  EXPECT_FALSE(::IsZoomed(Hwnd()));
  ClickAt(Hwnd(), Centre(dlg->m_rcMinimizeButton));
  EXPECT_TRUE(::IsIconic(Hwnd()));
}

TEST_F(LumivoMainWindowTest, ExitAsksFirstAndKeepsTheFolders) {
  Open();
  folder.Write("Temp/work.tmp", "x");
  app->answers.push_back(IDCANCEL);
  driver.MouseDown(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  EXPECT_TRUE(app->prompts.empty());  // the release closes
  driver.MouseUp(Hwnd(), Centre(dlg->m_rcCloseButton));
  driver.PumpUntilIdle();
  ASSERT_EQ(app->prompts.size(), 1u);
  EXPECT_EQ(app->prompts[0], "Are you sure to exit Lumivo?");
  EXPECT_TRUE(::IsWindowVisible(Hwnd()));
  // The menu's Exit, answered Yes.
  dlg->OnCommand(ID_EXIT, 0);
  driver.PumpUntilIdle();
  ASSERT_EQ(app->prompts.size(), 2u);
  EXPECT_FALSE(::IsWindowVisible(Hwnd()));
  EXPECT_TRUE(fs::exists(folder / "Temp/work.tmp"));
  EXPECT_TRUE(fs::is_directory(folder / "Proj/Untitled"));
  EXPECT_EQ(dlg->m_projManager.projectList.projects.size(), 0u);
}

}  // namespace
