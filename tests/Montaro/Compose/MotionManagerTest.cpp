// Motion presets: keyframe interpolation, path positions, preset lines from our files and from
// damaged ones, and the preview stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Montaro/Compose/MotionManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "TempFolder.h"

using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PointF;

namespace {

CStringArray Lines(const std::vector<std::string>& texts) {
  CStringArray lines;
  for (const std::string& t : texts) lines.Add(t.c_str());
  return lines;
}

// The keyframes 0,1,1,0,100;1,2,2,90,0 and a third that the cursor tests use.
std::vector<MotionKeyframe> TwoKeys() { return {{0, 1, 1, 0, 100}, {1, 2, 2, 90, 0}}; }

}  // namespace

// A pair holds t from its first key's time up to, but not including, its second key's time. At
// 0.25 between the two keys the scale is 1 + 0.25 * 1 = 1.25, the rotation 0.25 * 90 = 22.5, cut
// to 22, and the opacity 100 - 0.25 * 100 = 75. A time outside the pairs gives scale 0, rotation 0
// and opacity -1, which callers can use as the sign for "no keyframe".
TEST(MotionKeyframes, InterpolatesLinearlyBetweenThePairThatHoldsTheTime) {
  struct Case {
    float t;
    float scale;
    int rotation, opacity, cursor;
  } cases[] = {
      {0.5f, 1.5f, 45, 50, 0},    // the halfway point
      {0.0f, 1.0f, 0, 100, 0},    // the first key itself
      {0.25f, 1.25f, 22, 75, 0},  // 22.5 and 75 truncate toward zero
      {1.0f, 0.0f, 0, -1, 2},     // at the last key: no keyframe
      {1.5f, 0.0f, 0, -1, 2},     // after the last key
      {-0.1f, 0.0f, 0, -1, 2},    // before the first key
  };
  std::vector<MotionKeyframe> keys = TwoKeys();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    // The search starts at the cursor and a miss leaves it at the key count, so each case needs a
    // fresh one.
    int cursor = 0;
    MotionKeyframe k = CMotionManager::InterpolateKeyframe(c.t, &cursor, 2, keys.data());
    // The requested time comes back even when no pair holds it.
    EXPECT_FLOAT_EQ(k.time, c.t);
    EXPECT_FLOAT_EQ(k.scaleX, c.scale);
    EXPECT_FLOAT_EQ(k.scaleY, c.scale);
    EXPECT_EQ(k.rotation, c.rotation);
    EXPECT_EQ(k.opacity, c.opacity);
    EXPECT_EQ(cursor, c.cursor);
  }
}

// The limits apply to the interpolated opacity, not to the keys. Halfway from -100 to 400 is 150;
// had the keys been limited to 0 and 255 first, it would be 127. At 0.9 the raw value is 350 and
// becomes 255, at 0.1 it is -50 and becomes 0.
TEST(MotionKeyframes, RotationTruncatesTowardZeroAndOpacityStaysWithin0To255) {
  std::vector<MotionKeyframe> keys = {{0, 1, 1, 0, -100}, {1, 1, 1, -91, 400}};
  int cursor = 0;
  MotionKeyframe k = CMotionManager::InterpolateKeyframe(0.5f, &cursor, 2, keys.data());
  EXPECT_EQ(k.rotation, -45);  // -45.5
  EXPECT_EQ(k.opacity, 150);
  cursor = 0;
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.9f, &cursor, 2, keys.data()).opacity, 255);
  cursor = 0;
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.1f, &cursor, 2, keys.data()).opacity, 0);
}

// The search runs forward from the cursor. Time 0.75 lies halfway between the keys at 0.5 and 1,
// so the scale is 2.5 and the cursor 1. Going back to 0.25 then finds nothing, and the cursor ends
// at 3, the key count. Whoever rewinds a motion must set the cursor to 0, after which 0.25 gives
// 1.5.
TEST(MotionKeyframes, APersistedCursorDoesNotFindEarlierTimesUntilReset) {
  std::vector<MotionKeyframe> keys = {{0, 1, 1, 0, 100}, {0.5f, 2, 2, 0, 100}, {1, 3, 3, 0, 100}};
  int cursor = 0;
  EXPECT_FLOAT_EQ(CMotionManager::InterpolateKeyframe(0.75f, &cursor, 3, keys.data()).scaleX, 2.5f);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).opacity, -1);
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).opacity, -1);  // stays at the count
  cursor = 0;
  EXPECT_FLOAT_EQ(CMotionManager::InterpolateKeyframe(0.25f, &cursor, 3, keys.data()).scaleX, 1.5f);
}

