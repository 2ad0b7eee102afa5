// The storyboard and the transition gallery: the strip's cells for a track, setting a transition
// through the gallery (chosen row, duration, applied to all), cancelling, removing, scrolling the
// strip, the selection checks, the gallery's duration text and preselected row, the gallery
// with the program folder's sample pictures, and the clip and sample pictures in their own shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Montaro/Panels/StoryBoardDlg.h"
#include "Montaro/Panels/Transition_SelDlg.h"
#include "PanelFixture.h"
#include "ReUse/AppData.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/PixelBounds.h"

using usertest::ClickAt;
using usertest::ModalDriver;

namespace {

CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

// Clicks row `row` of the gallery's type list and then Ok (or Cancel).
void ChooseRow(HWND gallery, int row, bool ok, bool applyDurationToAll = false) {
  HWND list = ::GetDlgItem(gallery, IDC_TRANSITION_TYPES);
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  ::SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  ClickAt(list, CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  if (applyDurationToAll) ClickAt(gallery, ChildRect(gallery, IDC_TRANSITION_ALL_DURATION).CenterPoint());
  ClickAt(gallery, ChildRect(gallery, ok ? IDOK : IDCANCEL).CenterPoint());
}

// A picture of one colour.
BitmapRef Plain(int w, int h, Gdiplus::Color colour) {
  auto* picture = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics(picture).Clear(colour);
  return AdoptBitmap(picture);
}

// Where the pixels of the window's client area that the test takes for a colour lie within `area`.
template <typename IsColour>
CRect BoundsOf(HWND hwnd, const CRect& area, IsColour isColour) {
  int w = 0, h = 0;
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  return CRect(usertest::PixelBounds(px, w, h, area, isColour));
}

class StoryBoardTest : public PanelFixture {
 protected:
  CStoryBoardDlg board;

  void SetUp() override {
    PanelFixture::SetUp();
    const char* keys[] = {"WipeUp", "WipeDown", "Dissolve", "BlindsVertical"};
    const char* names[] = {"Wipe Up", "Wipe Down", "Dissolve", "Vertical Blinds"};
    for (int i = 0; i < 4; ++i) {
      manager.tableBColumns[0].Add(keys[i]);
      manager.tableBColumns[1].Add(names[i]);
    }
    ProjectRecord project;
    TrackRecord audio;
    audio.kind = kTrackAudio;
    TrackRecord video;
    video.kind = kTrackVideo;
    video.SetTrackName("Video 1");
    for (int i = 0; i < 3; ++i) {
      ClipRecord clip;
      clip.start = 10000 * i;
      clip.timelineLength = 6000;
      video.clips.push_back(clip);
    }
    project.tracks.push_back(audio);
    project.tracks.push_back(video);
    manager.projectList.projects.push_back(project);
    manager.currentProject = 0;
    manager.AddNotifyWindow(timeline);
    board.m_pProjManager = &manager;
    board.m_strAppFolder = folder.path().c_str();
    ASSERT_TRUE(board.Create(IDD_STORYBOARD, &host));
    board.MoveWindow(0, 0, 400, 400);
    board.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    usertest::Recorder::Get().SetHandler([this](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (h != timeline || m != UM_TRACK_ITEMS_CHANGED) return std::nullopt;
      sent.push_back({m, w, 0, ""});
      return 1;
    });
  }
  void TearDown() override {
    board.DestroyWindow();
    PanelFixture::TearDown();
  }
  std::vector<ClipRecord>& Clips() { return manager.projectList.projects[0].tracks[1].clips; }
};

TEST_F(StoryBoardTest, CellsOfTheFirstVideoTrack) {
  ASSERT_EQ(board.m_arrVideoTracks.GetSize(), 1);
  EXPECT_EQ(board.m_arrVideoTracks[0], 1u);
  EXPECT_EQ(board.m_nTrackSel, 0);
  ASSERT_EQ(board.m_arrTransitionCells.GetSize(), 3);
  ASSERT_EQ(board.m_arrClipCells.GetSize(), 4);
  const CRect strip = board.m_rcStrip;
  EXPECT_EQ(strip, CRect(0, 400 - 90 - 40, 400, 400 - 90));
  EXPECT_FLOAT_EQ(board.m_arrClipCells[0].X, 15.0f);
  EXPECT_FLOAT_EQ(board.m_arrClipCells[0].Y, static_cast<float>(strip.top + 20 - 50));
  EXPECT_FLOAT_EQ(board.m_arrTransitionCells[0].X, 130.0f);
  EXPECT_FLOAT_EQ(board.m_arrClipCells[1].X, 195.0f);
  EXPECT_FLOAT_EQ(board.m_arrClipCells[3].X, 15.0f + 3 * 180);
  EXPECT_FLOAT_EQ(board.m_arrClipCells[3].Y, static_cast<float>(strip.top - 30));
  EXPECT_EQ(board.m_nSelTransition, 0);  // the first transition cell is selected
  EXPECT_EQ(board.m_rcSelected, CRect(130, strip.top, 180, strip.bottom));
  EXPECT_EQ(board.m_rcPreview.top, 20);
  EXPECT_EQ(board.m_rcPreview.bottom, strip.top - 35);
  EXPECT_EQ(board.m_rcPreview.Width(), board.m_rcPreview.Height());
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(board.m_hWnd, IDC_STORYBOARD_TRACK)));
  EXPECT_TRUE(user::TestDriver::SavePng(board.m_hWnd, false, PanelPngPath("storyboard.png")));
}

