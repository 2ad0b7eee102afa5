// The player's start-up, headless: the file taken from the command line, the folders, settings
// paths and title prepared without a language choice or progress window, the main window in
// player mode with and without a file, and a file that is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "DamagedMedia.h"
#include "LumivoSupport.h"
#include "TempFolder.h"
#include "platform/user/TestDriver.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

class LumivoStartupTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  // Where a test holds the play (it outlives the windows, which end the plays they started).
  testkit::RunGate gate;

  void SetUp() override {
    UserTest::SetUp();
    lumivotest::ShipPlayerData(folder.path());
  }

  // Runs the program's entry as the player does, with the arguments after the program name; the
  // main window is made, shown to `check` and destroyed where the program would run it modally.
  int Run(LumivoTestApp& app, std::vector<std::string> args, std::function<void(TestPlayerDlg&)> check) {
    std::vector<std::string> words{"lumivo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    app.m_strCmdLineFile = CQorEditorApp::CommandLineFile(static_cast<int>(argv.size()), argv.data());
    app.m_pfnRunMainWindow = nullptr;
    app.onMainWindow = [&] {
      TestPlayerDlg dlg;
      ASSERT_TRUE(dlg.Create(IDD_QOREDITOR_DIALOG, nullptr));
      check(dlg);
      dlg.DestroyWindow();
    };
    return AfxWinMain(static_cast<int>(argv.size()), argv.data());
  }
};

TEST(LumivoCommandLineTest, TheFirstArgumentIsTheFile) {
  using Args = std::vector<std::string>;
  const std::pair<Args, std::string> cases[] = {
      {{"lumivo"}, ""},
      {{"lumivo", "/out/movie.mp4"}, "/out/movie.mp4"},
      {{"lumivo", "  /out/movie.mp4 \t"}, "/out/movie.mp4"},
      // One argument, blanks and all: the path is not cut at its blanks.
      {{"lumivo", "/my videos/a.mp4"}, "/my videos/a.mp4"},
      {{"lumivo", "/out/movie.mp4", "extra", "more"}, "/out/movie.mp4"},
      {{"lumivo", ""}, ""},
      // Quotes are the file name's own.
      {{"lumivo", "\"/out/movie.mp4\""}, "\"/out/movie.mp4\""},
  };
  for (auto [args, expected] : cases) {
    std::vector<char*> argv;
    for (auto& w : args) argv.push_back(w.data());
    EXPECT_EQ(std::string(CQorEditorApp::CommandLineFile(static_cast<int>(argv.size()), argv.data())), expected)
        << (args.size() > 1 ? args[1] : "(none)");
  }
  EXPECT_EQ(std::string(CQorEditorApp::CommandLineFile(0, nullptr)), "");
}