// Interpolation needs two keys, so an empty list and a single key both count as a miss. A null
// cursor pointer is accepted with the same result.
TEST(MotionKeyframes, MissingKeyframesGiveTheNeutralResult) {
  int cursor = 0;
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.5f, &cursor, 0, nullptr).opacity, -1);
  std::vector<MotionKeyframe> one = {{0, 1, 1, 0, 100}};
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.5f, &cursor, 1, one.data()).opacity, -1);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.5f, nullptr, 1, one.data()).opacity, -1);
  cursor = -5;  // a damaged cursor starts from the first key
  std::vector<MotionKeyframe> keys = TwoKeys();
  EXPECT_EQ(CMotionManager::InterpolateKeyframe(0.5f, &cursor, 2, keys.data()).opacity, 50);
}

namespace {

// Builds the segment array that GetPathPosition reads. The segments hold raw pointers into points,
// so both vectors must live together, and a copied Path would still point into the original.
struct Path {
  std::vector<std::vector<PointF>> points;
  std::vector<MotionSegment> segments;
  void Add(uint8_t kind, float start, std::vector<PointF> pts) {
    points.push_back(std::move(pts));
    // The new segment starts without its point array; the loop below sets it, and sets the earlier
    // ones again after the outer vector may have grown.
    segments.push_back(MotionSegment{kind, start, static_cast<int32_t>(points.back().size()), nullptr});
    for (size_t i = 0; i < segments.size(); ++i) segments[i].points = points[i].data();
  }
  // The cursor starts at 0 on each call, so a test can ask for times in any order. cursorOut
  // reports the segment where the search ended, or the segment count after a miss.
  POINT At(float t, RECT rect, POINT def = {0, 0}, int* cursorOut = nullptr) {
    int cursor = 0;
    POINT p =
        CMotionManager::GetPathPosition(t, &cursor, static_cast<int>(segments.size()), segments.data(), &rect, def);
    if (cursorOut) *cursorOut = cursor;
    return p;
  }
};

constexpr RECT kSquare{0, 0, 100, 100};
// Both coordinates take this value when no segment holds the time.
constexpr LONG kNowhere = -10000;

}  // namespace

TEST(MotionPaths, TwoPointSegmentMovesTowardTheSecondPointThenHoldsIt) {
  Path path;
  path.Add(1, 0, {{0, 0}, {1, 1}});
  struct Case {
    float t;
    LONG x, y;
  } cases[] = {
      {0.0f, 0, 0},
      {0.4f, 40, 40},
      {0.49f, 49, 49},
      {0.5f, 100, 100},
      {0.6f, 100, 100},
      {1.0f, kNowhere, kNowhere},   // the only segment lasts 1.0
      {-0.1f, kNowhere, kNowhere},  // before the path starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    POINT p = path.At(c.t, kSquare);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// The rectangle is 100 wide and 200 high. At 0.4 that gives x = 10 + 0.4 * 100 = 50 and y = 20 +
// 0.4 * 200 = 100.
TEST(MotionPaths, PointsAreFractionsOfTheRectangleFromItsCorner) {
  Path path;
  path.Add(1, 0, {{0, 0}, {1, 1}});
  POINT p = path.At(0.4f, RECT{10, 20, 110, 220});
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 100);
}

TEST(MotionPaths, MinusOneKeepsTheDefaultCoordinate) {
  Path path;
  path.Add(1, 0, {{-1, -1}, {-1, -1}});
  POINT p = path.At(0.3f, kSquare, POINT{33, 44});
  EXPECT_EQ(p.x, 33);
  EXPECT_EQ(p.y, 44);

  // The two axes are decided separately: x is 0.2 * 100 = 20, while y keeps the default 44.
  Path half;
  half.Add(1, 0, {{0.2f, -1}, {0.2f, -1}});
  p = half.At(0.3f, kSquare, POINT{33, 44});
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 44);
}

