// Two quick clicks on a button of the timeline's toolbar run it twice, as two slow clicks do: the
// second press of a quick pair comes as a double-click, and a press of either kind that is released
// on the same button runs it. Undo and redo step through the edits one at a time either way: a
// redo stores no snapshot that would end the redos or hold the next undo in place.
#include "TimelineFixture.h"

using namespace timelinetest;

namespace {

using ToolbarQuickClicksTest = TimelineTest;

constexpr int kUndoButton = 8, kRedoButton = 9, kZoomOutButton = 12, kZoomInButton = 13;

TEST_F(ToolbarQuickClicksTest, TwoQuickClicksOnAZoomButtonZoomTwoSteps) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Open();
  ASSERT_EQ(tl.m_zoomLevel, 10);
  const struct {
    int button;
    int level;
    float zoom;
  } pairs[] = {{kZoomInButton, 12, 15.0f}, {kZoomOutButton, 10, 1.0f}, {kZoomOutButton, 8, 1.0f / 15}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.button);
    driver.AdvanceTime(2000);  // well apart from the pair before
    driver.DoubleClick(tl.m_hWnd, tl.m_toolButtons[pair.button].CenterPoint());
    driver.PumpUntilIdle();
    EXPECT_EQ(tl.m_zoomLevel, pair.level);
    EXPECT_FLOAT_EQ(tl.m_zoom, pair.zoom);
  }
  // Two slow clicks do the same.
  for (int i = 0; i < 2; ++i) {
    driver.AdvanceTime(2000);
    driver.Click(tl.m_hWnd, tl.m_toolButtons[kZoomInButton].CenterPoint());
    driver.PumpUntilIdle();
  }
  EXPECT_EQ(tl.m_zoomLevel, 10);
}

TEST_F(ToolbarQuickClicksTest, TwoQuickClicksOnUndoTakeBackTwoEditsAndOnRedoMakeThemAgain) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 4000, kMediaVideo, "/m/a.avi"));
  pm.ResetUndoHistory();
  // Two edits, each with its snapshot as the timeline stores them.
  Track(0).clips.push_back(MakeClip(4000, 3000, kMediaVideo, "/m/b.avi"));
  pm.PushUndo();
  Track(0).clips.push_back(MakeClip(7000, 2000, kMediaVideo, "/m/c.avi"));
  pm.PushUndo();
  Open();
  const struct {
    int button;
    int clips;
  } pairs[] = {{kUndoButton, 1}, {kRedoButton, 3}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.button);
    driver.AdvanceTime(2000);
    driver.DoubleClick(tl.m_hWnd, tl.m_toolButtons[pair.button].CenterPoint());
    driver.PumpUntilIdle();
    EXPECT_EQ(Track(0).clipCount(), pair.clips);
    EXPECT_EQ(tl.m_rows.GetSize(), 3);  // the rows rebuilt from the project
  }
  // After the redos one undo takes back the last edit, and the redo after it makes it again.
  const struct {
    int button;
    int clips;
  } clicks[] = {{kUndoButton, 2}, {kRedoButton, 3}, {kUndoButton, 2}, {kUndoButton, 1}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.button);
    driver.AdvanceTime(2000);
    driver.Click(tl.m_hWnd, tl.m_toolButtons[click.button].CenterPoint());
    driver.PumpUntilIdle();
    EXPECT_EQ(Track(0).clipCount(), click.clips);
  }
}

// A press that is not on the button where the release comes runs nothing, the second press of a
// quick pair included.
TEST_F(ToolbarQuickClicksTest, ASecondPressOffTheButtonRunsNothing) {
  MakeProject({kTrackVideo});
  Open();
  const POINT zoomIn = tl.m_toolButtons[kZoomInButton].CenterPoint();
  driver.Click(tl.m_hWnd, zoomIn);
  driver.AdvanceTime(50);
  driver.MouseDown(tl.m_hWnd, zoomIn);
  driver.MouseUp(tl.m_hWnd, tl.m_toolButtons[kZoomOutButton].CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(tl.m_zoomLevel, 11);
}

}  // namespace
