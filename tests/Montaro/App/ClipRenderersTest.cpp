// The clip motions as the playback engine reads them: a motion plays only when it is switched on
// and has a preset; its path point and keyframe come from the preset's tables.
#include <gtest/gtest.h>

#include "Montaro/App/ClipRenderers.h"
#include "Montaro/Compose/MotionManager.h"

namespace {

TEST(ClipRenderersTest, AMotionPlaysOnlyWhenOnAndGivesItsPathAndKeyframes) {
  CMotionManager motions;
  CStringArray lines;
  lines.Add("None\tnone\t0");
  lines.Add("Across\tacross\t1,0,2;0,0.5;1,0.5\t0,1,1,0,100;1,2,2,90,50");
  motions.LoadPresets(&lines, CString("/nonexistent"));
  ASSERT_EQ(motions.presets.GetSize(), 2);

  MotionState state;
  cliprender::MotionFacts facts;
  EXPECT_FALSE(cliprender::ViewMotion(&state, &facts));  // no preset
  state.preset = &motions.presets[1];
  EXPECT_FALSE(cliprender::ViewMotion(&state, &facts));  // switched off
  state.enabled = 1;
  state.presetIndex = 1;
  ASSERT_TRUE(cliprender::ViewMotion(&state, &facts));
  EXPECT_EQ(facts.presetIndex, 1);
  EXPECT_EQ(facts.pathCount, 1);
  EXPECT_EQ(facts.keyCount, 2);
  EXPECT_EQ(facts.pathCursor, &state.segmentCursor);
  EXPECT_EQ(facts.keyCursor, &state.keyframeCursor);

  int cursor = 0;
  const POINT quarter = cliprender::PathPosition(&state, 0.25f, &cursor, RECT{0, 0, 200, 100}, POINT{-1, -1});
  EXPECT_NEAR(quarter.x, 50, 1);
  EXPECT_NEAR(quarter.y, 50, 1);

  cursor = 0;
  float sx = 0, sy = 0;
  int angle = 0, opacity = 0;
  cliprender::Keyframe(&state, 0.5f, &cursor, &sx, &sy, &angle, &opacity);
  EXPECT_NEAR(sx, 1.5f, 0.01f);
  EXPECT_NEAR(sy, 1.5f, 0.01f);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(opacity, 75);
  // Without a preset there is no keyframe.
  MotionState none;
  cursor = 0;
  cliprender::Keyframe(&none, 0.5f, &cursor, &sx, &sy, &angle, &opacity);
  EXPECT_EQ(opacity, -1);
}

}  // namespace