TEST_F(StoryBoardTest, SettingATransitionThroughTheGallery) {
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ChooseRow(h, 2, true);
  });
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_SET, 0);
  TransitionRecord* t = Clips()[0].transition.get();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->transitionName), "Dissolve");
  EXPECT_EQ(t->transitionIndex, 2);
  EXPECT_EQ(t->duration, 4000);
  EXPECT_EQ(t->start, 0 + 6000 - 4000);
  EXPECT_FALSE(Clips()[1].transition);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(UM_TRACK_ITEMS_CHANGED));
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(board.m_hWnd, false, PanelPngPath("storyboard_transition.png")));
  // Opening it again preselects the stored type; Cancel changes nothing.
  int shownRow = -1;
  ModalDriver again("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    shownRow = static_cast<int>(
        ::SendDlgItemMessage(h, IDC_TRANSITION_TYPES, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    ChooseRow(h, 0, false);
  });
  board.OnSetTransition();
  EXPECT_EQ(shownRow, 2);
  EXPECT_EQ(std::string(Clips()[0].transition->transitionName), "Dissolve");
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(StoryBoardTest, ApplyingTheDurationToAllMakesRecordsForEveryClip) {
  board.m_nSelTransition = 1;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ChooseRow(h, 3, true, true);
  });
  board.OnSetTransition();
  ASSERT_TRUE(Clips()[1].transition);
  EXPECT_EQ(std::string(Clips()[1].transition->transitionName), "BlindsVertical");
  EXPECT_EQ(Clips()[1].transition->start, 10000 + 6000 - 4000);
  ASSERT_TRUE(Clips()[0].transition);
  EXPECT_EQ(Clips()[0].transition->duration, 4000);
  EXPECT_EQ(std::string(Clips()[0].transition->transitionName), "");  // duration only: no key
  EXPECT_EQ(Clips()[0].transition->transitionIndex, 0);
  EXPECT_EQ(Clips()[2].transition->start, 20000 + 6000 - 4000);
}

TEST_F(StoryBoardTest, RemovingAndTheSelectionChecks) {
  Clips()[0].transition.emplace();
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_REMOVE, 0);
  EXPECT_FALSE(Clips()[0].transition);
  board.OnRemoveTransition();  // again, without a record: still broadcast
  EXPECT_EQ(sent.size(), 2u);
  // A click on a clip cell selects the clip; the transition commands then ask for a selection.
  const Gdiplus::RectF cell = board.m_arrClipCells[1];
  driver.Click(board.m_hWnd, CPoint(static_cast<int>(cell.X + 50), static_cast<int>(cell.Y + 80)));
  driver.PumpUntilIdle();
  EXPECT_EQ(board.m_nSelClip, 1);
  EXPECT_EQ(board.m_nSelTransition, -1);
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_PREVIEW, 0);
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_SET, 0);
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_REMOVE, 0);
  EXPECT_EQ(app.Messages(), (std::vector<std::string>(3, "Please select an item.")));
  // A click on a transition cell selects it again.
  const Gdiplus::RectF t = board.m_arrTransitionCells[0];
  driver.AdvanceTime(1000);
  driver.Click(board.m_hWnd, CPoint(static_cast<int>(t.X + 10), static_cast<int>(t.Y + 10)));
  driver.PumpUntilIdle();
  EXPECT_EQ(board.m_nSelTransition, 0);
  EXPECT_EQ(board.m_nSelClip, -1);
}

