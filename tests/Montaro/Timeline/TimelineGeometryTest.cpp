// The timeline's rows, geometry and time mapping; zoom levels and the scrolling arithmetic; the
// broadcasts of position and playback clock.
#include "TimelineFixture.h"

using namespace timelinetest;

namespace {

TEST_F(TimelineTest, RowsFollowTheProjectsTracksUnderTheToolbarAndRuler) {
  MakeProject({kTrackVideo, kTrackAudio, kTrackText});
  Open();
  ASSERT_EQ(tl.m_rows.GetSize(), 5);
  EXPECT_EQ(tl.m_rows[0].kind, 0);
  EXPECT_EQ(tl.m_rows[0].rect, CRect(118, 10, kWidth, 50));
  EXPECT_EQ(tl.m_rows[1].kind, 1);
  EXPECT_EQ(tl.m_rows[1].rect.top, 50);
  EXPECT_EQ(tl.m_rows[1].rect.bottom, 90);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tl.m_rows[i + 2].kind, Track(i).kind);
    EXPECT_EQ(tl.m_rows[i + 2].rect.top, 90 + 40 * i);
    EXPECT_EQ(tl.m_rows[i + 2].rect.bottom, 130 + 40 * i);
    EXPECT_EQ(std::string(tl.m_rows[i + 2].trackId, 32), std::string(Track(i).trackId, 32));
  }
  EXPECT_EQ(tl.m_rowsHeight, 120);
  EXPECT_EQ(tl.m_trackArea, CRect(118, 10, kWidth - 20, kHeight - 16));
  EXPECT_EQ(tl.m_headerRect, CRect(0, 10, 118, kHeight));
  EXPECT_FLOAT_EQ(tl.m_pixelsPerSecond, 10.0f);
  // A project shorter than two minutes is shown on a 120-second axis.
  EXPECT_EQ(tl.m_duration, 120000);
  EXPECT_EQ(tl.m_timelineWidth, 1200);
  EXPECT_EQ(tl.FindLastRowOfKind(kTrackAudio), 3);
  EXPECT_EQ(tl.FindLastRowOfKind(kTrackCursor), -1);
  ASSERT_EQ(pm.notifyWindows.GetSize(), 1);
  EXPECT_EQ(pm.notifyWindows[0], tl.m_hWnd);
}

TEST_F(TimelineTest, NoTrackLeavesOnlyTheToolbarAndRulerRows) {
  MakeProject({});
  Open();
  EXPECT_EQ(tl.m_rows.GetSize(), 2);
  EXPECT_EQ(tl.m_rowsHeight, 0);
  // Removing the track rows of a project keeps exactly these two.
  MakeProject({kTrackVideo, kTrackVideo});
  tl.RebuildRows();
  EXPECT_EQ(tl.m_rows.GetSize(), 4);
  tl.RemoveTrackRows();
  EXPECT_EQ(tl.m_rows.GetSize(), 2);
}

TEST_F(TimelineTest, ResizingKeepsRowHeightsAndMovesRightEdges) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 300000, kMediaVideo, "/m/long.avi"));
  Open();
  EXPECT_EQ(tl.m_rows[2].rect.right, 118 + 3000);  // row widths follow the content
  tl.SetWindowPos(nullptr, 0, 0, kWidth - 138, kHeight + 60, SWP_NOZORDER | SWP_NOMOVE);
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_topBandRect, CRect(0, 0, kWidth - 138, 10));
  EXPECT_EQ(tl.m_rows[1].rect.top, 50);
  EXPECT_EQ(tl.m_rows[2].rect.top, 90);
  EXPECT_EQ(tl.m_rows[2].rect.bottom, 130);
  EXPECT_EQ(tl.m_trackArea.Width(), 1062);
  EXPECT_FLOAT_EQ(tl.m_pixelsPerSecond, 1062 / 120.0f);
}

// Time to x and back, with zoom and scroll. The inverse takes the scroll offset at the zoom of
// the drawing, so a point maps to the time drawn there.
struct MappingCase {
  int64_t t;
  float zoom;
  int scroll;
  int x;
};

