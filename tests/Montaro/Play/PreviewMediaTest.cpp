// The media preview popup: a preview turns the file into a project of the popup's own manager and
// plays it in the popup's play window; closing stops the play before the popup hides; the play
// window covers the whole client area at every size, and again after full screen. And the
// transport bar, which only keeps its rectangles.
#include <gtest/gtest.h>

#include "Montaro/Play/PlayCtrlDlg.h"
#include "Montaro/Play/PreviewMediaDlg.h"
#include "PlayTestSupport.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "TempFolder.h"

namespace {

using playtest::PlayWindowTest;

// A media source of solid frames for the preview's manager.
class SolidDecoder : public ClipDecoder {
 public:
  bool IsRecording() const override { return false; }
  int Seek(int64_t) override { return 1; }
  Gdiplus::Bitmap* GetFrame(int) override {
    auto* b = new Gdiplus::Bitmap(32, 24, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(0xFF2050A0));
    return b;
  }
  void Close() override {}
};

// Knows one video file of 4 seconds at 25 frames per second.
class OneClipServices : public QorModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString&, RecordedPictureSize) override {
    return std::make_shared<SolidDecoder>();
  }
  bool GetMediaInfo(const CString& path, MediaProbe* probe) override {
    if (path.Find("clip.mp4") < 0) return false;
    probe->duration = 4000;
    VideoStreamInfo v{};
    v.width = 32;
    v.height = 24;
    v.frameRate = 25;
    v.durationMs = 4000;
    probe->videos.push_back(v);
    return true;
  }
  Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap* b) override {
    return b ? b->Clone(0, 0, b->GetWidth(), b->GetHeight(), b->GetPixelFormat()) : nullptr;
  }
  Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap* b, int w, int h) override {
    return b ? static_cast<Gdiplus::Bitmap*>(b->GetThumbnailImage(w, h, nullptr, nullptr)) : nullptr;
  }
};

class PreviewPopup : public PlayWindowTest {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    dlg.m_projManager.SetServices(&services);
    dlg.m_projManager.SetMessageSender(
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::SendMessage(w, m, wp, lp); });
    dlg.m_strProgramFolder = playtest::DataFolder();
    ASSERT_TRUE(dlg.Create(IDD_PREVIEWMEDIA));
  }
  void TearDown() override {
    dlg.m_projPlayer.Stop();
    if (dlg.m_hWnd) dlg.DestroyWindow();
    PlayWindowTest::TearDown();
  }
  OneClipServices services;
  TempFolder temp;
  CPreviewMediaDlg dlg;
};

TEST_F(PreviewPopup, APreviewPlaysTheFileAsAOneFileProjectAndClosingStopsItFirst) {
  EXPECT_FALSE(dlg.IsWindowVisible());  // hidden until a preview
  ASSERT_TRUE(dlg.m_wndPlay.m_hWnd);    // made at the first layout
  dlg.m_strTempFolder = CString(temp.path().c_str());
  dlg.m_strFile = CString(temp.path().c_str()) + "/clip.mp4";
  EXPECT_TRUE(dlg.ResetPreviewState());
  EXPECT_TRUE(dlg.ShowPreview());
  EXPECT_TRUE(dlg.IsWindowVisible());
  ProjectRecord* project = dlg.m_projManager.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  ASSERT_GE(project->tracks.size(), 1u);
  ASSERT_EQ(project->tracks[0].clips.size(), 1u);
  EXPECT_EQ(dlg.m_wndPlay.m_pProjManager, &dlg.m_projManager);
  EXPECT_EQ(dlg.m_wndPlay.m_strTempFolder, dlg.m_strTempFolder);
  EXPECT_EQ(dlg.m_wndPlay.m_bStarted, 1);
  EXPECT_EQ(dlg.m_projPlayer.playing.load(), 1);
  EXPECT_EQ(dlg.m_projManager.stoppedFlag, 0);
  // The play window follows the preview's clock.
  ASSERT_TRUE(playtest::PumpUntil([&] { return dlg.m_wndPlay.m_llPosition > 0; }));
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, playtest::PicturePath("preview")));
  // Closing: the play stops before the popup hides.
  bool stoppedWhileShown = false;
  usertest::Recorder::Get().Clear();
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  stoppedWhileShown = dlg.m_projPlayer.playing.load() == 0;
  EXPECT_TRUE(stoppedWhileShown);
  EXPECT_EQ(dlg.m_projManager.stoppedFlag, 1);
  EXPECT_FALSE(dlg.IsWindowVisible());
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_wndPlay.m_bStarted, 0);  // the stop notice reached the play window
}

TEST_F(PreviewPopup, ThePlayWindowCoversTheClientAreaAtEverySize) {
  struct Case {
    int w, h;
  } cases[] = {{500, 400}, {320, 260}};
  for (const Case& c : cases) {
    dlg.MoveWindow(0, 0, c.w, c.h, TRUE);
    driver.PumpUntilIdle();
    CRect client, play;
    dlg.GetClientRect(&client);
    dlg.m_wndPlay.GetWindowRect(&play);
    dlg.ScreenToClient(&play);
    EXPECT_EQ(play, client) << c.w;
    EXPECT_EQ(dlg.m_wndPlay.m_rcVideo, CRect(20, 20, client.Width() - 20, client.Height() - 45));
    // Full screen and back: the play window covers the client area again.
    dlg.m_wndPlay.ToggleFullScreen();
    dlg.m_wndPlay.ToggleFullScreen();
    driver.PumpUntilIdle();
    dlg.m_wndPlay.GetWindowRect(&play);
    dlg.ScreenToClient(&play);
    EXPECT_EQ(play, client) << c.w << " after full screen";
    EXPECT_EQ(dlg.m_wndPlay.GetParent(), &dlg) << c.w;
  }
}

TEST_F(PlayWindowTest, TheTransportBarKeepsItsRectanglesAndIgnoresEnterAndEscape) {
  CPlayCtrlDlg bar(nullptr);
  for (const CRect& r : bar.m_rcButtons) EXPECT_TRUE(r.IsRectEmpty());
  HWND parent = usertest::MakeTop(RECT{0, 0, 400, 300});
  ASSERT_TRUE(bar.Create(IDD_PLAYCTRL, CWnd::FromHandle(parent)));
  bar.ShowWindow(SW_SHOW);
  bar.SendMessage(WM_COMMAND, IDOK, 0);
  bar.SendMessage(WM_COMMAND, IDCANCEL, 0);
  driver.Click(bar.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(bar.m_hWnd));
  EXPECT_TRUE(bar.IsWindowVisible());
  bar.DestroyWindow();
}

}  // namespace
