// The player's playlist panel: rows with thumbnails and names, the current row, selection by
// click and play by double-click told to the main window, removal by index and by the Delete key,
// and the task pages it never shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Montaro/Shell/DataManDlg.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace fs = std::filesystem;

namespace {

COLORREF PixelOf(const std::vector<uint32_t>& px, int w, int x, int y) {
  uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

Gdiplus::Bitmap* Solid(int w, int h, Gdiplus::Color c) {
  auto* b = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, c);
  return b;
}

class PlaylistTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  HWND frame = nullptr;
  std::vector<std::pair<UINT, std::pair<int, std::string>>> told;  // message, entry, path
  std::unique_ptr<Gdiplus::Bitmap> audioIcon{Solid(16, 16, Gdiplus::Color(255, 0, 0, 200))};

  void SetUp() override {
    usertest::UserTest::SetUp();
    theTestApp.m_strAppPath = folder.path().c_str();
    for (const char* name : {"metal_back_01.dat", "metal_back_02.dat", "dropdown.dat", "DataManFunc.dat"})
      fs::copy_file(fs::path(MONTARO_DATA_DIR) / name, folder / name);
    frame = usertest::MakeTop(RECT{0, 0, 400, 600}, WS_POPUP | WS_VISIBLE, 0, usertest::RecClass());
    usertest::Recorder::Get().SetHandler([this](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (msg != UM_PLAYLIST_SELECT && msg != UM_PLAYLIST_PLAY) return std::nullopt;
      told.push_back({msg, {static_cast<int>(w), l ? reinterpret_cast<const char*>(l) : "(null)"}});
      return 1;
    });
  }

  void Make(CDataManDlg& list) {
    list.m_strAppPath = folder.path().c_str();
    list.m_pSharedAudioIcon = audioIcon.get();
    ASSERT_TRUE(list.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
    list.MoveWindow(0, 0, 200, 560, TRUE);
    list.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    Gdiplus::Bitmap* video = Solid(320, 240, Gdiplus::Color(255, 200, 40, 40));
    list.AppendPlaylistEntry("/media/a clip.mp4", video,
                             static_cast<Gdiplus::Bitmap*>(video->GetThumbnailImage(80, 60)));
    list.AppendPlaylistEntry("/media/song.wma", nullptr, audioIcon.get());
    list.AppendPlaylistEntry("/media/still.png", nullptr, nullptr);
    Gdiplus::Bitmap* second = Solid(64, 48, Gdiplus::Color(255, 10, 200, 10));
    list.AppendPlaylistEntry("/media/b.mov", second, second->GetThumbnailImage(80, 60));
    list.Invalidate();
    driver.PumpUntilIdle();
  }
};

TEST_F(PlaylistTest, RowsShowThumbnailsNamesAndTheCurrentRow) {
  CDataManDlg list;
  Make(list);
  EXPECT_EQ(list.m_rcHeader, CRect(0, 0, 199, 38));
  EXPECT_EQ(list.PlaylistRowRect(0), CRect(8, 46, 191, 106));
  EXPECT_EQ(list.PlaylistRowRect(2), CRect(8, 182, 191, 242));
  EXPECT_EQ(list.m_nCurPlayItem, -1);  // opening files chooses no row
  driver.Click(list.m_hWnd, POINT{150, 130});
  driver.PumpUntilIdle();
  EXPECT_EQ(list.m_nCurPlayItem, 1);
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(list.m_hWnd, true, &w, &h);
  EXPECT_EQ(PixelOf(px, w, 40, 70), RGB(200, 40, 40));      // the video's thumbnail
  EXPECT_EQ(PixelOf(px, w, 186, 50), RGB(211, 211, 211));   // an ordinary row
  EXPECT_EQ(PixelOf(px, w, 40, 140), RGB(0, 0, 200));       // the shared audio icon
  EXPECT_EQ(PixelOf(px, w, 186, 118), RGB(144, 238, 144));  // the current row
  EXPECT_EQ(PixelOf(px, w, 12, 186), RGB(211, 211, 211));   // a picture: no thumbnail
  EXPECT_EQ(PixelOf(px, w, 100, 400), RGB(113, 113, 113));  // below the rows
  int blue = 0, white = 0;
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < w; ++x) blue += PixelOf(px, w, x, y) == RGB(0, 0, 255);
  for (int y = 46; y < 106; ++y)
    for (int x = 88; x < 191; ++x) white += PixelOf(px, w, x, y) == RGB(245, 245, 245);
  EXPECT_GT(blue, 0);   // "Playback List"
  EXPECT_GT(white, 0);  // the file name
  fs::create_directories("/tmp/montaro_shell");
  EXPECT_TRUE(user::TestDriver::SavePng(list.m_hWnd, true, "/tmp/montaro_shell/playlist.png"));
}

