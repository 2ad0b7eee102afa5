// The packaged-recording player inside the play window: a generated recording plays to its last
// frame, its sound becomes a WAV work file, a quiz item stored behind the recording pauses the play
// under the quiz page until it is committed, and a double click switches full screen.
#include <gtest/gtest.h>

#include "Montaro/Play/PlayWinDlg.h"
#include "PlayTestSupport.h"
#include "QorTestSupport.h"
#include "ReUse/FileManager.h"
#include "TempFolder.h"

namespace {

using playtest::PlayWindowTest;

constexpr int kW = 96, kH = 64, kFrames = 10;

class PackagePlayer : public PlayWindowTest {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    parent = usertest::MakeTop(RECT{0, 0, 800, 600});
    folder = CString(temp.path().c_str());
    win.m_strProgramFolder = playtest::DataFolder();
    win.m_strTempFolder = folder;
    ASSERT_TRUE(win.Create(IDD_PLAYWIN, CWnd::FromHandle(parent)));
    win.m_rcWindowed = CRect(0, 0, 400, 300);
    win.MoveWindow(&win.m_rcWindowed, TRUE);
    win.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    win.m_wndPackagePlayer.WaitForWorker();
    if (win.m_hWnd) win.DestroyWindow();
    PlayWindowTest::TearDown();
  }
  // A recording of screen-like frames at 25 frames per second, with a second of tone when asked.
  CString Record(const std::string& name, bool sound, int w = kW, int h = kH) {
    std::vector<QorPicture> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back(qortest::ScreenFrame(w, h, i));
    last = frames.back();
    const CString path = folder + "/" + name.c_str();
    EXPECT_EQ(qortest::WriteRecording(path, frames, 25.0f, sound ? 1.0 : 0), 1);
    return path;
  }
  bool WaitForEnd() {
    return playtest::PumpUntil([] { return g_packagePlayerStop.load() == 1; });
  }

  TempFolder temp;
  CString folder;
  HWND parent = nullptr;
  CPlayWinDlg win;
  QorPicture last;
};

TEST_F(PackagePlayer, ARecordingPlaysToItsLastFrameWithItsSoundInAWavWorkFile) {
  const CString path = Record("lesson.qor", true);
  win.PlayFile(path);
  CPlayerWinDlg& player = win.m_wndPackagePlayer;
  EXPECT_EQ(win.m_nMode, 2);
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_FALSE(win.m_wndVideoHost.IsWindowVisible());
  EXPECT_EQ(player.m_strWorkFolder, folder);  // the play window's temporary folder by default
  EXPECT_EQ(player.m_videoInfo.width, kW);
  EXPECT_EQ(player.m_nDataStart, 1996);
  EXPECT_EQ(static_cast<int>(player.m_pFrameTable.size()), kFrames);
  ASSERT_TRUE(WaitForEnd());
  player.WaitForWorker();
  driver.PumpUntilIdle();
  EXPECT_EQ(player.m_nFrame.load(), kFrames - 1);  // it stops on its last frame
  // The sound: a WAV file of the decoded tone.
  const std::string wav = TempFolder::Read(std::string(folder + "/plyy.dat"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  EXPECT_EQ(player.m_pcmFormat.sampleRate, 44100);
  EXPECT_EQ(player.m_pcmFormat.channels, 2);
  // The last frame stands painted at the player's top-left corner.
  player.Invalidate();
  driver.PumpUntilIdle();
  int w = 0, h = 0;
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(player.m_hWnd, true, &w, &h);
  ASSERT_GT(w, 4);
  const BYTE* expected = last.Pixel(2, 2);
  const uint32_t got = px[static_cast<size_t>(2 * w + 2)];
  EXPECT_NEAR(static_cast<int>(got & 0xFF), expected[0], 2);
  EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), expected[1], 2);
  EXPECT_NEAR(static_cast<int>((got >> 16) & 0xFF), expected[2], 2);
  EXPECT_TRUE(user::TestDriver::SavePng(win.m_hWnd, false, playtest::PicturePath("recording")));
  // The next play deletes the sound work files of this one first and writes them anew.
  const CString silent = Record("silent.qor", false);
  win.PlayFile(silent);
  ASSERT_TRUE(WaitForEnd());
  player.WaitForWorker();
  EXPECT_FALSE(CFileManager::FileExists(folder + "/plyy.dat"));
}

