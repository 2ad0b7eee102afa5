/*
 * Checks the chain that turns dialog units into pixels: point size to pixel height, height and
 * face to base units, base units to coordinates. FixedMetrics switches to a rule that needs no
 * font, giving the same numbers on any machine; the last test measures real faces and depends on
 * the installed fonts.
 */
#include <gtest/gtest.h>

#include "platform/res/DialogUnits.h"

namespace {

res::DialogFont Font(const char* face, int points, int weight = 0) {
  res::DialogFont f;
  f.face = face;
  f.pointSize = points;
  f.weight = weight;
  return f;
}

// Restores Pango measuring after a test that switched it off.
struct FixedMetrics {
  // The switch is global, so it is tied to a scope and goes back even when an ASSERT leaves the
  // test early.
  FixedMetrics() { res::UseFixedFontMetrics(true); }
  ~FixedMetrics() { res::UseFixedFontMetrics(false); }
};

TEST(DialogUnits, PointSizesBecomePixelHeightsAt96Dpi) {
  struct Case {
    int points, pixels;
  } cases[] = {{8, 11}, {9, 12}, {10, 13}, {11, 15}, {12, 16}, {72, 96}};
  // The height is points * 96 / 72, rounded: 8 points give 10.67 and so 11, 10 points give 13.33
  // and so 13.
  for (const auto& c : cases) EXPECT_EQ(res::FontPixelHeight(c.points), c.pixels) << c.points;
}

TEST(DialogUnits, FixedRule) {
  struct Case {
    // Height 0 gives the same 1 by 2 as height 1, so neither base unit drops to zero.
    int pixels, cx, cy;
  } cases[] = {{1, 1, 2}, {11, 7, 14}, {13, 8, 17}, {15, 9, 19}, {16, 10, 21}, {0, 1, 2}};
  for (const auto& c : cases) {
    res::BaseUnits u = res::FixedBaseUnits(c.pixels);
    EXPECT_EQ(u.cx, c.cx) << c.pixels;
    EXPECT_EQ(u.cy, c.cy) << c.pixels;
  }
  FixedMetrics fixed;
  // Joins both steps: 10 points are 13 pixels, and the table gives 8 by 17 for 13.
  res::BaseUnits system10 = res::FontBaseUnits(Font("System", 10));
  EXPECT_EQ(system10.cx, 8);
  EXPECT_EQ(system10.cy, 17);
}

TEST(DialogUnits, ConversionRoundsAsMulDiv) {
  // x is dlu * 7 / 4 and y is dlu * 15 / 8, with halves rounded away from zero: 2 units across are
  // 3.5 and give 4, and -3 units down are -5.625 and give -6.
  res::BaseUnits u{7, 15};
  struct Case {
    int dlu, x, y;
  } cases[] = {{0, 0, 0}, {4, 7, 8},    {8, 14, 15},  {1, 2, 2},       {2, 4, 4},
               {3, 5, 6}, {50, 88, 94}, {-3, -5, -6}, {548, 959, 1028}};
  for (const auto& c : cases) {
    EXPECT_EQ(res::DluToPixelsX(u, c.dlu), c.x) << c.dlu;
    EXPECT_EQ(res::DluToPixelsY(u, c.dlu), c.y) << c.dlu;
  }
  RECT r{126, 216, 126 + 50, 216 + 14};
  res::MapDialogRect(u, &r);
  // Each edge is converted on its own: 126 gives 220.5 and so 221, 176 gives 308. The width is
  // then 87, although 50 units alone convert to 88.
  EXPECT_EQ(r.left, 221);
  EXPECT_EQ(r.top, 405);
  EXPECT_EQ(r.right, 308);
  EXPECT_EQ(r.bottom, 431);
  res::MapDialogRect(u, nullptr);
}

TEST(DialogUnits, TemplateWithoutFontUsesTheSystemFont) {
  res::DialogTemplate d;
  res::BaseUnits u = res::DialogBaseUnits(d);
  EXPECT_EQ(u.cx, 8);
  EXPECT_EQ(u.cy, 16);
  d.hasFont = true;
  d.font = Font("System", 10);
  FixedMetrics fixed;
  EXPECT_EQ(res::DialogBaseUnits(d).cy, 17);
}

// Measured on the installed DejaVu Sans, which the Windows dialog faces resolve to.
TEST(DialogUnits, MeasuredOnTheResolvedFace) {
  res::BaseUnits dejavu = res::FontBaseUnits(Font("DejaVu Sans", 10));
  EXPECT_EQ(dejavu.cx, 8);
  EXPECT_EQ(dejavu.cy, 17);
  for (const char* face : {"System", "MS Sans Serif", "MS Shell Dlg"}) {
    res::BaseUnits u = res::FontBaseUnits(Font(face, 10));
    EXPECT_EQ(u.cx, dejavu.cx) << face;
    EXPECT_EQ(u.cy, dejavu.cy) << face;
  }
  res::BaseUnits big = res::FontBaseUnits(Font("MS Sans Serif", 11));
  // 11 points are 15 pixels against 13, so the height must grow; the rounded average width may
  // stay the same.
  EXPECT_GT(big.cy, dejavu.cy);
  EXPECT_GE(big.cx, dejavu.cx);
  res::BaseUnits bold = res::FontBaseUnits(Font("System", 10, 700));
  EXPECT_GE(bold.cx, dejavu.cx);
  // The main window's template: 548 x 281 units of "MS Sans Serif" 11.
  RECT r{0, 0, 548, 281};
  res::MapDialogRect(big, &r);
  EXPECT_EQ(r.right, res::DluToPixelsX(big, 548));
  EXPECT_EQ(r.bottom, res::DluToPixelsY(big, 281));
}

}  // namespace
