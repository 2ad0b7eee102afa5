// The timeline's painting (saved as a PNG and checked at telling pixels) and its mouse editing:
// selection, marker dots, ruler clicks, the play-head, and move and resize drags.
#include <algorithm>
#include <cstdlib>

#include "TimelineFixture.h"

using namespace timelinetest;

namespace {

class TimelineEditTest : public TimelineTest {
 protected:
  // Video track 0 with two clips (0-10 s video, 10-15 s image), audio track 1 with one clip
  // (20-30 s), text track 2 with two captions, and one marker at 40 s.
  void MakeSample() {
    MakeProject({kTrackVideo, kTrackAudio, kTrackText});
    Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/film.avi"));
    Track(0).clips.push_back(MakeClip(10000, 5000, kMediaImage, "/m/still.png"));
    Track(0).clips.push_back(MakeClip(15000, 5000, kMediaAudio, "/m/hidden.wav"));  // not shown on video
    Track(1).clips.push_back(MakeClip(20000, 10000, kMediaAudio, "/m/song.wav"));
    CaptionRecord a, b;
    a.start = 5000;
    a.duration = 10000;
    b.start = 10000;
    b.duration = 20000;
    pm.captionList.Add(a);
    pm.captionList.Add(b);
    MarkerRecord m;
    m.start = 40000;
    m.name = "Marker1";
    pm.markerList.Add(m);
  }
  void Click(int x, int y) {
    driver.Click(tl.m_hWnd, {x, y});
    driver.PumpUntilIdle();
  }
};

TEST_F(TimelineEditTest, PaintShowsBandsClipsBarsAndMarkers) {
  MakeSample();
  Open();
  Click(XOf(2000), RowMid(0));  // selects the video clip
  Paint();
  ASSERT_TRUE(user::TestDriver::SavePng(tl.m_hWnd, true, PicturePath("timeline.png")));
  EXPECT_EQ(Pixel(5, 5), RGB(0x16, 0x16, 0x16));              // top band
  EXPECT_EQ(Pixel(60, 300), RGB(0x2A, 0x2A, 0x2A));           // header column
  EXPECT_EQ(Pixel(XOf(100000), 230), RGB(0x50, 0x50, 0x50));  // empty track area below the rows
  EXPECT_EQ(Pixel(kWidth - 40, 30), RGB(0x2B, 0x2B, 0x2B));   // toolbar row
  EXPECT_EQ(Pixel(XOf(102500), 55), RGB(0x2F, 0x2F, 0x2F));   // upper ruler between two ticks
  EXPECT_EQ(Pixel(XOf(100000), 55), RGB(0x66, 0x66, 0x66));   // a labelled tick every 50 seconds
  // The clip bodies are light; the empty part of the row keeps the track colour.
  EXPECT_NE(Pixel(XOf(7000), RowMid(0) + 10), RGB(0x50, 0x50, 0x50));
  EXPECT_EQ(Pixel(XOf(17000), RowMid(0) - 8), RGB(0x50, 0x50, 0x50));  // the audio clip of the video row
  EXPECT_NE(Pixel(XOf(25000), RowMid(1) - 8), RGB(0x50, 0x50, 0x50));  // the audio clip of the audio row
  // The marker dot, 5 pixels above the ruler's bottom.
  EXPECT_EQ(Pixel(XOf(40000), 85), RGB(0x39, 0x9C, 0x9C));
  // The selected video clip: its range is tinted and recorded for the mouse code.
  EXPECT_EQ(tl.m_selRect, CRect(118, 92, 218, 130));
  EXPECT_FALSE(tl.m_selHasHandle);  // a video clip has no resize handle
  EXPECT_FALSE(tl.m_headRect.IsRectEmpty());
  EXPECT_FALSE(tl.m_startMarkRect.IsRectEmpty());
}

// Each track row's header shows the icon of its kind, light enough to be seen on the dark header.
TEST_F(TimelineEditTest, TrackIconsStandOutOfTheDarkHeader) {
  app.LoadSkinImages();
  MakeProject({kTrackVideo, kTrackAudio, kTrackText});
  Open();
  Paint();
  ASSERT_TRUE(user::TestDriver::SavePng(tl.m_hWnd, true, PicturePath("timeline-icons.png")));
  for (int track = 0; track < 3; ++track) {
    SCOPED_TRACE(track);
    // The icon: 20 x 20 in the middle of the row's header cell (0 to 118).
    int farthest = 0;
    for (int y = RowMid(track) - 10; y < RowMid(track) + 10; ++y)
      for (int x = 49; x < 69; ++x) {
        const COLORREF c = Pixel(x, y);
        for (const int part : {GetRValue(c), GetGValue(c), GetBValue(c)})
          farthest = std::max(farthest, std::abs(part - 0x2A));
      }
    EXPECT_GE(farthest, 96);
  }
}

TEST_F(TimelineEditTest, ClickSelectsTrackClipAndTheMarksOfTheClip) {
  MakeSample();
  Open();
  Click(XOf(12000), RowMid(0));
  EXPECT_EQ(tl.m_curRow, 2);
  EXPECT_EQ(pm.currentTrack, 0);
  EXPECT_EQ(pm.currentClip, 1);
  EXPECT_EQ(tl.m_curClip, 1);
  EXPECT_EQ(tl.m_marks.startTime, 10000);
  EXPECT_EQ(tl.m_marks.endTime, 15000);
  EXPECT_EQ(tl.m_marks.row, 2);
  EXPECT_EQ(tl.m_marks.clip, 1);
  Paint();
  EXPECT_TRUE(tl.m_selHasHandle);  // an image clip can be stretched
  // A click on the audio row changes the track and tells the windows.
  sent.clear();
  Click(XOf(25000), RowMid(1));
  EXPECT_EQ(pm.currentTrack, 1);
  EXPECT_EQ(pm.currentClip, 0);
  EXPECT_EQ(CountSent(UM_TRACK_CHANGED), 1);
  // A click on the header cell selects the row but no clip.
  Click(60, RowMid(0));
  EXPECT_EQ(tl.m_curRow, 2);
  EXPECT_EQ(pm.currentClip, -1);
  EXPECT_EQ(tl.m_marks.startTime, -1);
}

TEST_F(TimelineEditTest, OverlappingCaptionBarsSelectTheEarlierOne) {
  MakeSample();
  Open();
  Click(XOf(12000), RowMid(2) + 12);  // both captions cover 12 s
  EXPECT_EQ(tl.m_curRow, 4);
  EXPECT_EQ(pm.CurrentCaption(), 0);
  EXPECT_EQ(pm.currentClip, -1);
  // On a video row, the bottom 20 pixels where no clip lies but a caption is timed.
  Click(XOf(25000), RowMid(0) + 12);
  EXPECT_EQ(pm.CurrentCaption(), 1);
}

TEST_F(TimelineEditTest, MarkerDotSelectsTheMarkerAndLeavesTheItems) {
  MakeSample();
  Open();
  Click(XOf(2000), RowMid(0));
  sent.clear();
  Click(XOf(40000), 85);
  EXPECT_EQ(pm.currentMarker, 0);
  auto page = std::find_if(sent.begin(), sent.end(), [](const Sent& s) { return s.msg == UM_SHOW_TASK_PAGE; });
  ASSERT_NE(page, sent.end());
  EXPECT_EQ(page->lParam, 2);
  ASSERT_NE(page + 1, sent.end());
  EXPECT_EQ(page[1].msg, UM_MARKER_SELECTED);
  EXPECT_EQ(page[1].wParam, 0u);
  EXPECT_EQ(pm.currentClip, 0);  // the clip stays selected
}

TEST_F(TimelineEditTest, RulerClicksSetThePosition) {
  MakeSample();
  Open();
  Click(XOf(15000), 70);
  EXPECT_EQ(pm.position, 15000);
  EXPECT_GE(CountSent(UM_POSITION_CHANGED), 1);
  // Past the project's end the position is the duration + 1.
  Click(XOf(100000), 70);
  EXPECT_EQ(pm.position, pm.GetDuration() + 1);
}

TEST_F(TimelineEditTest, DraggingThePlayheadMovesItAndSelectsNothing) {
  MakeSample();
  Open();
  Paint();
  const CPoint head = tl.m_headRect.CenterPoint();
  driver.MouseDown(tl.m_hWnd, head);
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {XOf(8000), head.y});
  driver.PumpUntilIdle();
  driver.MouseUp(tl.m_hWnd, {XOf(8000), head.y});
  driver.PumpUntilIdle();
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.position, 8000);
  EXPECT_EQ(pm.currentClip, -1);
  EXPECT_FALSE(tl.m_draggingPlayhead);
}