TEST_F(PackagePlayer, AQuizItemPausesThePlayUnderTheQuizPageUntilItIsCommitted) {
  // The page lies over the recording's frame: a frame as large as the page.
  const CString path = Record("quiz.qor", false, 640, 480);
  // A quiz item at 120 ms stored behind the recording's settings.
  CArray<SurveyItem> items;
  SurveyItem item;
  WriteLE32(item.record, 120);
  item.content = std::make_shared<SurveyContent>();
  const std::string name = "Check";
  item.content->name.assign(name.begin(), name.end());
  SurveyQuestion q;
  const std::string text = "Ready?";
  q.text.assign(text.begin(), text.end());
  SurveyAnswer yes;
  yes.text = {'Y', 'e', 's'};
  q.answers.push_back(yes);
  item.content->questions.push_back(q);
  items.Add(item);
  const CString data = folder + "/survey.sqz";
  ASSERT_EQ(SaveSurveyData(data, &items), 1);
  std::vector<BYTE> file = qortest::ReadFile(path);
  const std::vector<BYTE> quiz = qortest::ReadFile(data);
  file.insert(file.end(), quiz.begin(), quiz.end());
  qortest::WriteFile(path, file);

  win.PlayFile(path);
  CPlayerWinDlg& player = win.m_wndPackagePlayer;
  ASSERT_EQ(player.m_arrSurveys.GetSize(), 1);
  EXPECT_EQ(player.m_arrSurveys[0].start, 120);
  ASSERT_TRUE(playtest::PumpUntil([&] { return player.m_surveyPage.IsWindowVisible() != FALSE; }));
  EXPECT_EQ(g_packagePlayerPause.load(), 1);
  const int frame = player.m_nFrame;
  EXPECT_EQ(frame, 3);  // 120 ms at 40 ms a frame
  EXPECT_TRUE(user::TestDriver::SavePng(player.m_surveyPage.m_hWnd, false, playtest::PicturePath("recording-quiz")));
  const CPoint commit = player.m_surveyPage.m_rcPageButtons[2].CenterPoint();
  driver.Click(player.m_surveyPage.m_hWnd, POINT{commit.x, commit.y});
  ASSERT_TRUE(WaitForEnd());
  player.WaitForWorker();
  EXPECT_EQ(player.m_nFrame.load(), kFrames - 1);
  EXPECT_FALSE(player.m_surveyPage.IsWindowVisible());
}

TEST_F(PackagePlayer, StopEndsThePlayAndADamagedFileEndsIt) {
  const CString path = Record("long.qor", false);
  win.PlayFile(path);
  win.PressButton(kPlayButtonStop);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(win.m_bStarted, 0);
  // A file cut inside its frames plays what it holds and stops.
  std::vector<BYTE> bytes = qortest::ReadFile(path);
  bytes.resize(2100);
  const CString cut = folder + "/cut.qor";
  qortest::WriteFile(cut, bytes);
  win.PlayFile(cut);
  ASSERT_TRUE(WaitForEnd());
  // A file without a whole head does not start.
  qortest::WriteFile(folder + "/tiny.qor", std::vector<BYTE>(10, 0));
  win.PlayFile(folder + "/tiny.qor");
  EXPECT_EQ(g_packagePlayerStop.load(), 1);
}

TEST_F(PackagePlayer, DoubleClickSwitchesFullScreenAndBack) {
  const CString path = Record("screen.qor", false);
  win.PlayFile(path);
  ASSERT_TRUE(WaitForEnd());
  CPlayerWinDlg& player = win.m_wndPackagePlayer;
  player.WaitForWorker();
  CRect before;
  player.GetWindowRect(&before);
  driver.DoubleClick(player.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(player.m_bFullScreen, 1);
  CRect client;
  player.GetClientRect(&client);
  EXPECT_EQ(client.Width(), ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(client.Height(), ::GetSystemMetrics(SM_CYSCREEN));
  driver.DoubleClick(player.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(player.m_bFullScreen, 0);
  CRect after;
  player.GetWindowRect(&after);
  EXPECT_EQ(after, before);
}

}  // namespace