TEST_F(LumivoStartupTest, WithoutAFileThePlayerStartsEmpty) {
  // The editor's language settings are not the player's: no dialog, nothing written.
  const std::string settings = folder.Write("LogConfig.dat", "[LogConfig]\r\nShowLangSel=1\r\nLangSel=2\r\n");
  LumivoTestApp app(folder.path());
  bool checked = false;
  std::string work;
  EXPECT_EQ(Run(app, {},
                [&](TestPlayerDlg& dlg) {
                  checked = true;
                  work = app.m_strTempPath;
                  EXPECT_EQ(std::string(app.m_strAppPath), folder.path());
                  EXPECT_EQ(fs::path(std::string(app.m_strTempPath)).parent_path(), folder / "Temp");
                  EXPECT_TRUE(fs::is_directory(std::string(app.m_strTempPath)));
                  EXPECT_EQ(std::string(app.m_strGlobalConfigPath), folder / "globalconfig.dat");
                  EXPECT_EQ(std::string(app.m_strProdConfigPath), folder / "prodconfig.dat");
                  EXPECT_EQ(std::string(app.m_strProductTitle), "Corvalt Lumivo");
                  EXPECT_EQ(app.m_dlgProgress.GetSafeHwnd(), nullptr);
                  EXPECT_EQ(app.m_hLangModule, nullptr);
                  EXPECT_NE(app.m_pImgMenuButton, nullptr);
                  EXPECT_NE(app.m_pImgTreeExpand, nullptr);
                  // The empty project's folder is named "Untitled".
                  EXPECT_TRUE(fs::is_directory(folder / "Proj/Untitled"));
                  EXPECT_EQ(std::string(dlg.m_strProjectName), "Untitled");
                  ASSERT_NE(dlg.Playlist(), nullptr);
                  ASSERT_NE(dlg.PlayWin(), nullptr);
                  EXPECT_EQ(dlg.Playlist()->m_arrPlayPaths.GetSize(), 0);
                  EXPECT_EQ(dlg.Playlist()->m_nCurPlayItem, -1);
                  EXPECT_TRUE(dlg.PlayWin()->m_bPlayerMode);
                  EXPECT_EQ(dlg.PlayWin()->m_bStarted, 0);
                  EXPECT_EQ(dlg.PlayWin()->m_bPaused, 1);
                  EXPECT_TRUE(dlg.m_strCurrentFile.IsEmpty());
                  EXPECT_TRUE(::IsZoomed(dlg.GetSafeHwnd()));
                  EXPECT_GT(dlg.m_arrTips.GetSize(), 8);
                  // The "About" command of the system menu does nothing.
                  CString about;
                  about.LoadString(IDS_ABOUTBOX);
                  EXPECT_EQ(std::string(about), "About Corvalt Lumivo(&A)...");
                  dlg.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
                  driver.PumpUntilIdle();
                  EXPECT_TRUE(::IsWindowVisible(dlg.GetSafeHwnd()));
                  driver.PumpUntilIdle();
                  user::TestDriver::SavePng(dlg.GetSafeHwnd(), true, "lumivo-empty.png");
                }),
            0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(TempFolder::Read(settings), "[LogConfig]\r\nShowLangSel=1\r\nLangSel=2\r\n");
  EXPECT_TRUE(app.prompts.empty());
  // At its end the player removes its own work folder and no other folder.
  EXPECT_FALSE(fs::exists(work));
  EXPECT_TRUE(fs::is_directory(folder / "Temp"));
  EXPECT_TRUE(fs::is_directory(folder / "Proj/Untitled"));
}

TEST_F(LumivoStartupTest, WithAFileThePlayerListsItPlaysItAndComesToRestAtItsEnd) {
  const std::string clip = folder / "out movie.avi";
  ASSERT_TRUE(lumivotest::MakeClip(clip, 3));
  LumivoTestApp app(folder.path());
  EXPECT_EQ(Run(app, {clip},
                [&](TestPlayerDlg& dlg) {
                  CDataManDlg* list = dlg.Playlist();
                  CPlayWinDlg* play = dlg.PlayWin();
                  ASSERT_TRUE(list && play);
                  lumivotest::HoldPlays(play, &gate);
                  // The play starts once the window's messages are taken.
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_bStarted == 1; }));
                  ASSERT_EQ(list->m_arrPlayPaths.GetSize(), 1);
                  EXPECT_EQ(std::string(list->m_arrPlayPaths[0]), clip);
                  EXPECT_NE(list->m_arrPlayFrames[0], nullptr);
                  EXPECT_EQ(list->m_nCurPlayItem, -1);  // opening leaves no row current
                  EXPECT_EQ(std::string(dlg.m_strCurrentFile), clip);
                  EXPECT_EQ(std::string(play->m_strFile), clip);
                  EXPECT_EQ(play->m_nMode, 3);
                  // The library was handed the video host's size and the path.
                  CRect host;
                  play->m_wndVideoHost.GetWindowRect(&host);
                  ASSERT_EQ(play->m_arrDllArgs.GetSize(), 6);
                  EXPECT_EQ(std::string(play->m_arrDllArgs[0]), "cc.exe");
                  EXPECT_EQ(std::string(play->m_arrDllArgs[1]), "-x");
                  EXPECT_EQ(std::string(play->m_arrDllArgs[2]), std::to_string(host.Width()));
                  EXPECT_EQ(std::string(play->m_arrDllArgs[4]), std::to_string(host.Height()));
                  EXPECT_EQ(std::string(play->m_arrDllArgs[5]), clip);
                  ASSERT_NE(g_playerDll, nullptr);
                  // It plays; the time text follows; the pictures are shown in the video host.
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_llPosition > 0; }))
                      << "play state " << play->m_dllPlayer->GetPlayState() << ", handle "
                      << play->m_dllPlayer->m_playerHandle << ", started " << play->m_bStarted << ", duration "
                      << play->m_llDuration;
                  EXPECT_EQ(play->m_llDuration, 3000);
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return !play->m_wndVideoHost.m_picture.empty(); }));
                  EXPECT_EQ(play->m_bStarted, 1);
                  driver.PumpUntilIdle(100);
                  user::TestDriver::SavePng(dlg.GetSafeHwnd(), true, "lumivo-playing.png");
                  gate.Open();
                  // At the end the window comes to rest, its time text on the library's duration.
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_bStarted == 0; }));
                  EXPECT_EQ(play->m_bPaused, 1);
                  EXPECT_EQ(play->m_llPosition, 0);
                  EXPECT_EQ(play->m_llDuration, 3000);
                }),
            0);
  EXPECT_TRUE(app.prompts.empty());
}