TEST_F(TimelineTest, TimeAndXMapBothWays) {
  MakeProject({kTrackVideo});
  Open();
  const MappingCase cases[] = {
      {0, 1.0f, 0, 118},        {5000, 1.0f, 0, 168},  {120000, 1.0f, 0, 1318},    {10000, 2.0f, 0, 318},
      {10000, 2.0f, -200, 118}, {60000, 0.5f, 0, 418}, {30000, 10.0f, -2400, 718}, {1234, 1.0f, 0, 130},
  };
  for (const MappingCase& c : cases) {
    tl.m_zoom = c.zoom;
    tl.m_hScrollPos = c.scroll;
    EXPECT_EQ(tl.TimeToX(c.t) + tl.m_hScrollPos, c.x) << c.t << " at zoom " << c.zoom;
    const int64_t back = tl.XToTime(c.x);
    EXPECT_NEAR(static_cast<double>(back), static_cast<double>(c.t), 100.0 / c.zoom) << c.x;
  }
  // The click at the track area's left edge scrolled by -200 at zoom 2 stands for the time drawn
  // there: 100 pixels of the unzoomed axis.
  tl.m_zoom = 2.0f;
  tl.m_hScrollPos = -200;
  EXPECT_EQ(tl.XToTime(118), 10000);
}

TEST_F(TimelineTest, ClipRectanglesCarryZoomAndScroll) {
  MakeProject({kTrackVideo, kTrackAudio});
  Track(1).clips.push_back(MakeClip(10000, 5000, kMediaAudio, "/m/a.wav"));
  Open();
  EXPECT_EQ(tl.GetClipRect(&tl.m_rows[3], &Track(1).clips[0]), CRect(218, 132, 268, 170));
  tl.m_zoom = 2.0f;
  tl.m_hScrollPos = -100;
  tl.m_vScrollPos = -10;
  EXPECT_EQ(tl.GetClipRect(&tl.m_rows[3], &Track(1).clips[0]), CRect(218, 122, 318, 160));
}

struct ZoomCase {
  int from;
  int button;  // 12 out, 13 in
  int level;
  float zoom;
};

TEST_F(TimelineTest, ZoomButtonsStepThroughTheLevels) {
  MakeProject({kTrackVideo});
  Open();
  const ZoomCase cases[] = {{10, 12, 9, 0.1f},   {10, 13, 11, 10.0f}, {2, 12, 1, 0.02f}, {1, 12, 1, 0.02f},
                            {18, 13, 19, 50.0f}, {19, 13, 19, 50.0f}, {9, 13, 10, 1.0f}};
  for (const ZoomCase& c : cases) {
    tl.m_zoomLevel = c.from;
    tl.OnToolbarClick(tl.m_toolButtons[c.button].CenterPoint().x, tl.m_toolButtons[c.button].CenterPoint().y);
    EXPECT_EQ(tl.m_zoomLevel, c.level) << c.from;
    EXPECT_FLOAT_EQ(tl.m_zoom, c.zoom) << c.from;
    EXPECT_FLOAT_EQ(tl.m_hLineStep, 20.0f / c.zoom);
  }
  EXPECT_EQ(pm.undoSnapshots.size(), 0u);  // zooming stores no snapshot
}

TEST_F(TimelineTest, ToolbarButtonsLieInOneLineWithTheSlider) {
  MakeProject({});
  Open();
  ASSERT_EQ(tl.m_toolButtons.GetSize(), 14);
  EXPECT_EQ(tl.m_toolButtons[0], CRect(6, 13, 34, 41));
  EXPECT_EQ(tl.m_toolButtons[1].left, 6 + 28 + 6 + 6);
  for (int i = 1; i < 14; ++i) EXPECT_EQ(tl.m_toolButtons[i].Height(), 28);
  EXPECT_EQ(tl.m_toolButtons[12].left - tl.m_toolButtons[11].right, 6 + 300);
  EXPECT_EQ(tl.m_zoomSliderRect.left, tl.m_toolButtons[12].right + 6 + 6);
  EXPECT_EQ(tl.m_zoomSliderRect.Width(), 100);
  EXPECT_EQ(tl.m_zoomSliderRect.Height(), 10);
  EXPECT_EQ(tl.m_toolButtons[13].left, tl.m_zoomSliderRect.right + 12 - 6);
  // Every button but the first shows its picture.
  EXPECT_EQ(tl.m_toolImages[0], nullptr);
  for (int i = 1; i < 14; ++i) EXPECT_NE(tl.m_toolImages[i], nullptr) << i;
}

