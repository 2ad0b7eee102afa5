// More of the timeline's interaction: the track dialog run modally, hover tips over the toolbar,
// the right-button copy drag, dragging and stretching caption bars, double clicks, the lock hatch
// and the resets the main window calls.
#include <fstream>

#include "TimelineFixture.h"
#include "tests/support/ModalDriver.h"

using namespace timelinetest;
using usertest::ModalDriver;
using usertest::Press;

namespace {

using TimelineInteractionTest = TimelineTest;

// The qualified call CTimelineDlg::RunTrackDialog bypasses TestTimeline's override, which would
// answer from dialogAnswer without opening a window. The call blocks while the dialog is open, so
// each ModalDriver has to be in place before it and supplies the key that ends the dialog.
TEST_F(TimelineInteractionTest, TrackDialogRunsModallyAndCancelAddsNothing) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  int type = -1, index = -1;
  CString name;
  {
    ModalDriver drive("#32770", nullptr, [](HWND h) {
      ASSERT_NE(h, nullptr);
      Press(VK_ESCAPE);
    });
    EXPECT_FALSE(tl.CTimelineDlg::RunTrackDialog(pm.GetCurrentProject(), &type, &name, &index));
  }
  // The -1 put in before the call is still there, so a cancelled dialog leaves the caller's type
  // unwritten.
  EXPECT_EQ(type, -1);
  {
    ModalDriver drive("#32770", nullptr, [](HWND h) {
      ASSERT_NE(h, nullptr);
      Press(VK_RETURN);
    });
    EXPECT_TRUE(tl.CTimelineDlg::RunTrackDialog(pm.GetCurrentProject(), &type, &name, &index));
  }
  EXPECT_EQ(type, 0);
  EXPECT_EQ(index, 1);  // right after the video track
  EXPECT_EQ(name, "Track2");
}

TEST_F(TimelineInteractionTest, HoverOverAToolbarButtonShowsItsTipUntilThePointerLeaves) {
  // The tips file must exist before Open(), because the loaded tips are checked right after it.
  // Line n of the file belongs to button n, counted from 0, so button 5 gets "Split here".
  std::filesystem::create_directories(folder.path() + "/Datas/tips");
  std::ofstream(folder.path() + "/Datas/tips/tmltips.dat")
      << "Tracks\r\nCut\r\nDelete\r\nCopy\r\nPaste\r\nSplit here\r\nStart\r\nEnd\r\n";
  MakeProject({kTrackVideo});
  ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP));
  Open();
  ASSERT_GE(tl.m_toolTips.GetSize(), 8);
  const CPoint button = tl.m_toolButtons[5].CenterPoint();
  driver.MouseMove(tl.m_hWnd, button);
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_hoverTimer, TIMER_HOVER_TRACK);
  EXPECT_EQ(app.m_dlgHelpTip.m_strTipText, "Split here");
  EXPECT_TRUE(::IsWindowVisible(app.m_dlgHelpTip.m_hWnd));
  // The button under the pointer gets the hover gradient; its neighbour does not.
  Paint();
  // The sample point lies 2 pixels inside the left edge and 3 above the bottom; 0x2B2B2B is the
  // plain toolbar colour, so the hovered button must differ from it and button 6 must match it.
  EXPECT_NE(Pixel(tl.m_toolButtons[5].left + 2, tl.m_toolButtons[5].bottom - 3), RGB(0x2B, 0x2B, 0x2B));
  EXPECT_EQ(Pixel(tl.m_toolButtons[6].left + 2, tl.m_toolButtons[6].bottom - 3), RGB(0x2B, 0x2B, 0x2B));
  // One tick after the pointer left, the hover ends and the tip goes.
  driver.MouseMove(tl.m_hWnd, {XOf(60000), RowMid(3)});
  driver.PumpUntilIdle();
  tl.SendMessage(WM_TIMER, TIMER_HOVER_TRACK, 0);
  tl.SendMessage(WM_TIMER, TIMER_HOVER_TRACK, 0);
  EXPECT_EQ(tl.m_hoverTimer, -1);
  EXPECT_FALSE(::IsWindowVisible(app.m_dlgHelpTip.m_hWnd));
  // TearDown destroys only the timeline and its parent, so the tip window created here is
  // destroyed by the test.
  app.m_dlgHelpTip.DestroyWindow();
}