// Putting the window on the screen can take longer than a short file plays (a loaded machine, a
// sanitized build): the file of the command line is listed at once but played only when the
// window's messages are taken, so its play is seen from the start, its time moving.
TEST_F(LumivoStartupTest, AFileOnTheCommandLinePlaysOnceTheWindowIsUpEvenWhenThatIsSlow) {
  const std::string clip = folder / "short.avi";
  ASSERT_TRUE(lumivotest::MakeClip(clip, 2));
  LumivoTestApp app(folder.path());
  EXPECT_EQ(Run(app, {clip},
                [&](TestPlayerDlg& dlg) {
                  CPlayWinDlg* play = dlg.PlayWin();
                  ASSERT_NE(play, nullptr);
                  ASSERT_EQ(dlg.Playlist()->m_arrPlayPaths.GetSize(), 1);
                  lumivotest::HoldPlays(play, &gate);
                  // A slow start: the window's thread is held at a gate before it takes its first
                  // message, for as long as the clip takes to play at its own pace (the engine reads
                  // it through at its rate meanwhile), and another thread looks at the play while it
                  // is held. The window has started no play and the library holds none: the play
                  // waits for the window.
                  testkit::RunGate windowStart;
                  bool held = false, clipPlayedThrough = false;
                  int startedWhileHeld = -1, stateWhileHeld = -1;
                  std::thread looker([&] {
                    held = lumivotest::PumpUntil([&] { return windowStart.Held(); }, 120000, [] {});
                    clipPlayedThrough = lumivotest::RunEngine({"-re", "-i", clip, "-f", "null", "-"});
                    startedWhileHeld = play->m_bStarted;
                    stateWhileHeld = play->m_dllPlayer->GetPlayState();
                    windowStart.Open();
                  });
                  windowStart.Pass();
                  looker.join();
                  ASSERT_TRUE(held) << "the window's start was not seen held";
                  EXPECT_TRUE(clipPlayedThrough);
                  EXPECT_EQ(startedWhileHeld, 0);
                  EXPECT_EQ(stateWhileHeld, kPlayStateIdle);
                  // Once the window takes its messages the play begins, from the start: held at its
                  // first picture past the start, its time is seen moving.
                  EXPECT_TRUE(lumivotest::PumpUntil([&] {
                    return play->m_bStarted && play->m_llPosition > 0 && play->m_llPosition < play->m_llDuration;
                  })) << "the play was not seen under way; started "
                      << play->m_bStarted << ", position " << play->m_llPosition;
                  EXPECT_EQ(std::string(play->m_strFile), clip);
                  gate.Open();
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_bStarted == 0; }));
                  EXPECT_EQ(play->m_llPosition, 0);
                }),
            0);
  EXPECT_TRUE(app.prompts.empty());
}

// A short clip plays to its end before the window has looked for its pictures even once (its timer,
// which comes last of its messages, stands still here): the clip's last picture stays shown in
// the video host all the same.
TEST_F(LumivoStartupTest, TheLastPictureStaysShownWhenThePlayEndsBeforeTheWindowLooks) {
  const std::string clip = folder / "short clip.avi";
  ASSERT_TRUE(lumivotest::MakeClip(clip, 1));
  LumivoTestApp app(folder.path());
  driver.UseManualTimers();
  EXPECT_EQ(Run(app, {clip},
                [&](TestPlayerDlg& dlg) {
                  CPlayWinDlg* play = dlg.PlayWin();
                  ASSERT_NE(play, nullptr);
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_nPlaysEnded == 1; }));
                  EXPECT_EQ(play->m_bStarted, 0);
                  // The end is past and the host's timer has not run: the last picture is there.
                  EXPECT_FALSE(play->m_wndVideoHost.Watching());
                  ASSERT_FALSE(play->m_wndVideoHost.m_picture.empty()) << "no picture is left at the end";
                  driver.PumpUntilIdle();
                  int w = 0, h = 0;
                  const std::vector<uint32_t> px =
                      user::TestDriver::ReadPixels(play->m_wndVideoHost.GetSafeHwnd(), true, &w, &h);
                  ASSERT_FALSE(px.empty());
                  size_t background = 0;
                  for (uint32_t p : px) background += (p & 0xFFFFFF) == 0x404040;
                  EXPECT_LT(background, px.size() / 10) << "the video area shows its bare background";
                  user::TestDriver::SavePng(dlg.GetSafeHwnd(), true, "lumivo-ended-unseen.png");
                }),
            0);
  EXPECT_TRUE(app.prompts.empty());
}

