/*
 * Checks matrices, paths and regions by the coordinates, point types and inside tests they report,
 * then gives them and the drawing calls extreme values. Matrix results go through Map and
 * ExpectPoint, which compare one transformed point with a position worked out by hand. Paths and
 * regions are mostly probed with IsVisible at points well away from the edges, so rounding cannot
 * change the answer. Calls change their object in place, so tests start from new objects where
 * earlier changes would interfere.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "Helpers.h"

using namespace Gdiplus;

namespace {
// The point is taken by value and transformed in place, so the caller's own point is untouched.
PointF Map(const Matrix& m, PointF p) {
  m.TransformPoints(&p, 1);
  return p;
}
void ExpectPoint(PointF got, REAL x, REAL y) {
  // The tolerance takes up float rounding, for instance a cosine of 90 degrees that is not exactly
  // 0.
  EXPECT_NEAR(got.X, x, 1e-4);
  EXPECT_NEAR(got.Y, y, 1e-4);
}
}  // namespace

TEST(Matrix, OperationsInBothOrders) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*build)(Matrix&);
    PointF in;
    PointF out;
  } cases[] = {
      {"translate", [](Matrix& m) { m.Translate(10, 20); }, PointF(1, 2), PointF(11, 22)},
      {"scale", [](Matrix& m) { m.Scale(2, 3); }, PointF(1, 2), PointF(2, 6)},
      {"rotate 90 turns clockwise on screen", [](Matrix& m) { m.Rotate(90); }, PointF(1, 0), PointF(0, 1)},
      {"shear", [](Matrix& m) { m.Shear(2, 0); }, PointF(1, 1), PointF(3, 1)},
      {"prepend scale acts first",
       [](Matrix& m) {
         // The later call acts first: (1, 1) is scaled to (2, 2), then moved to (12, 2).
         m.Translate(10, 0);
         m.Scale(2, 2);
       },
       PointF(1, 1), PointF(12, 2)},
      {"append scale acts last",
       [](Matrix& m) {
         // Here the scale comes last and also doubles the offset: (1, 1) moves to (11, 1), then
         // becomes (22, 2).
         m.Translate(10, 0);
         m.Scale(2, 2, MatrixOrderAppend);
       },
       PointF(1, 1), PointF(22, 2)},
      {"rotate about a point", [](Matrix& m) { m.RotateAt(90, PointF(10, 10)); }, PointF(20, 10), PointF(10, 20)},
      {"rotate about a point, appended",
       [](Matrix& m) {
         // The origin moves to (5, 0); half a turn about (10, 10) then gives (20 - 5, 20 - 0) =
         // (15, 20).
         m.Translate(5, 0);
         m.RotateAt(180, PointF(10, 10), MatrixOrderAppend);
       },
       PointF(0, 0), PointF(15, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix m;
    c.build(m);
    ExpectPoint(Map(m, c.in), c.out.X, c.out.Y);
  }
}

TEST(Matrix, MultiplyInvertAndElements) {
  Matrix a;
  a.Translate(3, 4);
  Matrix b;
  b.Scale(2, 2);
  Matrix m;
  // Multiplying into an identity matrix serves as a copy, leaving the source matrix as it was.
  m.Multiply(&a);
  m.Multiply(&b, MatrixOrderAppend);
  // Translate, then scale: (1, 1) goes to (4, 5) and on to (8, 10).
  ExpectPoint(Map(m, PointF(1, 1)), 8, 10);
  // Invert overwrites its matrix, and m is still needed for the element checks, so a copy is
  // inverted.
  Matrix inv;
  inv.Multiply(&m);
  ASSERT_EQ(inv.Invert(), Ok);
  ExpectPoint(Map(inv, PointF(8, 10)), 1, 1);
  REAL e[6];
  m.GetElements(e);
  EXPECT_FLOAT_EQ(e[0], 2);
  // The last two elements are the offset, doubled by the appended scale: 3 * 2 = 6 and 4 * 2 = 8.
  EXPECT_FLOAT_EQ(e[4], 6);
  EXPECT_FLOAT_EQ(e[5], 8);

  // The four linear elements are zero, so the determinant is 0 and every point would land on (1,
  // 1).
  Matrix singular(0, 0, 0, 0, 1, 1);
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_EQ(singular.Invert(), InvalidParameter);
  EXPECT_EQ(m.Multiply(nullptr), InvalidParameter);
  EXPECT_EQ(m.TransformPoints(static_cast<PointF*>(nullptr), 1), InvalidParameter);
}

TEST(Matrix, RectangleToParallelogram) {
  // These are the targets of the top-left, top-right and bottom-left corners. Width 10 becomes 20
  // and height 20 becomes 40, a scale of 2 from (10, 10).
  PointF dst[3] = {PointF(10, 10), PointF(30, 10), PointF(10, 50)};
  Matrix m(RectF(0, 0, 10, 20), dst);
  ExpectPoint(Map(m, PointF(10, 20)), 30, 50);
  ExpectPoint(Map(m, PointF(5, 10)), 20, 30);
}

TEST(GraphicsPath, EllipseAndArcLayout) {
  GraphicsPath p;
  p.AddEllipse(0, 0, 100, 50);
  // One start point and four Bézier curves of three points each: 1 + 4 * 3 = 13.
  ASSERT_EQ(p.GetPointCount(), 13);
  BYTE types[13];
  PointF pts[13];
  p.GetPathTypes(types, 13);
  p.GetPathPoints(pts, 13);
  EXPECT_EQ(types[0], PathPointTypeStart);
  // The mask removes the flag bits, since the last point also carries the close flag.
  for (int i = 1; i < 13; ++i) EXPECT_EQ(types[i] & PathPointTypePathTypeMask, PathPointTypeBezier);
  EXPECT_TRUE(types[12] & PathPointTypeCloseSubpath);
  ExpectPoint(pts[0], 100, 25);
  RectF b;
  p.GetBounds(&b);
  EXPECT_NEAR(b.X, 0, 0.01);
  EXPECT_NEAR(b.Width, 100, 0.01);
  EXPECT_NEAR(b.Height, 50, 0.01);
  EXPECT_TRUE(p.IsVisible(50, 25));
  // The point is inside the bounding box but outside the curve, so a test of the box alone would
  // fail here.
  EXPECT_FALSE(p.IsVisible(2, 2));

  // Arc angles are where the ray meets the ellipse, not the ellipse's parameter.
  GraphicsPath arc;
  arc.AddArc(RectF(0, 0, 200, 100), 45, 10);
  std::vector<PointF> arcPoints(static_cast<size_t>(arc.GetPointCount()));
  ASSERT_EQ(arc.GetPathPoints(arcPoints.data(), arc.GetPointCount()), Ok);
  PointF first = arcPoints[0];
  // On a 45 degree ray from the centre (100, 50), x and y offsets are equal. Using 45 degrees as
  // the parameter would give about 70.7 and 35.4.
  EXPECT_NEAR(first.Y - 50, first.X - 100, 0.01);
}

TEST(GraphicsPath, FiguresConnectAndClose) {
  GraphicsPath p;
  p.AddLine(0, 0, 10, 0);
  p.AddLine(20, 0, 20, 10);  // joined to the open figure by a line
  // The joining line needs no extra point: the second line's start is simply stored as a line
  // point.
  EXPECT_EQ(p.GetPointCount(), 4);
  p.CloseFigure();
  p.AddLine(50, 50, 60, 60);  // a new figure
  BYTE types[6];
  ASSERT_EQ(p.GetPointCount(), 6);
  p.GetPathTypes(types, 6);
  // Closing sets a flag on the figure's last point and adds no point of its own.
  EXPECT_EQ(types[3], PathPointTypeLine | PathPointTypeCloseSubpath);
  EXPECT_EQ(types[4], PathPointTypeStart);

  PointF curve[3] = {PointF(0, 0), PointF(10, 10), PointF(20, 0)};
  GraphicsPath c;
  c.AddCurve(curve, 3);
  EXPECT_EQ(c.GetPointCount(), 7);  // two Bézier segments through the points
  PointF pts[7];
  c.GetPathPoints(pts, 7);
  ExpectPoint(pts[3], 10, 10);
  ExpectPoint(pts[6], 20, 0);
  // Béziers need one start point and three more per curve, so counts such as 4 or 7 fit and 3 does
  // not.
  EXPECT_EQ(c.AddBeziers(curve, 3), InvalidParameter);
  EXPECT_EQ(c.AddPolygon(static_cast<PointF*>(nullptr), 3), InvalidParameter);
}

TEST(GraphicsPath, FillModesDecideInsideOfOverlaps) {
  // Two overlapping squares in one figure direction: the overlap counts twice.
  GraphicsPath p;
  p.AddRectangle(RectF(0, 0, 20, 20));
  p.AddRectangle(RectF(10, 10, 20, 20));
  // The default mode counts crossings, and two is even, so the overlap is outside. Winding adds
  // the directions to 2, which is not zero, so it becomes inside.
  EXPECT_FALSE(p.IsVisible(15, 15));
  p.SetFillMode(FillModeWinding);
  EXPECT_TRUE(p.IsVisible(15, 15));
  Matrix m;
  m.Translate(100, 0);
  p.Transform(&m);
  EXPECT_TRUE(p.IsVisible(105, 5));
}

TEST(Region, CombineModes) {
  struct Case {
    CombineMode mode;
    // Expected answers for a point in A alone, in B alone, in both, and in neither. Exclude keeps
    // A without B, Complement keeps B without A.
    bool inA, inB, inBoth, outside;
  } cases[] = {
      {CombineModeIntersect, false, false, true, false},  {CombineModeUnion, true, true, true, false},
      {CombineModeXor, true, true, false, false},         {CombineModeExclude, true, false, false, false},
      {CombineModeComplement, false, true, false, false}, {CombineModeReplace, false, true, true, false},
  };
  GraphicsPath ellipse;
  ellipse.AddEllipse(RectF(10, 0, 20, 20));  // B: a circle overlapping A's right half
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    // Combine overwrites r, so the regions are rebuilt for every mode.
    Region r(RectF(0, 0, 20, 20));
    Region b(&ellipse);
    r.Combine(b, c.mode);
    EXPECT_EQ(bool(r.IsVisible(2.0f, 10.0f)), c.inA);
    // The circle spans x 10 to 30 and A ends at 20, so 25 is in B alone, 15 in both and 2 in A
    // alone.
    EXPECT_EQ(bool(r.IsVisible(25.0f, 10.0f)), c.inB);
    EXPECT_EQ(bool(r.IsVisible(15.0f, 10.0f)), c.inBoth);
    EXPECT_EQ(bool(r.IsVisible(50.0f, 50.0f)), c.outside);
  }
  Region empty(RectF(0, 0, 10, 10));
  empty.Intersect(RectF(20, 20, 5, 5));
  EXPECT_TRUE(empty.IsEmpty());
  Region hole(RectF(0, 0, 10, 10));
  hole.Exclude(RectF(-1, -1, 20, 20));
  EXPECT_TRUE(hole.IsEmpty());
  // A region made without a shape covers the whole plane.
  Region inf;
  EXPECT_TRUE(inf.IsInfinite());
  RectF bounds;
  Region moved(RectF(0, 0, 10, 10));
  moved.Translate(5, 6);
  moved.GetBounds(&bounds);
  EXPECT_FLOAT_EQ(bounds.X, 5);
  EXPECT_FLOAT_EQ(bounds.Y, 6);
}

TEST(Robustness, ExtremeValuesEndQuicklyWithAStatus) {
  GraphicsPath arc;
  // At 1e30 adding 90 does not change a float, so a loop that stepped the angle towards its end
  // would never get there.
  EXPECT_EQ(arc.AddArc(RectF(0, 0, 10, 10), 1e30f, 90), Ok);  // no endless split of the sweep
  EXPECT_LT(arc.GetPointCount(), 20);
  EXPECT_EQ(arc.AddArc(RectF(0, 0, 10, 10), 0, std::numeric_limits<REAL>::quiet_NaN()), InvalidParameter);
  GraphicsPath far;
  far.AddLine(-1e30f, 0.0f, 1e30f, 1e30f);
  Rect bounds;
  // 1e30 does not fit in an int, and converting it directly is undefined in C++. The sign of the
  // left edge must still survive.
  EXPECT_EQ(far.GetBounds(&bounds), Ok);
  EXPECT_LT(bounds.X, 0);

  Bitmap b(8, 8, PixelFormat32bppARGB);
  BitmapData data;
  // The right edge, INT_MAX - 1 + 10, overflows an int, so a range check cannot rely on that sum.
  Rect beyond(INT_MAX - 1, 0, 10, 10);
  EXPECT_EQ(b.LockBits(&beyond, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
  // A failed Clone gives a null pointer, not a bitmap holding an error status.
  EXPECT_EQ(b.Clone(Rect(1, 1, INT_MAX, 1), PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(b.Clone(RectF(1e20f, 0, 4, 4), PixelFormat32bppARGB), nullptr);
  Graphics g(&b);
  SolidBrush red{Color(255, 255, 0, 0)};
  // Far-off coordinates are valid input: the call has to succeed, however little of the shape
  // meets the 8 x 8 bitmap.
  EXPECT_EQ(g.FillRectangle(&red, RectF(-1e30f, -1e30f, 2e30f, 2e30f)), Ok);
  EXPECT_EQ(g.DrawImage(&b, RectF(1e12f, 1e12f, 10, 10)), Ok);
  g.SetClip(RectF(-1e20f, -1e20f, 1e20f, 1e20f));
  Rect clip;
  EXPECT_EQ(g.GetClipBounds(&clip), Ok);
  Font huge(L"Arial", 1e30f, FontStyleRegular, UnitPixel);
  RectF box;
  // The status alone is checked; the measured size at such a font height is left open.
  EXPECT_EQ(g.MeasureString(L"x", 1, &huge, PointF(0, 0), &box), Ok);
}