// With more than two points there is no movement in between. Four points share the segment's
// length of 1.0, so each one is held for 0.25: time 0.3 falls to the second point, (25, 50), and
// 0.99 to the fourth.
TEST(MotionPaths, MorePointsStepFromPointToPoint) {
  Path path;
  path.Add(1, 0, {{0, 0}, {0.25f, 0.5f}, {0.5f, 0}, {0.75f, 0.5f}});
  struct Case {
    float t;
    LONG x, y;
  } cases[] = {{0.1f, 0, 0}, {0.25f, 25, 50}, {0.3f, 25, 50}, {0.5f, 50, 0}, {0.99f, 75, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    POINT p = path.At(c.t, kSquare);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// A segment is active from its own start until the start of the next one; the last has no
// successor and ends at 0.6 + 1.0 = 1.6. A segment of kind 2 still takes up its time from 0.3 to
// 0.6, but gives no position.
TEST(MotionPaths, SegmentsFollowEachOtherAndOtherKindsHoldNothing) {
  Path path;
  path.Add(1, 0, {{0, 0}, {0, 0}});
  path.Add(2, 0.3f, {{0.5f, 0.5f}, {0.5f, 0.5f}});
  path.Add(1, 0.6f, {{0.9f, 0.9f}, {0.9f, 0.9f}});
  // Starts at -1, a value that no search returns, so a cursor that was not reported would show.
  int cursor = -1;
  EXPECT_EQ(path.At(0.1f, kSquare, {0, 0}, &cursor).x, 0);
  EXPECT_EQ(cursor, 0);
  POINT p = path.At(0.4f, kSquare, {0, 0}, &cursor);
  EXPECT_EQ(p.x, kNowhere);  // kind 2 is active
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(path.At(0.7f, kSquare, {0, 0}, &cursor).x, 90);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(path.At(1.5f, kSquare, {0, 0}, &cursor).x, 90);  // the last segment lasts 1.0 from 0.6
  EXPECT_EQ(path.At(1.7f, kSquare, {0, 0}, &cursor).x, kNowhere);
  EXPECT_EQ(cursor, 3);
}

// The time is just under 1.0 and so still inside the segment. Although the second point gives x as
// 0.1, which would be 10, the -1 in its y makes both coordinates come from the default here.
TEST(MotionPaths, TheEndOfThePathWithAnOpenSecondPointIsTheDefaultPoint) {
  Path path;
  path.Add(1, 0, {{0.5f, 0.5f}, {0.1f, -1}});
  POINT p = path.At(0.9999999f, kSquare, POINT{7, 8});
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 8);
}

TEST(MotionPaths, ACursorPastASegmentDoesNotFindItAgain) {
  Path path;
  path.Add(1, 0, {{0, 0}, {0, 0}});
  path.Add(1, 0.5f, {{1, 1}, {1, 1}});
  RECT rect = kSquare;
  // Called directly because Path::At would start the cursor at 0. Segment 1 begins at 0.5, after
  // the time 0.2, and the search does not go back to segment 0, so it ends at the count, 2.
  int cursor = 1;
  POINT p = CMotionManager::GetPathPosition(0.2f, &cursor, 2, path.segments.data(), &rect, POINT{0, 0});
  EXPECT_EQ(p.x, kNowhere);
  EXPECT_EQ(cursor, 2);
}

TEST(MotionPaths, BrokenSegmentsAndMissingArgumentsHoldNothing) {
  RECT rect = kSquare;
  int cursor = 0;
  EXPECT_EQ(CMotionManager::GetPathPosition(0.5f, &cursor, 0, nullptr, &rect, POINT{0, 0}).x, kNowhere);
  PointF one[1] = {{0.5f, 0.5f}};
  MotionSegment lonely{1, 0, 1, one};  // a path of one point
  EXPECT_EQ(CMotionManager::GetPathPosition(0.5f, &cursor, 1, &lonely, &rect, POINT{0, 0}).x, kNowhere);
  // Five points are declared without an array. The null pointer has to be noticed before the count
  // is used.
  MotionSegment hollow{1, 0, 5, nullptr};
  cursor = 0;
  EXPECT_EQ(CMotionManager::GetPathPosition(0.5f, &cursor, 1, &hollow, &rect, POINT{0, 0}).x, kNowhere);
  cursor = 0;
  EXPECT_EQ(CMotionManager::GetPathPosition(0.5f, &cursor, 1, &lonely, nullptr, POINT{0, 0}).x, kNowhere);
  // Huge coordinates saturate instead of overflowing.
  PointF far[2] = {{3e38f, -3e38f}, {3e38f, -3e38f}};
  MotionSegment wild{1, 0, 2, far};
  cursor = 0;
  // 3e38 is close to the largest float, and times the width of 100 it is far outside the range of
  // LONG. Converting such a value directly is undefined in C++, so the result must be limited
  // first.
  POINT p = CMotionManager::GetPathPosition(0.25f, &cursor, 1, &wild, &rect, POINT{0, 0});
  EXPECT_EQ(p.x, INT_MAX);
  EXPECT_EQ(p.y, INT_MIN);
}

// A line has up to four fields split by tabs: display name, file name, path and keyframes. In the
// path, spaces separate the segments, and each is written "kind,start,pointCount;x,y;x,y". The
// keyframes are separated by ";" and written "time,scaleX,scaleY,rotation,opacity".
TEST(MotionPresets, LinesBecomePresetsWithTheFirstAsTheEmptyOne) {
  CMotionManager m;
  CStringArray lines = Lines({"// clip motions", "", "  None\tnone\tignored\tignored  ",
                              "Slide\tslide\t1,0,2;0,0;1,1\t0,1,1,0,100;1,2,2,90,0", "Two fields\ttwo",
                              "Path only\tpath\t1,0,2;0.25,0.5;-1,-1 2,0.5,0 ", "Keys only\tkeys\t\t0,1,1,0,100;"});
  // No pictures can be found under this folder, which is not an error: each preset still gets its
  // null entry in pictures, so the four arrays keep the same length.
  m.LoadPresets(&lines, "/nowhere");
  ASSERT_EQ(m.presets.GetSize(), 4);
  ASSERT_EQ(m.names.GetSize(), 4);
  ASSERT_EQ(m.fileNames.GetSize(), 4);
  ASSERT_EQ(m.pictures.GetSize(), 4);
  // Of the seven lines passed in, two are removed. "Two fields" stays in the caller's array but
  // gives no preset, hence five lines and four presets.
  EXPECT_EQ(lines.GetSize(), 5);  // the comment and the empty line are gone from the caller's lines
  // Trimming works on a copy: the caller's line keeps its spaces although the display name is
  // "None".
  EXPECT_EQ(CString(lines[0]), CString("  None\tnone\tignored\tignored  "));

  // The first line gives only its names. Its third and fourth fields are no valid notation, yet
  // the line is accepted because they are not read.
  const MotionPreset& none = m.presets[0];
  EXPECT_STREQ(none.displayName, "None");
  EXPECT_STREQ(none.fileName, "none");
  EXPECT_EQ(none.segmentCount, 0);
  EXPECT_EQ(none.keyframeCount, 0);
  EXPECT_EQ(none.segments, nullptr);
  EXPECT_EQ(none.keyframes, nullptr);

  const MotionPreset& slide = m.presets[1];
  EXPECT_EQ(m.names[1], CString("Slide"));
  ASSERT_EQ(slide.segmentCount, 1);
  EXPECT_EQ(slide.segments[0].kind, 1);
  EXPECT_FLOAT_EQ(slide.segments[0].start, 0);
  ASSERT_EQ(slide.segments[0].pointCount, 2);
  EXPECT_FLOAT_EQ(slide.segments[0].points[1].X, 1);
  ASSERT_EQ(slide.keyframeCount, 2);
  EXPECT_EQ(slide.keyframes[1].rotation, 90);
  EXPECT_EQ(slide.keyframes[0].opacity, 100);

  const MotionPreset& path = m.presets[2];
  EXPECT_EQ(path.keyframeCount, 0);  // exactly three fields: no keyframes
  // The space after the last segment adds no third one, and a segment may declare zero points.
  ASSERT_EQ(path.segmentCount, 2);
  EXPECT_FLOAT_EQ(path.segments[0].points[0].Y, 0.5f);
  EXPECT_FLOAT_EQ(path.segments[0].points[1].X, -1);
  EXPECT_EQ(path.segments[1].kind, 2);
  EXPECT_FLOAT_EQ(path.segments[1].start, 0.5f);
  EXPECT_EQ(path.segments[1].pointCount, 0);

  const MotionPreset& keys = m.presets[3];
  EXPECT_EQ(keys.segmentCount, 0);
  ASSERT_EQ(keys.keyframeCount, 2);  // the empty piece after the last ";" is a keyframe of zeros
  EXPECT_FLOAT_EQ(keys.keyframes[1].scaleX, 0);
  EXPECT_EQ(keys.keyframes[1].opacity, 0);

  for (INT_PTR i = 0; i < m.pictures.GetSize(); ++i) EXPECT_EQ(m.pictures[i], nullptr);
}

// The role of the empty preset belongs to the first line, not to the first line that is accepted.
// "Short" has two fields and is dropped, and "Slide" does not take its place but keeps its
// segment.
TEST(MotionPresets, WithoutAFirstLineOfThreeFieldsThereIsNoEmptyPreset) {
  CMotionManager m;
  CStringArray lines = Lines({"Short\tshort", "Slide\tslide\t1,0,2;0,0;1,1"});
  m.LoadPresets(&lines, "/nowhere");
  ASSERT_EQ(m.presets.GetSize(), 1);
  EXPECT_EQ(m.names[0], CString("Slide"));
  EXPECT_EQ(m.presets[0].segmentCount, 1);  // read as an ordinary preset
}

// Two spaces in a row enclose an empty piece. It becomes a segment of zeros instead of being
// skipped, so the segment after it has index 2, not 1.
TEST(MotionPresets, SpacesSeparateSegmentsAndAnEmptyOneStaysZero) {
  CMotionManager m;
  CStringArray lines = Lines({"None\tnone\t0", "Gap\tgap\t1,0,2;0,0;1,0  1,0.5,3;0,0;0.5,0.5;1,1"});
  m.LoadPresets(&lines, "/nowhere");
  ASSERT_EQ(m.presets.GetSize(), 2);
  const MotionPreset& gap = m.presets[1];
  ASSERT_EQ(gap.segmentCount, 3);
  EXPECT_EQ(gap.segments[1].kind, 0);
  EXPECT_EQ(gap.segments[1].pointCount, 0);
  EXPECT_EQ(gap.segments[1].points, nullptr);
  EXPECT_EQ(gap.segments[2].pointCount, 3);
  EXPECT_FLOAT_EQ(gap.segments[2].points[2].Y, 1);
}

// One error in the path rejects the whole line, including segments before the error that were read
// correctly.
TEST(MotionPresets, LinesThatBreakThePathNotationAddNothing) {
  const char* paths[] = {
      "1,0,2;0,0",                // fewer points than declared
      "1,0,2;0,0;1,1;2,2",        // more points than declared
      "1,0,1;0.5,0.5",            // a path of one point
      "1,0",                      // a header without its point count
      "1,0,-3",                   // a negative count
      "1,0,2147483647;0,0;1,1",   // a count far beyond the points given
      "1,0,99999999999999;0,0",   // a count beyond the int range
      "1,0,2;0,0;1,1 ;;; 1,0,3",  // a later segment breaks the notation
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    CMotionManager m;
    // The bad line carries valid keyframes, which do not save it, and the good line after it shows
    // that loading goes on. "Good" at index 1 in the name arrays shows that the rejected line left
    // no entry behind.
    CStringArray lines = Lines(
        {"None\tnone\t0", std::string("Bad\tbad\t") + path + "\t0,1,1,0,100;1,1,1,0,100", "Good\tgood\t1,0,2;0,0;1,1"});
    m.LoadPresets(&lines, "/nowhere");
    ASSERT_EQ(m.presets.GetSize(), 2);
    EXPECT_EQ(m.names[1], CString("Good"));
    EXPECT_EQ(m.fileNames[1], CString("good"));
    EXPECT_EQ(m.pictures.GetSize(), 2);
  }
}

// A number is read as far as it is valid and the rest is ignored: "+.5e1junk" is 5. A field that
// is empty or absent is 0, so ",2,," gives time 0 and scaleX 2. Values too large for their type
// stop at its limit, as the rotation and opacity of the last keyframe do.
TEST(MotionPresets, OddNumbersReadAsPlainDecimalsAndMissingOnesAsZero) {
  CMotionManager m;
  CStringArray lines =
      Lines({"None\tnone\t0", "Odd\todd\t257,1e999,2;nan,inf;0x10,+.5e1junk\t0.5;,2,,;1,1,1,99999999999,-99999999999"});
  m.LoadPresets(&lines, "/nowhere");
  ASSERT_EQ(m.presets.GetSize(), 2);
  const MotionPreset& odd = m.presets[1];
  ASSERT_EQ(odd.segmentCount, 1);
  EXPECT_EQ(odd.segments[0].kind, 1);  // 257 keeps its low 8 bits
  EXPECT_TRUE(std::isfinite(odd.segments[0].start));
  EXPECT_GT(odd.segments[0].start, 1e38f);
  EXPECT_FLOAT_EQ(odd.segments[0].points[0].X, 0);  // "nan" and "inf" are no numbers
  EXPECT_FLOAT_EQ(odd.segments[0].points[0].Y, 0);
  EXPECT_FLOAT_EQ(odd.segments[0].points[1].X, 0);  // hexadecimal reads as the 0 before the x
  EXPECT_FLOAT_EQ(odd.segments[0].points[1].Y, 5);
  ASSERT_EQ(odd.keyframeCount, 3);
  EXPECT_FLOAT_EQ(odd.keyframes[0].time, 0.5f);
  EXPECT_FLOAT_EQ(odd.keyframes[0].scaleX, 0);
  EXPECT_FLOAT_EQ(odd.keyframes[1].scaleX, 2);
  EXPECT_EQ(odd.keyframes[2].rotation, INT_MAX);
  EXPECT_EQ(odd.keyframes[2].opacity, INT_MIN);
  // Searching such a preset stays finite.
  int cursor = 0;
  // The key times are 0.5, 0 and 1, so they are not in order. The pair from 0 to 1 holds 0.75; its
  // raw opacity is 0.75 * INT_MIN, and the limit brings it back to 0. A result of -1 would mean
  // that no pair was found.
  MotionKeyframe k = CMotionManager::InterpolateKeyframe(0.75f, &cursor, odd.keyframeCount, odd.keyframes);
  EXPECT_GE(k.opacity, 0);
  EXPECT_LE(k.opacity, 255);
}

// The preset's own fields are limited to 50 bytes for the display name and 36 for the file name.
// The two bytes of é would be the 36th and 37th, so the cut moves back to 35 rather than leave
// half a character.
TEST(MotionPresets, LongNamesAreCutToTheirFieldsWithoutSplittingACharacter) {
  CMotionManager m;
  std::string longName(60, 'n');
  std::string longFile = std::string(35, 'f') + "\xC3\xA9" + "tail";  // é across the 36-byte limit
  CStringArray lines = Lines({"None\tnone\t0", longName + "\t" + longFile + "\t1,0,2;0,0;1,1"});
  m.LoadPresets(&lines, "/nowhere");
  ASSERT_EQ(m.presets.GetSize(), 2);
  EXPECT_EQ(std::string(m.presets[1].displayName), std::string(50, 'n'));
  EXPECT_EQ(std::string(m.presets[1].fileName), std::string(35, 'f'));
  EXPECT_EQ(m.fileNames[1], CString(longFile.c_str()));  // the list keeps the whole name
}

// The picture of a preset is found as its file name plus ".dat" in the folder "Motion" next to the
// list. A missing or unreadable picture gives a null and does not reject the preset.
TEST(MotionPresets, PicturesComeFromTheMotionFolderBesideTheFile) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "Motion");
  Gdiplus::Bitmap picture(4, 3, PixelFormat32bppARGB);
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&picture, "image/png", (dir / "Motion/slide.dat").c_str()), 1);
  dir.Write("Motion/broken.dat", "no picture here");
  dir.Write("motion.dat",
            "// presets\r\nNone\tnone\t0\r\nSlide\tslide\t1,0,2;0,0;1,1\r\nBroken\tbroken\t1,0,2;0,0;1,1\r\n"
            "Missing\tmissing\t1,0,2;0,0;1,1\r\n");
  CMotionManager m;
  m.LoadPresetsFromFile((dir / "motion.dat").c_str());
  ASSERT_EQ(m.pictures.GetSize(), 4);
  EXPECT_EQ(m.pictures[0], nullptr);
  ASSERT_NE(m.pictures[1], nullptr);
  EXPECT_EQ(static_cast<Gdiplus::Image*>(m.pictures[1])->GetWidth(), 4u);
  EXPECT_EQ(m.pictures[2], nullptr);
  EXPECT_EQ(m.pictures[3], nullptr);
}