TEST_F(StoryBoardTest, PageButtonsScrollTheStripWithinItsEnds) {
  board.ScrollStrip(1);
  EXPECT_EQ(board.m_nScrollX, 0);  // never past the start
  board.ScrollStrip(3);
  const float lastRight = board.m_arrClipCells[3].X + 100;
  EXPECT_EQ(board.m_nScrollX,
            std::max(-static_cast<int>(std::ceil(lastRight / 400)) * 400, -static_cast<int>(lastRight + 20)));
  EXPECT_LE(board.m_nScrollX, -static_cast<int>(lastRight) + 1);
  board.ScrollStrip(0);
  EXPECT_EQ(board.m_nScrollX, 0);
  board.ScrollStrip(2);
  EXPECT_EQ(board.m_nScrollX, -400);
}

TEST_F(StoryBoardTest, TheGallerysDurationTextAndPreselectedRow) {
  EXPECT_EQ(CTransition_SelDlg::DurationText(0), CString("00:00:00.12"));
  EXPECT_EQ(CTransition_SelDlg::DurationText(10), CString("00:00:10.12"));
  CTransition_SelDlg gallery;
  gallery.m_pNames = &manager.tableBColumns[1];
  gallery.m_nSelected = 3;
  gallery.m_nDuration = 7;
  CString text;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    char buffer[32] = {};
    ::GetDlgItemText(h, IDC_TRANSITION_DURATION_TEXT, buffer, sizeof buffer);
    text = buffer;
    user::TestDriver::SavePng(h, false, PanelPngPath("transition_gallery.png"));
    ClickAt(h, ChildRect(h, IDOK).CenterPoint());
  });
  EXPECT_EQ(gallery.DoModal(), IDOK);
  EXPECT_EQ(gallery.m_nSelected, 3);
  EXPECT_EQ(gallery.m_nDuration, 7);
  EXPECT_EQ(text, CString("00:00:07.12"));
}

// A gallery of more types than its list shows at once has one vertical scroll bar beside the list,
// the skinned one: the list's own bar takes no room and is not drawn, and scrolling still works.
TEST_F(StoryBoardTest, TheGalleryListHasOneScrollBar) {
  CStringArray names;
  for (int i = 0; i < 44; ++i) {
    CString name;
    name.Format("Type %d", i);
    names.Add(name);
  }
  CTransition_SelDlg gallery;
  gallery.m_pNames = &names;
  ASSERT_TRUE(gallery.Create(IDD_TRANSITION_SEL));
  gallery.ShowWindow(SW_SHOW);
  ASSERT_TRUE(driver.PumpUntilIdle());
  const HWND h = gallery.m_hWnd;
  const HWND list = ::GetDlgItem(h, IDC_TRANSITION_TYPES);
  ASSERT_NE(list, nullptr);
  ASSERT_LT(::SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 44);
  // The list's own bar is off: no room is kept for it inside the list.
  EXPECT_EQ(::GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
  CRect window, client;
  ::GetWindowRect(list, &window);
  ::GetClientRect(list, &client);
  EXPECT_GE(client.Width(), window.Width() - 4);
  // The vertical bars next to the list: tall visible children that touch its right edge.
  const CRect listRect = ChildRect(h, IDC_TRANSITION_TYPES);
  int bars = 0;
  for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (c == list || !::IsWindowVisible(c)) continue;
    CRect r;
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&r), 2);
    if (r.Height() > r.Width() && r.left >= listRect.right - 2 && r.left <= listRect.right + 2) ++bars;
  }
  EXPECT_EQ(bars, 1);
  user::TestDriver::SavePng(h, false, PanelPngPath("transition_gallery_bar.png"));
  // Paging down still scrolls the rows.
  ::SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_GT(::SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_GT(::GetScrollPos(list, SB_VERT), 0);
  gallery.DestroyWindow();
}