// Both tracks already hold a clip, so the result shows where the copy lands as well as that the
// source stays.
TEST_F(TimelineInteractionTest, RightButtonDragCopiesTheClipboardClipToTheRowUnderThePointer) {
  MakeProject({kTrackVideo, kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(1).clips.push_back(MakeClip(0, 5000, kMediaVideo, "/m/b.avi"));
  Open();
  driver.Click(tl.m_hWnd, {XOf(2000), RowMid(0)});
  driver.PumpUntilIdle();
  // Rows 0 and 1 are the toolbar and the ruler, so row 2 is track 0. Setting the two fields by
  // hand stands in for a real cut command.
  tl.m_clipRow = 2;  // the clip was cut to the clipboard
  tl.m_clipClip = 0;
  driver.MouseDown(tl.m_hWnd, {XOf(2000), RowMid(0)}, WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {XOf(3000), RowMid(1)});
  driver.PumpUntilIdle();
  EXPECT_TRUE(tl.m_copying);
  // The button is named by its down message in MouseUp too, as in the MouseDown above.
  driver.MouseUp(tl.m_hWnd, {XOf(3000), RowMid(1)}, WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  EXPECT_FALSE(tl.m_copying);
  EXPECT_TRUE(tl.menus.empty());       // no menu: the drop took the release
  EXPECT_EQ(Track(0).clipCount(), 1);  // copied, not moved
  ASSERT_EQ(Track(1).clipCount(), 2);
  // The drop at 3 s falls inside b.avi (0-5 s), and the copy takes index 0, in front of it.
  EXPECT_STREQ(Track(1).clips[0].sourcePath, "/m/a.avi");
}

TEST_F(TimelineInteractionTest, CaptionBarsMoveAndStretchWithTheMouse) {
  MakeProject({kTrackText});
  CaptionRecord c;
  c.start = 10000;
  c.duration = 5000;
  pm.captionList.Add(c);
  Open();
  // 12 pixels below the middle is y 122, within the bottom 20 pixels of the row (110 to 130) where
  // caption bars are hit.
  const int y = RowMid(0) + 12;
  driver.MouseDown(tl.m_hWnd, {XOf(12000), y});
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {XOf(12500), y});
  driver.PumpUntilIdle();
  // The drag-start timer message is sent by hand, so the test need not hold the button down for
  // the real delay.
  tl.SendMessage(WM_TIMER, TIMER_DRAG_START, 0);
  driver.MouseMove(tl.m_hWnd, {XOf(20000), y});
  driver.MouseUp(tl.m_hWnd, {XOf(20000), y});
  driver.PumpUntilIdle();
  // The bar keeps its offset to the pointer: pressed at 12 s and released at 20 s, it moves 8 s,
  // from 10 s to 18 s.
  EXPECT_EQ(pm.captionList[0].start, 18000);
  EXPECT_EQ(pm.CurrentCaption(), 0);

  // The handle at the bar's right edge stretches it.
  Paint();
  // The Paint() before this is needed because painting records m_selRect and m_selHasHandle, which
  // the grip point is taken from.
  ASSERT_TRUE(tl.m_selHasHandle);
  const CPoint grip(tl.m_selRect.right - 3, (tl.m_selRect.top + tl.m_selRect.bottom) / 2);
  driver.MouseDown(tl.m_hWnd, grip);
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, grip);
  driver.PumpUntilIdle();
  EXPECT_TRUE(tl.m_resizing);
  tl.SendMessage(WM_TIMER, TIMER_DRAG_START, 0);
  driver.MouseMove(tl.m_hWnd, {XOf(30000), grip.y});
  driver.MouseUp(tl.m_hWnd, {XOf(30000), grip.y});
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.captionList[0].start, 18000);
  // The bar's end goes to the pointer, not by the distance dragged: 30 s less the unchanged start
  // of 18 s gives 12 s, though the grip was 3 pixels left of the edge.
  EXPECT_EQ(pm.captionList[0].duration, 12000);
}

TEST_F(TimelineInteractionTest, DoubleClickOnAnEffectBarAsksForTheEffectsPage) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  EffectList list;
  EffectEntry e;
  e.start = 20000;
  e.duration = 5000;
  list.entries.push_back(e);
  pm.effectLists.Add(list);
  // MakeProject sets this index to -1, so the track has no effects until it points at the list
  // just added. The effect at 20-25 s lies clear of the clip at 0-10 s.
  Track(0).effectListIndex = 0;
  Open();
  sent.clear();
  driver.DoubleClick(tl.m_hWnd, {XOf(22000), RowMid(0) + 15});
  driver.PumpUntilIdle();
  EXPECT_TRUE(tl.m_effectSelected);
  EXPECT_EQ(pm.CurrentEffectEntry(), 0);
  bool asked = false;
  for (const Sent& s : sent) asked |= s.msg == UM_TIMELINE_ITEM_SELECTED && s.wParam == 6;
  EXPECT_TRUE(asked);
  // A double click on a video clip edits its video settings.
  pm.clipEditFlag = 0;
  driver.DoubleClick(tl.m_hWnd, {XOf(2000), RowMid(0) - 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.clipEditFlag, 1);
}