TEST_F(TimelineEditTest, QuickPressOnAClipSelectsItWithoutMoving) {
  MakeSample();
  Open();
  driver.MouseDown(tl.m_hWnd, {XOf(25000), RowMid(1)});
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {XOf(26000), RowMid(1)});
  driver.PumpUntilIdle();
  driver.MouseUp(tl.m_hWnd, {XOf(26000), RowMid(1)});
  driver.PumpUntilIdle();
  driver.PumpUntilIdle();
  EXPECT_EQ(pm.currentClip, 0);
  EXPECT_EQ(Track(1).clips[0].start, 20000);
  EXPECT_FALSE(tl.m_moving);
}

TEST_F(TimelineEditTest, DraggingTheOnlyClipOfATrackMovesItByTheDistance) {
  MakeSample();
  Open();
  driver.MouseDown(tl.m_hWnd, {XOf(25000), RowMid(1)});
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {XOf(25500), RowMid(1)});
  driver.PumpUntilIdle();  // the press lies on the clip: drag timer armed
  ASSERT_GE(tl.m_dragTimer, 0);
  tl.SendMessage(WM_TIMER, TIMER_DRAG_START, 0);  // 150 ms later, button still down
  EXPECT_TRUE(tl.m_moving);
  driver.MouseMove(tl.m_hWnd, {XOf(30000), RowMid(1)});
  driver.PumpUntilIdle();
  EXPECT_FALSE(tl.m_dragFrame.IsRectEmpty());
  driver.MouseUp(tl.m_hWnd, {XOf(30000), RowMid(1)});
  driver.PumpUntilIdle();
  driver.PumpUntilIdle();
  EXPECT_EQ(Track(1).clips[0].start, 25000);  // moved by 5 seconds
  EXPECT_EQ(pm.undoSnapshots.size(), 1u);
  EXPECT_FALSE(tl.m_moving);
  EXPECT_EQ(tl.m_hitItem, -1);
}

