/*
 * Draws with brushes, pens, images, transforms and clips onto small in-memory bitmaps and checks
 * the pixels and statuses that come back. A test makes its bitmap, usually with Canvas, puts a
 * Graphics on it, draws, then reads single pixels with Px, compares them exactly or through Near
 * where rounding may shift a channel, or totals a colour with Count. Transform, clip and modes
 * stay on a Graphics until they are changed or reset, so the order of calls within a test matters.
 * Tests share no bitmaps, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Helpers.h"

using namespace Gdiplus;
using gptest::Near;
using gptest::Px;

namespace {
// Alpha is the top byte. A default canvas starts as kClear, so a pixel still equal to kClear was
// not drawn on.
constexpr ARGB kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kClear = 0x00000000;

// The caller owns the bitmap and must keep it alive longer than any Graphics made on it; declaring
// the bitmap first gives that order of destruction.
std::unique_ptr<Bitmap> Canvas(int w, int h, PixelFormat f = PixelFormat32bppARGB, ARGB fill = kClear) {
  auto b = std::make_unique<Bitmap>(w, h, f);
  Graphics g(b.get());
  // Clear stores the colour without blending, so a fill with alpha 0 really leaves alpha 0.
  g.Clear(Color(fill));
  return b;
}

// Counts the pixels of a colour.
int Count(Bitmap& b, ARGB c) {
  // The comparison is exact and includes alpha, so blended or smoothed edge pixels are not
  // counted.
  int n = 0;
  for (UINT y = 0; y < b.GetHeight(); ++y)
    for (UINT x = 0; x < b.GetWidth(); ++x) n += Px(b, int(x), int(y)) == c;
  return n;
}
}  // namespace

TEST(Draw, FillRectangleCoversExactlyItsPixels) {
  // White is the background here because two of these formats store no alpha and could not hold
  // kClear.
  for (PixelFormat f : {PixelFormat32bppARGB, PixelFormat32bppRGB, PixelFormat24bppRGB, PixelFormat32bppPARGB}) {
    SCOPED_TRACE(f);
    auto b = Canvas(10, 10, f, kWhite);
    Graphics g(b.get());
    SolidBrush red{Color(kRed)};
    ASSERT_EQ(g.FillRectangle(&red, 2, 3, 4, 5), Ok);
    EXPECT_EQ(Px(*b, 2, 3), kRed);
    // Right and bottom edges are exclusive: x runs from 2 to 2 + 4 - 1 = 5 and y from 3 to 3 + 5 -
    // 1 = 7.
    EXPECT_EQ(Px(*b, 5, 7), kRed);
    EXPECT_EQ(Px(*b, 6, 7), kWhite);
    EXPECT_EQ(Px(*b, 5, 8), kWhite);
    EXPECT_EQ(Px(*b, 1, 3), kWhite);
    // 4 x 5 = 20; the total also catches stray pixels that the single probes would miss.
    EXPECT_EQ(Count(*b, kRed), 20);
  }
}

TEST(Draw, TranslucentFillsKeepStraightAlpha) {
  auto b = Canvas(4, 4);
  Graphics g(b.get());
  SolidBrush half(Color(128, 255, 0, 0));
  g.FillRectangle(&half, 0, 0, 4, 4);
  EXPECT_TRUE(Near(Px(*b, 1, 1), Color::MakeARGB(128, 255, 0, 0), 1));
  g.FillRectangle(&half, 0, 0, 2, 4);  // twice over: alpha 192, still pure red
  // Alpha adds up as 128 + 128 * 127 / 255, about 192. Red stays 255 because colour is reported
  // unmultiplied by alpha.
  EXPECT_TRUE(Near(Px(*b, 0, 0), Color::MakeARGB(192, 255, 0, 0), 1));
  // Over opaque white, the same brush mixes.
  auto w = Canvas(4, 4, PixelFormat32bppARGB, kWhite);
  Graphics gw(w.get());
  gw.FillRectangle(&half, 0, 0, 4, 4);
  // White keeps 127/255 of its green and blue, which gives 127; red is 255 in both colours and
  // does not change.
  EXPECT_TRUE(Near(Px(*w, 2, 2), Color::MakeARGB(255, 255, 127, 127), 1));
}

TEST(Draw, SourceCopyReplacesPixels) {
  auto b = Canvas(4, 4, PixelFormat32bppARGB, kWhite);
  Graphics g(b.get());
  // The brush's alpha is now stored as it is. Blending over opaque white would have left alpha 255
  // instead of 64.
  g.SetCompositingMode(CompositingModeSourceCopy);
  SolidBrush clearish(Color(64, 0, 0, 255));
  g.FillRectangle(&clearish, 0, 0, 2, 2);
  EXPECT_TRUE(Near(Px(*b, 1, 1), Color::MakeARGB(64, 0, 0, 255), 2));
  EXPECT_EQ(Px(*b, 3, 3), kWhite);
}

TEST(Draw, LinearGradientEndsAndMiddle) {
  auto b = Canvas(10, 100, PixelFormat32bppARGB, kWhite);
  Graphics g(b.get());
  LinearGradientBrush v(Rect(0, 0, 10, 100), Color(255, 0, 0, 0), Color(255, 200, 100, 0), LinearGradientModeVertical);
  g.FillRectangle(&v, 0, 0, 10, 100);
  EXPECT_TRUE(Near(Px(*b, 5, 0), 0xFF000000, 3));
  // The last row lies about 99% along the gradient, so red is near 198, inside the tolerance
  // around 200.
  EXPECT_TRUE(Near(Px(*b, 5, 99), Color::MakeARGB(255, 200, 100, 0), 3));
  EXPECT_TRUE(Near(Px(*b, 5, 50), Color::MakeARGB(255, 100, 50, 0), 3));

  auto h = Canvas(100, 4, PixelFormat32bppARGB, kWhite);
  Graphics gh(h.get());
  LinearGradientBrush across(PointF(0, 0), PointF(100, 0), Color(255, 0, 0, 255), Color(255, 255, 0, 0));
  Color preset[3] = {Color(255, 0, 0, 0), Color(255, 0, 255, 0), Color(255, 0, 0, 0)};
  REAL pos[3] = {0, 0.5f, 1};
  // The preset colours take the place of the blue and red given to the constructor, which is why
  // the left end is expected black below.
  ASSERT_EQ(across.SetInterpolationColors(preset, pos, 3), Ok);
  gh.FillRectangle(&across, 0, 0, 100, 4);
  // A channel moves by 255 / 50, about 5 levels per pixel, so a tolerance of 8 allows for a shift
  // of one pixel.
  EXPECT_TRUE(Near(Px(*h, 50, 1), 0xFF00FF00, 8));
  EXPECT_TRUE(Near(Px(*h, 0, 1), 0xFF000000, 8));
  // Positions have to start at 0 and end at 1; this list starts at 0.2.
  REAL badPos[2] = {0.2f, 1};
  EXPECT_EQ(across.SetInterpolationColors(preset, badPos, 2), InvalidParameter);
}

TEST(Draw, PathGradientFromCentreToBoundary) {
  auto b = Canvas(41, 41, PixelFormat32bppARGB, kWhite);
  Graphics g(b.get());
  GraphicsPath path;
  path.AddEllipse(0, 0, 40, 40);
  PathGradientBrush brush(&path);
  brush.SetCenterColor(Color(255, 255, 0, 0));
  Color surround(255, 0, 0, 255);
  // The count is passed by pointer because the call also reports through it. One colour serves the
  // whole boundary.
  INT n = 1;
  ASSERT_EQ(brush.SetSurroundColors(&surround, &n), Ok);
  g.FillPath(&brush, &path);
  // The radius is 20, so one pixel off the centre already costs about 13 levels.
  EXPECT_TRUE(Near(Px(*b, 20, 20), kRed, 20));
  // One row inside the top of the ellipse, about 95% of the way out, blue is near 240.
  ARGB edge = Px(*b, 20, 1);
  EXPECT_GT(edge & 0xff, 200u);     // mostly blue near the boundary
  EXPECT_EQ(Px(*b, 1, 1), kWhite);  // nothing outside the path
  ARGB mid = Px(*b, 20, 10);
  EXPECT_GT((mid >> 16) & 0xff, 60u);  // a mix half way
  EXPECT_GT(mid & 0xff, 60u);
}

TEST(Draw, TextureBrushTiles) {
  Bitmap tile(2, 2, PixelFormat32bppARGB);
  tile.SetPixel(0, 0, Color(kRed));
  tile.SetPixel(1, 0, Color(kBlue));
  tile.SetPixel(0, 1, Color(kBlue));
  tile.SetPixel(1, 1, Color(kRed));
  TextureBrush brush(&tile, WrapModeTile);
  auto b = Canvas(8, 8);
  Graphics g(b.get());
  // Nearest neighbour takes one tile pixel per target pixel, so the colours stay unmixed and can
  // be compared exactly.
  g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  g.FillRectangle(&brush, 0, 0, 8, 8);
  // In the repeated 2 x 2 checkerboard a pixel is red where x + y is even: 4 + 4 and 7 + 7 are, 5
  // + 4 is not.
  EXPECT_EQ(Px(*b, 4, 4), kRed);
  EXPECT_EQ(Px(*b, 5, 4), kBlue);
  EXPECT_EQ(Px(*b, 7, 7), kRed);
  // A constructor cannot return a status, so the failure is kept in the object and read with
  // GetLastStatus.
  TextureBrush empty(nullptr);
  EXPECT_EQ(empty.GetLastStatus(), InvalidParameter);
}

TEST(Draw, WorldTransforms) {
  auto b = Canvas(20, 20);
  Graphics g(b.get());
  SolidBrush red{Color(kRed)};
  g.TranslateTransform(10, 5);
  g.FillRectangle(&red, 0, 0, 2, 2);
  EXPECT_EQ(Px(*b, 10, 5), kRed);
  EXPECT_EQ(Px(*b, 0, 0), kClear);
  // Transform calls multiply into the current matrix, so the first translation must be dropped
  // before the turn is built.
  g.ResetTransform();
  // A quarter turn about (10, 10) sends the bar (10..18, 9..10) down to (9..10, 10..18).
  g.TranslateTransform(-10, -10);
  // Append makes the steps act in the order written: centre to the origin, turn, move back. The
  // default order would put each new step before the earlier ones.
  g.RotateTransform(90, MatrixOrderAppend);
  g.TranslateTransform(10, 10, MatrixOrderAppend);
  SolidBrush blue{Color(kBlue)};
  g.FillRectangle(&blue, 10, 9, 8, 1);
  // The whole transform takes (x, y) to (20 - y, x), so the bar's y range 9 to 10 becomes x 10 to
  // 11, and its x range becomes y 10 to 18.
  EXPECT_EQ(Px(*b, 10, 15), kBlue);
  EXPECT_EQ(Px(*b, 15, 9), kClear);
  Matrix m;
  g.GetTransform(&m);
  EXPECT_FALSE(m.IsIdentity());
  // This stays last in the test because a zero scale cannot be undone by further scaling.
  g.ScaleTransform(0, 0);  // no area left: draws nothing, fails nothing
  EXPECT_EQ(g.FillRectangle(&red, 0, 0, 5, 5), Ok);
}

TEST(Draw, ClipsLimitDrawing) {
  SolidBrush red{Color(kRed)};
  {
    auto b = Canvas(10, 10);
    Graphics g(b.get());
    g.SetClip(Rect(2, 2, 3, 3));
    g.FillRectangle(&red, 0, 0, 10, 10);
    EXPECT_EQ(Count(*b, kRed), 9);
    g.ExcludeClip(Rect(3, 3, 1, 1));
    g.Clear(Color(kBlue));
    // Clear obeys the clip as well: 9 pixels less the excluded one gives 8, and that one stays
    // red.
    EXPECT_EQ(Count(*b, kBlue), 8);
    RectF bounds;
    g.GetClipBounds(&bounds);
    // The bounds are the box around the clip, so a hole in the middle does not change them.
    EXPECT_FLOAT_EQ(bounds.X, 2);
    EXPECT_FLOAT_EQ(bounds.Width, 3);
    g.ResetClip();
    g.FillRectangle(&red, 0, 0, 10, 10);
    EXPECT_EQ(Count(*b, kRed), 100);
  }
  {
    // Xor of two rectangles needs a mask.
    auto b = Canvas(10, 10);
    Graphics g(b.get());
    Region r(Rect(0, 0, 6, 10));
    r.Xor(Rect(4, 0, 6, 10));
    g.SetClip(&r);
    g.FillRectangle(&red, 0, 0, 10, 10);
    EXPECT_EQ(Px(*b, 1, 5), kRed);
    // The rectangles cover columns 0 to 5 and 4 to 9; Xor drops the shared columns 4 and 5.
    EXPECT_EQ(Px(*b, 5, 5), kClear);
    EXPECT_EQ(Px(*b, 8, 5), kRed);
  }
  {
    // The clip is kept in device space: a later transform does not move it.
    auto b = Canvas(20, 20);
    Graphics g(b.get());
    g.TranslateTransform(10, 0);
    g.SetClip(Rect(0, 0, 5, 5));  // device (10..15, 0..5)
    g.ResetTransform();
    g.FillRectangle(&red, 0, 0, 20, 20);
    EXPECT_EQ(Px(*b, 12, 2), kRed);
    EXPECT_EQ(Px(*b, 2, 2), kClear);
    GraphicsPath tri;
    PointF pts[3] = {PointF(0, 0), PointF(20, 0), PointF(0, 20)};
    tri.AddPolygon(pts, 3);
    // Setting a clip replaces the old one by default, so (2, 2), outside the earlier rectangle,
    // can now be painted. The triangle holds points with x + y below 20.
    g.SetClip(&tri);
    g.Clear(Color(kBlue));
    EXPECT_EQ(Px(*b, 2, 2), kBlue);
    EXPECT_EQ(Px(*b, 18, 18), kClear);
    EXPECT_TRUE(g.IsVisible(3, 3));
    EXPECT_FALSE(g.IsVisible(18, 18));
  }
}

TEST(Draw, PensLinesAndShapes) {
  auto b = Canvas(20, 20);
  Graphics g(b.get());
  Pen red(Color(kRed), 1);
  g.DrawLine(&red, 0, 5, 10, 5);
  // Whole coordinates fall on pixel centres by default, so a line one unit wide fills row 5 and
  // does not spill into rows 4 or 6.
  EXPECT_EQ(Px(*b, 3, 5), kRed);
  EXPECT_EQ(Px(*b, 3, 4), kClear);
  EXPECT_EQ(Px(*b, 3, 6), kClear);
  // A 1-pixel outline covers both edges: width + 1 columns.
  Pen blue(Color(kBlue), 1);
  g.DrawRectangle(&blue, 2, 10, 5, 5);
  EXPECT_EQ(Px(*b, 2, 12), kBlue);
  EXPECT_EQ(Px(*b, 7, 12), kBlue);
  EXPECT_EQ(Px(*b, 4, 12), kClear);
  EXPECT_EQ(Px(*b, 4, 15), kBlue);

  auto d = Canvas(40, 3);
  Graphics gd(d.get());
  Pen dots(Color(kRed), 1);
  dots.SetDashStyle(DashStyleDot);
  gd.DrawLine(&dots, 0, 1, 39, 1);
  // Dots and gaps are both one pen width long, so about half of the 40 pixels are painted. The
  // loose limits rule out a solid line and a nearly empty one.
  int painted = Count(*d, kRed);
  EXPECT_GT(painted, 10);
  EXPECT_LT(painted, 30);
  EXPECT_EQ(g.DrawLine(nullptr, 0, 0, 1, 1), InvalidParameter);
  // The cast chooses between the Point and PointF overloads, which a bare nullptr leaves
  // ambiguous.
  EXPECT_EQ(g.DrawPolygon(&red, static_cast<PointF*>(nullptr), 3), InvalidParameter);
}

TEST(Draw, InsetPensStayInside) {
  auto b = Canvas(20, 20);
  Graphics g(b.get());
  Pen pen(Color(kRed), 4);
  pen.SetAlignment(PenAlignmentInset);
  // With the half offset, pixel 5 spans exactly 5 to 6, so the band's edges fall between pixels.
  g.SetPixelOffsetMode(PixelOffsetModeHalf);
  g.DrawRectangle(&pen, 5, 5, 10, 10);
  EXPECT_EQ(Px(*b, 5, 10), kRed);
  // The inset band runs from 5 to 9. A centred pen would cover 3 to 7, painting pixel 4 and
  // missing pixel 8.
  EXPECT_EQ(Px(*b, 8, 10), kRed);
  EXPECT_EQ(Px(*b, 4, 10), kClear);
  EXPECT_EQ(Px(*b, 10, 10), kClear);
}

TEST(Draw, ShapesFillTheirInside) {
  auto b = Canvas(30, 30);
  Graphics g(b.get());
  SolidBrush red{Color(kRed)};
  g.FillEllipse(&red, 0, 0, 20, 20);
  EXPECT_EQ(Px(*b, 10, 10), kRed);
  EXPECT_EQ(Px(*b, 1, 1), kClear);
  g.FillPie(&red, Rect(0, 0, 30, 30), 0, 90);  // the lower-right quarter
  EXPECT_EQ(Px(*b, 25, 20), kRed);
  EXPECT_EQ(Px(*b, 25, 8), kClear);
  // At row 8 this triangle spans x 24 to 26, so the check that (25, 8) is clear has to come before
  // the fill.
  Point tri[3] = {Point(20, 0), Point(30, 0), Point(25, 10)};
  g.FillPolygon(&red, tri, 3, FillModeWinding);
  EXPECT_EQ(Px(*b, 25, 3), kRed);
  Region region(Rect(0, 25, 5, 5));
  g.FillRegion(&red, &region);
  EXPECT_EQ(Px(*b, 2, 27), kRed);
}

TEST(Draw, DrawImageOneToOneScaledAndTurned) {
  Bitmap src(4, 2, PixelFormat32bppARGB);
  // The eight pixels all differ in red or green, so a match tells which source pixel landed where.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) src.SetPixel(x, y, Color(255, BYTE(x * 60), BYTE(y * 200), 0));
  {
    auto b = Canvas(10, 10);
    Graphics g(b.get());
    ASSERT_EQ(g.DrawImage(&src, 3, 4), Ok);
    EXPECT_EQ(Px(*b, 3, 4), Px(src, 0, 0));
    EXPECT_EQ(Px(*b, 6, 5), Px(src, 3, 1));
    EXPECT_EQ(Px(*b, 7, 5), kClear);
    EXPECT_EQ(Px(*b, 2, 4), kClear);
  }
  for (PixelFormat f : {PixelFormat32bppRGB, PixelFormat24bppRGB}) {
    auto b = Canvas(10, 10, f, kWhite);
    Graphics g(b.get());
    g.SetInterpolationMode(InterpolationModeNearestNeighbor);
    ASSERT_EQ(g.DrawImage(&src, Rect(0, 0, 8, 4)), Ok);  // twice the size
    EXPECT_EQ(Px(*b, 7, 3), Px(src, 3, 1));
    EXPECT_EQ(Px(*b, 2, 0), Px(src, 1, 0));
    EXPECT_EQ(Px(*b, 8, 0), kWhite);
  }
  {
    // Three points: the top-right corner goes left, so the picture is mirrored.
    auto b = Canvas(10, 10);
    Graphics g(b.get());
    // The points are the targets of the top-left, top-right and bottom-left corners. Source x goes
    // to 4 - x, so column 3 lands in column 0.
    Point pts[3] = {Point(4, 0), Point(0, 0), Point(4, 2)};
    ASSERT_EQ(g.DrawImage(&src, pts, 3), Ok);
    EXPECT_EQ(Px(*b, 0, 0), Px(src, 3, 0));
    EXPECT_EQ(Px(*b, 3, 1), Px(src, 0, 1));
    EXPECT_EQ(g.DrawImage(&src, pts, 4), InvalidParameter);
  }
  {
    // A part of the picture.
    auto b = Canvas(10, 10);
    Graphics g(b.get());
    // The four numbers after the target are the source x, y, width and height.
    ASSERT_EQ(g.DrawImage(&src, Rect(5, 5, 2, 1), 2, 1, 2, 1, UnitPixel), Ok);
    EXPECT_EQ(Px(*b, 5, 5), Px(src, 2, 1));
    EXPECT_EQ(Px(*b, 6, 5), Px(src, 3, 1));
    EXPECT_EQ(Count(*b, kClear), 98);
  }
  Graphics none(static_cast<Image*>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  auto b = Canvas(4, 4);
  Graphics g(b.get());
  EXPECT_EQ(g.DrawImage(nullptr, 0, 0), InvalidParameter);
}

TEST(Draw, DrawImageBlendsTranslucentSources) {
  Bitmap src(2, 2, PixelFormat32bppARGB);
  Graphics gs(&src);
  gs.Clear(Color(128, 0, 0, 255));
  auto b = Canvas(2, 2, PixelFormat32bppARGB, kWhite);
  Graphics g(b.get());
  g.DrawImage(&src, 0, 0);
  EXPECT_TRUE(Near(Px(*b, 0, 0), Color::MakeARGB(255, 127, 127, 255), 2));
  auto c = Canvas(2, 2);
  Graphics gc(c.get());
  gc.DrawImage(&src, 0, 0);
  // Over a transparent canvas there is nothing to mix with, so the source colour and alpha come
  // through unchanged.
  EXPECT_TRUE(Near(Px(*c, 1, 1), Color::MakeARGB(128, 0, 0, 255), 1));
}

TEST(Draw, ColourMatrixAndColourKey) {
  Bitmap src(3, 1, PixelFormat32bppARGB);
  src.SetPixel(0, 0, Color(255, 255, 0, 0));
  src.SetPixel(1, 0, Color(255, 0, 255, 0));
  src.SetPixel(2, 0, Color(255, 10, 20, 30));
  {
    // Half opacity over white.
    ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
    ImageAttributes attr;
    attr.SetColorMatrix(&m);
    auto b = Canvas(3, 1, PixelFormat32bppARGB, kWhite);
    Graphics g(b.get());
    g.DrawImage(&src, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &attr);
    EXPECT_TRUE(Near(Px(*b, 0, 0), Color::MakeARGB(255, 255, 128, 128), 2));
  }
  {
    // Red and blue swapped, green removed, plus a constant blue.
    ColorMatrix m = {{{0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0.2f, 0, 1}}};
    ImageAttributes attr;
    attr.SetColorMatrix(&m);
    auto b = Canvas(3, 1);
    Graphics g(b.get());
    g.DrawImage(&src, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &attr);
    // Red moves to blue and the constant adds 0.2 * 255 = 51; 306 is limited to 255.
    EXPECT_TRUE(Near(Px(*b, 0, 0), Color::MakeARGB(255, 0, 0, 255), 1));
    EXPECT_TRUE(Near(Px(*b, 1, 0), Color::MakeARGB(255, 0, 0, 51), 1));
  }
  {
    // Green pixels are keyed out; the others drawn.
    ImageAttributes attr;
    // A pixel is keyed out when red, green and blue all lie in range. The third pixel's red 10 and
    // blue 30 do, but its green 20 is below 200, so it is drawn.
    attr.SetColorKey(Color(0, 0, 200, 0), Color(0, 50, 255, 50));
    auto b = Canvas(3, 1, PixelFormat32bppARGB, kBlue);
    Graphics g(b.get());
    g.DrawImage(&src, Rect(0, 0, 3, 1), 0, 0, 3, 1, UnitPixel, &attr);
    EXPECT_EQ(Px(*b, 0, 0), kRed);
    EXPECT_EQ(Px(*b, 1, 0), kBlue);
    EXPECT_EQ(Px(*b, 2, 0), Color::MakeARGB(255, 10, 20, 30));
  }
  ImageAttributes attr;
  EXPECT_EQ(attr.SetColorMatrix(nullptr), InvalidParameter);
}

TEST(Draw, GraphicsStateSaveAndRestore) {
  auto b = Canvas(10, 10);
  Graphics g(b.get());
  GraphicsState s = g.Save();
  g.TranslateTransform(5, 5);
  g.SetClip(Rect(0, 0, 1, 1));
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  EXPECT_EQ(g.Restore(s), Ok);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
  SolidBrush red{Color(kRed)};
  // This reaches pixel (0, 0) only if both the translation and the clip at (5, 5) were undone.
  g.FillRectangle(&red, 0, 0, 1, 1);
  EXPECT_EQ(Px(*b, 0, 0), kRed);
  // A saved state can be restored once; the first Restore used it up.
  EXPECT_EQ(g.Restore(s), InvalidParameter);
}

TEST(Draw, IndexedPicturesCannotBeDrawnOn) {
  Bitmap b(4, 4, PixelFormat8bppIndexed);
  Graphics g(&b);
  // The failed construction stays with the Graphics, so the later fill reports an error too.
  EXPECT_EQ(g.GetLastStatus(), OutOfMemory);
  SolidBrush red{Color(kRed)};
  EXPECT_NE(g.FillRectangle(&red, 0, 0, 2, 2), Ok);
  // ... but can be drawn.
  auto c = Canvas(4, 4);
  Graphics gc(c.get());
  EXPECT_EQ(gc.DrawImage(&b, 0, 0), Ok);
  // Opaque black differs from kClear, which shows the picture was really drawn.
  EXPECT_EQ(Px(*c, 1, 1), 0xFF000000u);
}