// A photo on the command line (any picture format, whatever its name) is listed with its picture
// and shown as the play window's picture.
TEST_F(LumivoStartupTest, APhotoOnTheCommandLineIsShown) {
  const std::string photo = folder / "photo.webp";
  ASSERT_TRUE(lumivotest::MakeQuarterPhoto(photo, 160, 90, {"-c:v", "libwebp"}));
  LumivoTestApp app(folder.path());
  EXPECT_EQ(Run(app, {photo},
                [&](TestPlayerDlg& dlg) {
                  CPlayWinDlg* play = dlg.PlayWin();
                  ASSERT_NE(play, nullptr);
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_bStarted == 1; }));
                  ASSERT_EQ(dlg.Playlist()->m_arrPlayPaths.GetSize(), 1);
                  Gdiplus::Bitmap* picture = dlg.Playlist()->PlaylistPicture(0);
                  ASSERT_NE(picture, nullptr);
                  EXPECT_EQ(play->m_nMode, 0);
                  EXPECT_EQ(play->m_pPicture, picture);
                  EXPECT_FALSE(::IsWindowVisible(play->m_wndVideoHost.GetSafeHwnd()));
                  driver.PumpUntilIdle();
                  user::TestDriver::SavePng(dlg.GetSafeHwnd(), true, "lumivo-photo-argument.png");
                }),
            0);
  EXPECT_TRUE(app.prompts.empty());
}

// A damaged FLV on the command line (FLV1 pictures, MP3 sound that changes its format in the
// middle, as bit flips make it) once ended the player in the play thread's sound converter; it now
// plays and comes to rest like any file.
TEST_F(LumivoStartupTest, ADamagedFileOnTheCommandLinePlaysAndComesToRest) {
  const std::string made = folder / "made.flv";
  ASSERT_TRUE(lumivotest::RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-f", "lavfi",
                                     "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-vcodec", "flv",
                                     "-acodec", "libmp3lame", "-ac", "2", "-ar", "44100", made}));
  const std::string clip = folder / "damaged.flv";
  ASSERT_TRUE(damaged::WriteFlvWithSoundFormatChanges(made, clip));
  LumivoTestApp app(folder.path());
  EXPECT_EQ(Run(app, {clip},
                [&](TestPlayerDlg& dlg) {
                  CPlayWinDlg* play = dlg.PlayWin();
                  ASSERT_NE(play, nullptr);
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return std::string(play->m_strFile) == clip; }));
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_llPosition > 0 || !play->m_bStarted; }));
                  EXPECT_TRUE(lumivotest::PumpUntil([&] { return play->m_bStarted == 0; }));
                  EXPECT_NEAR(play->m_llDuration, 2000, 100);  // the container adds its last frame
                }),
            0);
  EXPECT_TRUE(app.prompts.empty());
}

TEST_F(LumivoStartupTest, AFileThatIsNotThereStartsThePlayerEmptyWithoutAMessage) {
  const std::string clip = folder / "movie.avi";
  ASSERT_TRUE(lumivotest::MakeClip(clip, 1));
  for (const std::string& named : {folder / "missing.avi", "\"" + clip + "\"", std::string("  ")}) {
    LumivoTestApp app(folder.path());
    EXPECT_EQ(Run(app, {named},
                  [&](TestPlayerDlg& dlg) {
                    ASSERT_NE(dlg.Playlist(), nullptr);
                    EXPECT_EQ(dlg.Playlist()->m_arrPlayPaths.GetSize(), 0) << named;
                    EXPECT_EQ(dlg.PlayWin()->m_bStarted, 0) << named;
                    EXPECT_TRUE(dlg.m_strCurrentFile.IsEmpty()) << named;
                  }),
              0);
    EXPECT_TRUE(app.prompts.empty()) << named;
  }
}

}  // namespace