TEST(MotionPresets, MissingAndDamagedFilesLoadSafely) {
  TempFolder dir;
  CMotionManager missing;
  missing.LoadPresetsFromFile((dir / "absent.dat").c_str());
  EXPECT_EQ(missing.presets.GetSize(), 0);

  // The generator's sequence is fixed by the C++ standard for a given seed, so the same noise
  // comes back on each run and a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    const char alphabet[] = "0123456789,.;\t -e\r\nM//x\xff";
    // The size minus one leaves out the terminating zero of the string literal.
    bytes += alphabet[random() % (sizeof alphabet - 1)];
  }
  dir.Write("noise.dat", bytes);
  CMotionManager noise;
  noise.LoadPresetsFromFile((dir / "noise.dat").c_str());
  EXPECT_EQ(noise.presets.GetSize(), noise.names.GetSize());
  EXPECT_EQ(noise.presets.GetSize(), noise.pictures.GetSize());
  RECT frame{0, 0, 640, 480};
  for (INT_PTR i = 0; i < noise.presets.GetSize(); ++i) {
    const MotionPreset& p = noise.presets[i];
    // The times run from before the start of a path to beyond 1.0. The results are ignored: the
    // calls only have to return for whatever the noise was read as.
    for (float t = -0.5f; t < 1.5f; t += 0.1f) {
      int cursor = 0;
      CMotionManager::GetPathPosition(t, &cursor, p.segmentCount, p.segments, &frame, POINT{320, 240});
      cursor = 0;
      CMotionManager::InterpolateKeyframe(t, &cursor, p.keyframeCount, p.keyframes);
    }
  }
}