TEST_F(StoryBoardTest, TheGalleryShowsTheShippedSamplePictureOfEveryType) {
  // The transition table as the main window loads it.
  CStringArray lines, keys, names;
  CEncryptAppDataManager::ReadLines(MONTARO_PROGRAM_DIR "/Datas/Transaction.dat", "\r\n", &lines);
  CPtrArray columns;
  columns.Add(&keys);
  columns.Add(&names);
  CFileDataManager::ParseTabTable(&lines, &columns);
  ASSERT_EQ(names.GetSize(), 44);
  CTransition_SelDlg gallery;
  gallery.m_strAppFolder = MONTARO_PROGRAM_DIR;
  gallery.m_pNames = &names;
  gallery.m_pKeys = &keys;
  // Shown modeless, so that every look at the preview follows a finished paint.
  ASSERT_TRUE(gallery.Create(IDD_TRANSITION_SEL));
  gallery.ShowWindow(SW_SHOW);
  ASSERT_TRUE(driver.PumpUntilIdle());
  const HWND h = gallery.m_hWnd;
  // The preview area's pixels, as the user sees them.
  auto preview = [&] {
    int w = 0, ht = 0;
    const std::vector<uint32_t> pixels = user::TestDriver::ReadPixels(h, true, &w, &ht);
    std::vector<uint32_t> area;
    const CRect r = gallery.m_rcPreview;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, ht); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, w); ++x)
        area.push_back(pixels[size_t(y) * w + x]);
    return area;
  };
  // Both scenes of the animation are there before any row is clicked; the starting one shows.
  EXPECT_NE(gallery.m_pFromImage, nullptr);
  ASSERT_NE(gallery.m_pCurrentImage, nullptr);
  std::vector<uint32_t> last = preview();
  ASSERT_FALSE(last.empty());
  EXPECT_GT(std::set<uint32_t>(last.begin(), last.end()).size(), 10u);
  std::set<std::vector<uint32_t>> shown{last};
  HWND list = ::GetDlgItem(h, IDC_TRANSITION_TYPES);
  for (int row = 0; row < names.GetSize(); ++row) {
    SCOPED_TRACE(std::string(names[row]));
    ::SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    ::SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    // Rows scrolled into view lie under the same point: clicks a while apart, not double clicks.
    driver.AdvanceTime(::GetDoubleClickTime() + 1);
    driver.Click(list, CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    ASSERT_TRUE(driver.PumpUntilIdle());
    EXPECT_EQ(::SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), row);
    // The row's own sample replaces the picture in the preview area.
    const std::vector<uint32_t> now = preview();
    EXPECT_TRUE(now != last);
    EXPECT_FALSE(shown.count(now));
    shown.insert(now);
    last = now;
    if (row == 15) user::TestDriver::SavePng(h, false, PanelPngPath("transition_gallery_sample.png"));
  }
  gallery.DestroyWindow();
  // Every type shows a picture of its own, unlike the starting scene and one another.
  EXPECT_EQ(shown.size(), static_cast<size_t>(names.GetSize()) + 1);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    std::unique_ptr<Gdiplus::Image> sample(
        LoadAppDataImage(CString(MONTARO_PROGRAM_DIR "/Datas/Transitions/") + names[i] + ".dat"));
    ASSERT_NE(sample, nullptr) << names[i];
    EXPECT_EQ(sample->GetWidth(), 240u);
    EXPECT_EQ(sample->GetHeight(), 180u);
  }
}