// x 207 stands for 8.9 s, which is also inside the first clip, so the click has two candidates and
// the transition must win, leaving no clip selected.
TEST_F(TimelineInteractionTest, TransitionArrowIsSelectedBeforeItsClip) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(0).clips[0].transition.emplace().duration = 2000;
  Track(0).clips.push_back(MakeClip(10000, 10000, kMediaVideo, "/m/b.avi"));
  Open();
  driver.Click(tl.m_hWnd, {207, 100});  // the arrow ends at the clip's right edge, 20 pixels long
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.SelectedTransition(), 0);
  EXPECT_EQ(pm.currentClip, -1);
  EXPECT_EQ(tl.m_transitionRect, CRect(197, 83, 217, 109));
  sent.clear();
  driver.DoubleClick(tl.m_hWnd, {207, 100});
  driver.PumpUntilIdle();
  bool told = false;
  // wParam is unsigned, so it is cast to int before the comparison with -1.
  for (const Sent& s : sent) told |= s.msg == UM_TIMELINE_ITEM_SELECTED && static_cast<int>(s.wParam) == -1;
  EXPECT_TRUE(told);
  // A click elsewhere in the row clears the transition.
  driver.Click(tl.m_hWnd, {XOf(15000), 100});
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.SelectedTransition(), -1);
  EXPECT_EQ(pm.currentClip, 1);
  Paint();
  ASSERT_TRUE(user::TestDriver::SavePng(tl.m_hWnd, true, PicturePath("timeline_transition.png")));
}

TEST_F(TimelineInteractionTest, ImageAsFirstClipGivesTheDefaultVideoFormat) {
  MakeProject({kTrackVideo});
  MediaTransferRecord transfer;
  tl.m_pTransfer = &transfer;
  Open();
  tl.m_curRow = -1;  // no row current: the clip goes to the first track
  pm.currentTrack = 0;
  transfer.kind = 1;
  // The path is 10 characters and its terminator, hence 11 bytes copied. The message handler takes
  // the buffer over and nulls the pointer, so the test does not delete it.
  transfer.path = new char[12];
  memcpy(transfer.path, "/m/pic.png", 11);
  tl.SendMessage(UM_ADD_MEDIA_TO_TIMELINE, 2, 0);
  ASSERT_EQ(Track(0).clipCount(), 1);
  EXPECT_EQ(Track(0).clips[0].mediaKind, kMediaImage);
  // No media is registered in the probe table, so a probe of this path would fail; the clip still
  // gets 5 seconds.
  EXPECT_EQ(Track(0).clips[0].timelineLength, 5000);
  EXPECT_EQ(tl.m_curRow, 2);
  EXPECT_EQ(pm.GetCurrentProject()->videoInfo.width, 1024);
  EXPECT_EQ(pm.GetCurrentProject()->videoInfo.height, 768);
  EXPECT_FLOAT_EQ(pm.GetCurrentProject()->videoInfo.frameRate, 15.0f);
  EXPECT_EQ(pm.GetCurrentProject()->tracks.size(), 1u);  // an image has no sound
  EXPECT_EQ(transfer.path, nullptr);
  // The transfer record is a local that dies before TearDown destroys the window, so the timeline
  // must not keep pointing at it.
  tl.m_pTransfer = nullptr;
}

TEST_F(TimelineInteractionTest, LockHatchCoversTheTrackAreaAndChangesNothing) {
  MakeProject({kTrackVideo});
  Open();
  tl.m_curRow = 2;
  tl.OnCommand(ID_LOCK_TRACK, 0);
  for (int y : {120, 200, 300}) {
    int black = 0;
    for (int x = 600; x < 610; ++x) black += Pixel(x, y) == RGB(0, 0, 0);
    // Ten neighbouring pixels hold exactly two lines wherever the pattern starts. y 120 is in the
    // track row, while 200 and 300 are below the last row, which ends at 130.
    EXPECT_EQ(black, 2) << y;  // a line every 5 pixels
  }
  EXPECT_EQ(tl.m_curRow, 2);
  EXPECT_EQ(pm.GetCurrentProject()->tracks.size(), 1u);
}

TEST_F(TimelineInteractionTest, MarkerMessagesDrawTheDotAndResetClearsTheEditState) {
  MakeProject({kTrackVideo});
  MarkerRecord m;
  m.start = 30000;
  pm.markerList.Add(m);
  Open();
  pm.currentMarker = 0;
  tl.SendMessage(UM_MARKER_SELECTED, 0, 0);
  // The dot is 8 pixels square around x 418 and y 85, 5 pixels above the ruler's bottom at 90.
  EXPECT_EQ(tl.m_markerRect, CRect(XOf(30000) - 4, 81, XOf(30000) + 4, 89));
  EXPECT_EQ(Pixel(XOf(30000), 85), RGB(0x64, 0xC8, 0x00));  // the current marker's colour
  EXPECT_EQ(tl.SendMessage(UM_MARKER_NO_OP, 0, 0), 1);

  // Each field is first given a value unlike its reset value, so the checks below cannot pass by
  // chance. Level 10 is zoom 1, and the current row goes back to 0, not to -1.
  tl.m_zoomLevel = 15;
  tl.m_zoom = 30.0f;
  tl.m_curRow = 2;
  tl.m_draggingPlayhead = TRUE;
  tl.m_playheadPt = CPoint(300, 60);
  tl.ResetEditState();
  EXPECT_EQ(tl.m_zoomLevel, 10);
  EXPECT_FLOAT_EQ(tl.m_zoom, 1.0f);
  EXPECT_EQ(tl.m_curRow, 0);
  EXPECT_FALSE(tl.m_draggingPlayhead);
  EXPECT_EQ(tl.m_playheadPt, CPoint(0, 0));
  EXPECT_TRUE(tl.m_headRect.IsRectEmpty());
}

}  // namespace