namespace {

// Loads a shipped motion list the way the start-up loader does.
void LoadShipped(CMotionManager* m, const std::string& list) {
  CStringArray lines;
  // On failure this returns from the helper alone. The caller then finds no presets, and its own
  // size check fails.
  ASSERT_EQ(CEncryptAppDataManager::ReadLines(list.c_str(), "\r\n", &lines), 1) << list;
  m->LoadPresets(&lines, (std::filesystem::path(list).parent_path() / "Motion").c_str());
}

// Counts the expected presets without using the loader, so the two can be compared. A line with
// "//" anywhere in it counts as a comment.
int CountPresetLines(const std::string& list) {
  std::string text = TempFolder::Read(list);
  int count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.find("//") == std::string::npos) ++count;
    // The last line may lack its line end. It has been counted by now, and going on would compute
    // a start from npos.
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return count;
}

}  // namespace

TEST(MotionPresets, ShippedListsLoadWholeWithTheirPictures) {
  for (const char* name : {"/Effect/motion.dat", "/Caption/capmotion.dat"}) {
    SCOPED_TRACE(name);
    const std::string list = std::string(MONTARO_PROGRAM_DATAS) + name;
    CMotionManager m;
    LoadShipped(&m, list);
    ASSERT_EQ(m.presets.GetSize(), CountPresetLines(list));  // no line was rejected
    ASSERT_GT(m.presets.GetSize(), 5);
    EXPECT_EQ(m.presets[0].segmentCount + m.presets[0].keyframeCount, 0);
    RECT frame{0, 0, 640, 360};
    for (INT_PTR i = 0; i < m.presets.GetSize(); ++i) {
      SCOPED_TRACE(m.names[i].GetString());
      EXPECT_NE(m.pictures[i], nullptr);
      const MotionPreset& p = m.presets[i];
      // The times must rise strictly, because a pair with equal times holds no moment.
      for (int j = 0; j + 1 < p.keyframeCount; ++j) EXPECT_LT(p.keyframes[j].time, p.keyframes[j + 1].time);
      if (i == 0) continue;
      EXPECT_GT(p.segmentCount + p.keyframeCount, 0);
      // Over the motion's time every moment has its place and, with keyframes, its keyframe.
      for (int step = 0; step < 100; ++step) {
        // Runs from 0 to 0.99. Time 1.0 is left out, since at the time of the last key no pair
        // holds it any more.
        const float t = step / 100.0f;
        int cursor = 0;
        if (p.segmentCount > 0) {
          POINT q = CMotionManager::GetPathPosition(t, &cursor, p.segmentCount, p.segments, &frame, POINT{320, 180});
          // x alone is enough, because both coordinates become -10000 together.
          EXPECT_NE(q.x, -10000) << t;
        }
        cursor = 0;
        if (p.keyframeCount > 0) {
          EXPECT_GE(CMotionManager::InterpolateKeyframe(t, &cursor, p.keyframeCount, p.keyframes).opacity, 0) << t;
        }
      }
    }
  }
}