// A clip's thumbnail is square whatever the clip's shape; the strip draws it in the shape of the
// clip's first frame, as large as the square cell holds it, centred. The transition's sample and
// incoming pictures (4:3) keep their shape in the square preview area too, on black, and the
// preview plays over the sample picture only.
TEST_F(StoryBoardTest, ClipAndSamplePicturesKeepTheirShape) {
  struct Case {
    int frameWidth, frameHeight;
    Gdiplus::Color colour;
  };
  const Case cases[] = {{1920, 1080, Gdiplus::Color(255, 230, 20, 20)}, {90, 160, Gdiplus::Color(255, 20, 20, 230)}};
  SetGdiplusModelDeleters();  // the records own real pictures here
  for (int i = 0; i < 2; ++i) {
    Clips()[i].frameImage = Plain(cases[i].frameWidth, cases[i].frameHeight, cases[i].colour);
    Clips()[i].thumbnail = Plain(60, 60, cases[i].colour);
  }
  board.m_strAppFolder = MONTARO_PROGRAM_DIR;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ChooseRow(h, 2, true);
  });
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_SET, 0);
  board.Invalidate(TRUE);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_TRUE(user::TestDriver::SavePng(board.m_hWnd, false, PanelPngPath("storyboard_shapes.png")));

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Gdiplus::RectF& c = board.m_arrClipCells[i];
    const CRect cell(static_cast<int>(c.X), static_cast<int>(c.Y), static_cast<int>(c.X + c.Width),
                     static_cast<int>(c.Y + c.Height));
    const Gdiplus::Color colour = cases[i].colour;
    const CRect shown = BoundsOf(board.m_hWnd, cell, [&](int r, int g, int b) {
      return std::abs(r - colour.GetR()) < 30 && std::abs(g - colour.GetG()) < 30 && std::abs(b - colour.GetB()) < 30;
    });
    ASSERT_FALSE(shown.IsRectEmpty());
    // The frame's proportions, at the cell's full width or height, centred.
    const double ratio = static_cast<double>(cases[i].frameWidth) / cases[i].frameHeight;
    EXPECT_NEAR(static_cast<double>(shown.Width()) / shown.Height(), ratio, 0.05);
    EXPECT_EQ(std::max(shown.Width(), shown.Height()), 100);
    EXPECT_NEAR(shown.CenterPoint().x, cell.CenterPoint().x, 1);
    EXPECT_NEAR(shown.CenterPoint().y, cell.CenterPoint().y, 1);
  }

  // The pictures kept for the preview are 4:3 like the gallery's, as wide as the square area.
  const TransitionRecord* t = Clips()[0].transition.get();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->toImage && t->fromImage);
  const CRect area = board.m_rcPreview;
  const CRect picture = board.PreviewPictureRect(t->toImage.get());
  EXPECT_EQ(t->toImage->GetWidth(), static_cast<UINT>(area.Width()));
  EXPECT_NEAR(static_cast<double>(t->toImage->GetWidth()) / t->toImage->GetHeight(), 4.0 / 3.0, 0.02);
  EXPECT_EQ(t->fromImage->GetWidth(), t->toImage->GetWidth());
  EXPECT_EQ(t->fromImage->GetHeight(), t->toImage->GetHeight());
  EXPECT_EQ(picture.left, area.left);
  EXPECT_EQ(picture.right, area.right);
  EXPECT_EQ(picture.Height(), static_cast<int>(t->toImage->GetHeight()));
  EXPECT_NEAR(picture.top - area.top, area.bottom - picture.bottom, 1);
  // On screen: black bands above and below, the sample picture between them.
  auto notBlack = [](int r, int g, int b) { return r + g + b > 30; };
  EXPECT_EQ(BoundsOf(board.m_hWnd, area, notBlack), picture);

  // The preview plays over the picture, and the bands stay black while and after it runs.
  board.SendMessage(WM_COMMAND, ID_STORYBOARD_PREVIEW, 0);
  EXPECT_EQ(CRect(board.m_imageSpecial.targetRect), picture);
  driver.AdvanceTimers(60);
  EXPECT_TRUE(picture.PtInRect(BoundsOf(board.m_hWnd, area, notBlack).TopLeft()));
  EXPECT_TRUE(picture.PtInRect(BoundsOf(board.m_hWnd, area, notBlack).BottomRight() - CSize(1, 1)));
}

}  // namespace