TEST_F(TimelineTest, HorizontalScrollStaysWithinTheZoomedContent) {
  MakeProject({kTrackVideo});
  Open();
  // Content that fits: the scroll messages change nothing.
  tl.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(tl.m_hScrollPos, 0);
  // Zoomed in ten times the content is 12000 pixels: ten pages.
  tl.m_zoomLevel = 10;
  tl.ApplyZoomLevel(11);
  tl.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(tl.m_hScrollPos, -1200);
  tl.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(tl.m_hScrollPos, -1202);
  tl.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(tl.m_hScrollPos, -10800);  // the last page starts there: 12000 is 10 whole pages
  tl.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(tl.m_hScrollPos, -10800);  // never past the last page
  tl.SendMessage(WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(tl.m_hScrollPos, 0);
  tl.SendMessage(WM_HSCROLL, SB_PAGELEFT, 0);
  EXPECT_EQ(tl.m_hScrollPos, 0);  // never positive
  // Zooming back out brings the offset into the narrower content.
  tl.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  tl.ApplyZoomLevel(10);
  EXPECT_EQ(tl.m_hScrollPos, 0);
}

TEST_F(TimelineTest, VerticalScrollOnlyWhenTheRowsOverflow) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  tl.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(tl.m_vScrollPos, 0);
  MakeProject(std::vector<int8_t>(12, kTrackVideo));  // 480 pixels of rows in a 294-pixel area
  tl.RemoveTrackRows();
  tl.RebuildRows();
  EXPECT_EQ(tl.m_rowsHeight, 480);
  tl.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(tl.m_vScrollPos, -10);
  tl.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(tl.m_vScrollPos, 480 % 294 - 480);
  tl.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(tl.m_vScrollPos, 480 % 294 - 480);
  tl.SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(tl.m_vScrollPos, 0);
}

TEST_F(TimelineTest, APositionOnALaterPageScrollsToThatPage) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 300000, kMediaVideo, "/m/long.avi"));
  Open();
  EXPECT_EQ(tl.m_contentWidth, 3000);
  pm.position = 150000;  // x 1500: the second page
  pm.NotifyPositionChanged();
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_hScrollPos, -1200);
  EXPECT_EQ(tl.m_playheadPt.x, 118 + 300);
  EXPECT_EQ(tl.m_posTip.m_text, "0:2:30.0");
}

TEST_F(TimelineTest, PlaybackClockMovesThePlayheadAndStopGoesBackToTheStart) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 300000, kMediaVideo, "/m/long.avi"));
  Open();
  tl.SendMessage(UM_PLAY_CLOCK, 0, 20000);
  EXPECT_EQ(pm.position, 20000);
  EXPECT_EQ(tl.m_playheadPt.x, 118 + 200);
  tl.SendMessage(UM_PLAY_CLOCK, 0, 130000);  // 1300 pixels: wraps to x 100 of the next page
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_playheadPt.x, 118 + 100);
  EXPECT_EQ(tl.m_hScrollPos, -1200);  // the bar turned one page
  tl.SendMessage(UM_PLAY_CLOCK, 2, 0);
  EXPECT_EQ(pm.position, 0);
  EXPECT_EQ(tl.m_playheadPt.x, 118);
  EXPECT_EQ(tl.m_hScrollPos, 0);
  EXPECT_EQ(tl.SendMessage(UM_PLAY_CLOCK, 7, 0), 7);
}

struct TipCase {
  int x;
  const char* text;
};

TEST_F(TimelineTest, PositionTipShowsTenthsAndStaysInsideTheTrackArea) {
  MakeProject({kTrackVideo});
  Open();
  const TipCase cases[] = {{118, "0:0:0.0"}, {770, "0:1:5.2"}, {1300, "0:1:58.2"}};
  for (const TipCase& c : cases) {
    tl.ShowPositionTip(c.x, 60);
    EXPECT_EQ(tl.m_posTip.m_text, c.text) << c.x;
  }
  CPoint edge(tl.m_trackArea.right, 0);
  tl.ClientToScreen(&edge);
  EXPECT_EQ(tl.m_posTip.m_screenRect.right, edge.x);
  EXPECT_EQ(tl.m_posTip.m_screenRect.Width(), 70);
}

}  // namespace