TEST_F(PlaylistTest, ClicksSelectAndDoubleClicksPlayThroughTheMainWindow) {
  CDataManDlg list;
  Make(list);
  driver.Click(list.m_hWnd, POINT{100, 200});
  driver.PumpUntilIdle();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, UM_PLAYLIST_SELECT);
  EXPECT_EQ(told[0].second, std::make_pair(2, std::string("/media/still.png")));
  // Clicking the current row again tells it again; a click beside the rows tells nothing.
  driver.Click(list.m_hWnd, POINT{100, 200});
  driver.Click(list.m_hWnd, POINT{100, 500});
  driver.Click(list.m_hWnd, POINT{3, 70});
  driver.PumpUntilIdle();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(list.m_nCurPlayItem, 2);
  EXPECT_EQ(list.m_ptLastClick, CPoint(3, 70));
  // A double-click plays the row that its first click made current.
  told.clear();
  driver.DoubleClick(list.m_hWnd, POINT{100, 270});
  driver.PumpUntilIdle();
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told.back().first, UM_PLAYLIST_PLAY);
  EXPECT_EQ(told.back().second, std::make_pair(3, std::string("/media/b.mov")));
  // Task pages are never shown.
  list.ShowPage(3, TRUE);
  EXPECT_EQ(list.m_nCurPage, -1);
  EXPECT_EQ(list.SendMessage(UM_SHOW_TASK_PAGE, 0, 2), 1);
  EXPECT_EQ(list.m_nCurPage, -1);
}

TEST_F(PlaylistTest, RemovingEntries) {
  CDataManDlg list;
  Make(list);
  list.RemovePlaylistItem(-1);
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 4);
  EXPECT_TRUE(told.empty());
  // Removing entry 3 makes entry 2 current and tells the main window.
  list.RemovePlaylistItem(3);
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 3);
  EXPECT_EQ(list.m_arrPlayFrames.GetSize(), 3);
  EXPECT_EQ(list.m_arrPlayThumbs.GetSize(), 3);
  EXPECT_EQ(list.m_nCurPlayItem, 2);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].second, std::make_pair(2, std::string("/media/still.png")));
  // The audio entry goes; its icon, which the main window owns, stays.
  list.RemovePlaylistItem(1);
  EXPECT_EQ(audioIcon->GetWidth(), 16u);
  EXPECT_EQ(list.m_nCurPlayItem, 0);
  // Removing entry 0 leaves no current entry and tells nothing.
  told.clear();
  list.RemovePlaylistItem(0);
  EXPECT_EQ(list.m_nCurPlayItem, -1);
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(std::string(list.m_arrPlayPaths[0]), "/media/still.png");
  list.RemovePlaylistItem(5);  // past the end: nothing
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 1);
}

TEST_F(PlaylistTest, TheDeleteKeyRemovesTheCurrentEntry) {
  CDataManDlg list;
  Make(list);
  MSG key{list.m_hWnd, WM_KEYDOWN, VK_DELETE, 0, 0, {0, 0}};
  EXPECT_TRUE(list.PreTranslateMessage(&key));  // nothing current: consumed, nothing removed
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 4);
  driver.Click(list.m_hWnd, POINT{100, 130});
  driver.PumpUntilIdle();
  EXPECT_TRUE(list.PreTranslateMessage(&key));
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 3);
  EXPECT_EQ(list.m_nCurPlayItem, 0);
  MSG other{list.m_hWnd, WM_NULL, 0, 0, 0, {0, 0}};  // other messages go the usual way
  EXPECT_FALSE(list.PreTranslateMessage(&other));
}

TEST_F(PlaylistTest, AddingAndClearingTouchOnlyThePaths) {
  CDataManDlg list;
  Make(list);
  list.AddPlaylistItem("/x/first.avi", -1);
  EXPECT_EQ(list.m_nCurPlayItem, 4);
  list.AddPlaylistItem("/x/second.avi", 1);
  EXPECT_EQ(list.m_nCurPlayItem, 1);
  EXPECT_EQ(std::string(list.m_arrPlayPaths[1]), "/x/second.avi");
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 6);
  EXPECT_EQ(list.m_arrPlayFrames.GetSize(), 4);
  list.ClearPlaylist();
  EXPECT_EQ(list.m_arrPlayPaths.GetSize(), 0);
  list.Invalidate();
  driver.PumpUntilIdle();  // painting copes with pictures left without paths
}

}  // namespace
