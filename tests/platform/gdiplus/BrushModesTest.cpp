// Rendering settings and the less common brush settings: antialiasing, pixel offsets, gradient
// blends and angles, path-gradient ramps and texture transforms.
#include <gtest/gtest.h>

#include <memory>

#include "Helpers.h"

using namespace Gdiplus;
using gptest::Near;
using gptest::Px;

namespace {
// Gives the tests an opaque white picture, so that pixels a drawing call leaves alone read as
// 0xFFFFFFFF.
std::unique_ptr<Bitmap> White(int w, int h) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(255, 255, 255, 255));
  return b;
}
// True for a partly covered pixel when black is drawn on white. Red alone is enough there because
// the channels are equal; 0 and 255 count as fully covered and untouched, 128 as partial.
bool Grey(ARGB c) {
  int r = (c >> 16) & 0xff;
  return r > 10 && r < 245;
}
}  // namespace

TEST(RenderModes, SmoothingDecidesPartialPixels) {
  struct Case {
    SmoothingMode mode;
    bool partial;
  } cases[] = {{SmoothingModeNone, false},
               {SmoothingModeHighSpeed, false},
               {SmoothingModeAntiAlias, true},
               {SmoothingModeHighQuality, true}};
  for (const Case& c : cases) {
    auto b = White(40, 40);
    Graphics g(b.get());
    g.SetSmoothingMode(c.mode);
    SolidBrush black{Color(255, 0, 0, 0)};
    // A curved edge cuts through many pixels, so an antialiased fill must leave some greys, while
    // the other modes may leave only black and white.
    g.FillEllipse(&black, 2, 2, 36, 36);
    int greys = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) greys += Grey(Px(*b, x, y));
    EXPECT_EQ(greys > 0, c.partial) << c.mode;
  }
  Graphics g(White(2, 2).get());
  EXPECT_EQ(g.SetSmoothingMode(SmoothingModeInvalid), InvalidParameter);
}

TEST(RenderModes, PixelOffsetMovesHalfPixelEdges) {
  // A rectangle from 0.5 to 4.5: pixel centres at whole numbers (the default) take pixels 1..4,
  // centres at half pixels take 0..3.
  for (PixelOffsetMode mode : {PixelOffsetModeDefault, PixelOffsetModeHalf}) {
    auto b = White(8, 2);
    Graphics g(b.get());
    g.SetPixelOffsetMode(mode);
    SolidBrush black{Color(255, 0, 0, 0)};
    g.FillRectangle(&black, RectF(0.5f, 0, 4, 2));
    // Pixel 0 is filled only if its centre is at 0.5, on the left edge, which counts as inside.
    // Pixel 4 has its centre at 4.0, inside, or at 4.5, on the right edge, which counts as
    // outside. Pixel 2 is covered either way.
    bool half = mode == PixelOffsetModeHalf;
    EXPECT_EQ(Px(*b, 0, 0) == 0xFF000000u, half) << mode;
    EXPECT_EQ(Px(*b, 4, 0) == 0xFF000000u, !half) << mode;
    EXPECT_EQ(Px(*b, 2, 0), 0xFF000000u);
  }
}

TEST(RenderModes, LinearGradientBlendAngleAndWrap) {
  {
    // A blend that reaches the end colour half way.
    auto b = White(100, 2);
    Graphics g(b.get());
    LinearGradientBrush brush(Rect(0, 0, 100, 2), Color(255, 0, 0, 0), Color(255, 200, 200, 200),
                              LinearGradientModeHorizontal);
    // Each factor is the share of the end colour at its position. Pixel 75 lies past 0.5, so it
    // has the full 200 (0xC8); pixel 25 is half way up the ramp and has 100 (0x64).
    REAL factors[3] = {0, 1, 1}, positions[3] = {0, 0.5f, 1};
    ASSERT_EQ(brush.SetBlend(factors, positions, 3), Ok);
    EXPECT_EQ(brush.GetBlendCount(), 3);
    g.FillRectangle(&brush, 0, 0, 100, 2);
    EXPECT_TRUE(Near(Px(*b, 75, 0), 0xFFC8C8C8, 3));
    EXPECT_TRUE(Near(Px(*b, 25, 0), 0xFF646464, 6));
  }
  {
    // A diagonal gradient: the top-left and bottom-right corners take the end colours.
    auto b = White(50, 50);
    Graphics g(b.get());
    LinearGradientBrush brush(Rect(0, 0, 50, 50), Color(255, 0, 0, 0), Color(255, 250, 250, 250), 45.0f);
    g.FillRectangle(&brush, 0, 0, 50, 50);
    EXPECT_LT((Px(*b, 1, 1) >> 16) & 0xff, 20u);
    EXPECT_GT((Px(*b, 48, 48) >> 16) & 0xff, 230u);
    // The other two corners lie equally far along the 45 degree direction, so they share one
    // middle colour.
    EXPECT_TRUE(Near(Px(*b, 49, 0), Px(*b, 0, 49), 6));
  }
  {
    // Beyond its rectangle a tiled gradient starts again; a clamped one keeps its end colour.
    for (WrapMode wrap : {WrapModeTile, WrapModeClamp}) {
      auto b = White(40, 2);
      Graphics g(b.get());
      LinearGradientBrush brush(Rect(0, 0, 20, 2), Color(255, 0, 0, 0), Color(255, 200, 200, 200),
                                LinearGradientModeHorizontal);
      brush.SetWrapMode(wrap);
      g.FillRectangle(&brush, 0, 0, 40, 2);
      // Pixel 21 is just past the 20-wide rectangle. Tiled, it is 1/20 into a new ramp, about 10
      // of 200; clamped, it stays near 200.
      int r = (Px(*b, 21, 0) >> 16) & 0xff;
      if (wrap == WrapModeTile)
        EXPECT_LT(r, 40) << "tile";
      else
        EXPECT_GT(r, 180) << "clamp";
    }
  }
}