TEST_F(TimelineEditTest, DraggingTheHandleStretchesAnImageClip) {
  MakeSample();
  Open();
  Click(XOf(12000), RowMid(0));
  Paint();
  const CRect handle(tl.m_selRect.right - 6, tl.m_selRect.CenterPoint().y - 3, tl.m_selRect.right,
                     tl.m_selRect.CenterPoint().y + 3);
  const CPoint grip = handle.CenterPoint();
  driver.MouseDown(tl.m_hWnd, grip);
  driver.PumpUntilIdle();
  driver.MouseMove(tl.m_hWnd, {grip.x, grip.y});
  driver.PumpUntilIdle();
  EXPECT_TRUE(tl.m_resizing);
  tl.SendMessage(WM_TIMER, TIMER_DRAG_START, 0);
  driver.MouseMove(tl.m_hWnd, {XOf(18000), grip.y});
  driver.PumpUntilIdle();
  driver.MouseUp(tl.m_hWnd, {XOf(18000), grip.y});
  driver.PumpUntilIdle();
  driver.PumpUntilIdle();
  EXPECT_EQ(Track(0).clips[1].timelineLength, 8000);
  EXPECT_EQ(Track(0).clips[2].start, 18000);  // the later clip follows
}

TEST_F(TimelineEditTest, CursorOverTheSelectionShowsMoveAndOverTheHandleSize) {
  MakeSample();
  Open();
  Click(XOf(12000), RowMid(0));
  Paint();
  driver.MouseMove(tl.m_hWnd, {XOf(11000), RowMid(0)});
  driver.PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), tl.m_cursorMove);
  driver.MouseMove(tl.m_hWnd, {tl.m_selRect.right - 3, tl.m_selRect.CenterPoint().y});
  driver.PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), tl.m_cursorSizeWE);
  driver.MouseMove(tl.m_hWnd, {XOf(90000), RowMid(2)});
  driver.PumpUntilIdle();
  EXPECT_EQ(::GetCursor(), tl.m_cursorArrow);
  // Over the vertical bar's area nothing changes.
  const CPoint before = tl.m_hoverPt;
  driver.MouseMove(tl.m_hWnd, {kWidth - 10, RowMid(0)});
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_hoverPt, before);
}

}  // namespace