// Each step draws at the current point and then advances. Segment 0 has two points, so pointIndex
// goes 0, 1 and back to 0, and on that wrap segmentCursor moves to 1. Two more steps bring it to
// 2, the segment count, where stepping ends. The keyframe cursor moves one per step but stops at
// the last index, 2, not at the count.
TEST(MotionPreview, StepsThroughThePointsAndSegments) {
  std::vector<PointF> points = {{0, 0}, {0.5f, 0.5f}};
  std::vector<MotionSegment> segments = {{1, 0, 2, points.data()}, {1, 0.5f, 2, points.data()}};
  std::vector<MotionKeyframe> keys = {{0, 1, 1, 0, 100}, {0.5f, 1, 1, 0, 100}, {1, 1, 1, 0, 100}};
  MotionPreset preset;
  preset.segmentCount = 2;
  preset.segments = segments.data();
  preset.keyframeCount = 3;
  preset.keyframes = keys.data();
  MotionState state;
  state.preset = &preset;
  state.progress = 0.7f;

  Gdiplus::Bitmap frame(8, 8, PixelFormat32bppARGB);
  {
    // The block ends this Graphics before StepPreview draws on the same bitmap.
    Gdiplus::Graphics g(&frame);
    g.Clear(Gdiplus::Color(255, 255, 0, 0));
  }
  Gdiplus::Bitmap* picture = &frame;
  RECT rect{0, 0, 4, 4};
  CMotionManager::StepPreview(nullptr, rect, &picture, &state);
  EXPECT_EQ(state.pointIndex, 1);
  EXPECT_EQ(state.segmentCursor, 0);
  EXPECT_EQ(state.keyframeCursor, 1);
  Gdiplus::Color c;
  frame.GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);  // the copy drawn back at the first point
  // The second point is (0.5, 0.5) of a 4 x 4 rectangle, so the copy moves to (2, 2).
  CMotionManager::StepPreview(nullptr, rect, &picture, &state);
  EXPECT_EQ(state.pointIndex, 0);
  EXPECT_EQ(state.segmentCursor, 1);
  EXPECT_EQ(state.keyframeCursor, 2);
  frame.GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFF000000u);  // moved to (2, 2): black where the copy no longer lies
  frame.GetPixel(3, 3, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  CMotionManager::StepPreview(nullptr, rect, &picture, &state);
  CMotionManager::StepPreview(nullptr, rect, &picture, &state);
  EXPECT_EQ(state.segmentCursor, 2);
  EXPECT_EQ(state.keyframeCursor, 2);                            // stays at the last keyframe
  CMotionManager::StepPreview(nullptr, rect, &picture, &state);  // past the last segment: nothing
  EXPECT_EQ(state.segmentCursor, 2);
  // A missing picture or state must simply return.
  CMotionManager::StepPreview(nullptr, rect, nullptr, &state);
  CMotionManager::StepPreview(nullptr, rect, &picture, nullptr);
}