TEST(RenderModes, PathGradientInterpolationColours) {
  PointF square[4] = {PointF(0, 0), PointF(40, 0), PointF(40, 40), PointF(0, 40)};
  PathGradientBrush brush(square, 4);
  PointF centre;
  // With no centre set, the brush uses the average of its points: (0 + 40 + 40 + 0) / 4 = 20 on
  // each axis.
  brush.GetCenterPoint(&centre);
  EXPECT_NEAR(centre.X, 20, 0.01);
  EXPECT_NEAR(centre.Y, 20, 0.01);
  // Red at the boundary, green a quarter of the way in, blue in the centre.
  Color colours[3] = {Color(255, 255, 0, 0), Color(255, 0, 255, 0), Color(255, 0, 0, 255)};
  // Positions run from 0 on the boundary to 1 at the centre. Pixel (20, 5) is 5 of the 20 pixels
  // in from the top edge, so it falls on 0.25 and is green.
  REAL positions[3] = {0, 0.25f, 1};
  ASSERT_EQ(brush.SetInterpolationColors(colours, positions, 3), Ok);
  auto b = White(40, 40);
  Graphics g(b.get());
  g.FillRectangle(&brush, 0, 0, 40, 40);
  EXPECT_TRUE(Near(Px(*b, 20, 20), 0xFF0000FF, 30));
  EXPECT_TRUE(Near(Px(*b, 20, 5), 0xFF00FF00, 40));
  EXPECT_GT((Px(*b, 20, 0) >> 16) & 0xff, 150u);
  Color five[5];
  // The count is passed by pointer. Five colours for a path of four points are refused.
  INT n = 5;
  EXPECT_EQ(brush.SetSurroundColors(five, &n), InvalidParameter);  // more colours than points
  brush.SetCenterPoint(PointF(10, 10));
  brush.GetCenterPoint(&centre);
  EXPECT_EQ(centre.X, 10);
}

TEST(RenderModes, TextureTransformScalesTheTiles) {
  Bitmap tile(2, 1, PixelFormat32bppARGB);
  tile.SetPixel(0, 0, Color(255, 255, 0, 0));
  tile.SetPixel(1, 0, Color(255, 0, 0, 255));
  TextureBrush brush(&tile, WrapModeTile);
  // Each texture pixel now covers 2x2 pixels, so a tile is 4 wide: columns 0 and 1 are red, 2 and
  // 3 blue, and column 4 starts the next tile with red.
  brush.ScaleTransform(2, 2);
  auto b = White(8, 2);
  Graphics g(b.get());
  // Without nearest-neighbour sampling the enlarged texture could blend red into blue, and the
  // exact comparisons below would fail.
  g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  g.FillRectangle(&brush, 0, 0, 8, 2);
  EXPECT_EQ(Px(*b, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(*b, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(Px(*b, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(Px(*b, 4, 1), 0xFFFF0000u);
  Matrix m;
  brush.GetTransform(&m);
  EXPECT_FALSE(m.IsIdentity());
}

TEST(RenderModes, PenWidthJoinsAndBrushes) {
  auto b = White(30, 30);
  Graphics g(b.get());
  LinearGradientBrush ramp(Rect(0, 0, 30, 30), Color(255, 255, 0, 0), Color(255, 0, 0, 255),
                           LinearGradientModeHorizontal);
  // The pen takes its colours from the ramp. A width of 5 centred on row 15 covers rows 13 to 17,
  // so both ends are tested on the outermost rows and row 10 stays white.
  Pen pen(&ramp, 5);
  EXPECT_EQ(pen.GetPenType(), PenTypeLinearGradient);
  pen.SetLineJoin(LineJoinRound);
  g.DrawLine(&pen, 0, 15, 29, 15);
  EXPECT_GT((Px(*b, 2, 13) >> 16) & 0xff, 200u);  // red end, two pixels off the centre line
  EXPECT_GT(Px(*b, 27, 17) & 0xff, 200u);         // blue end
  EXPECT_EQ(Px(*b, 15, 10), 0xFFFFFFFFu);
  Color c;
  // A pen made from a gradient has no single colour to report.
  EXPECT_EQ(pen.GetColor(&c), WrongState);
  // Each dash and gap must be longer than zero, so the gap of 0 makes the whole pattern invalid.
  REAL dashes[2] = {2, 0};
  EXPECT_EQ(pen.SetDashPattern(dashes, 2), InvalidParameter);
}
