#include <gtest/gtest.h>

#include <memory>

#include "Helpers.h"
#include "ReUse/GdiplusDrawing.h"

using namespace Gdiplus;
using gptest::Px;

namespace {
constexpr ARGB kInk = 0xFF808080, kPaper = 0xFFFFFFFF;

// Fills one kind on a white 200 x 120 picture with a grey brush.
std::unique_ptr<Bitmap> Fill(int kind, Rect r) {
  auto b = std::make_unique<Bitmap>(200, 120, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(kPaper));
  SolidBrush grey{Color(kInk)};
  CGdiplusDrawing::FillShape(&g, &grey, FillModeWinding, &r, kind);
  return b;
}

int Inked(Bitmap& b) {
  int n = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) n += Px(b, x, y) == kInk;
  return n;
}
}  // namespace

TEST(GdiplusShapes, FillShapeTriangleDown) {
  auto b = Fill(7, Rect(100, 50, 10, 10));
  // Inside the triangle (100, 50), (110, 50), (105, 60) and outside it.
  EXPECT_EQ(Px(*b, 105, 52), kInk);
  EXPECT_EQ(Px(*b, 102, 51), kInk);
  EXPECT_EQ(Px(*b, 105, 58), kInk);
  EXPECT_EQ(Px(*b, 101, 58), kPaper);
  EXPECT_EQ(Px(*b, 109, 58), kPaper);
  EXPECT_EQ(Px(*b, 105, 61), kPaper);
}

TEST(GdiplusShapes, FillShapeArrowFillsOnlyTheHeadAndLeavesTheRectangle) {
  Rect r(0, 0, 40, 20);
  auto b = std::make_unique<Bitmap>(200, 120, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(kPaper));
  SolidBrush grey{Color(kInk)};
  CGdiplusDrawing::FillShape(&g, &grey, FillModeAlternate, &r, 18);
  EXPECT_TRUE(r.Equals(Rect(0, 0, 40, 20)));
  EXPECT_EQ(Px(*b, 36, 10), kInk);    // the head (34, 0), (40, 10), (34, 20)
  EXPECT_EQ(Px(*b, 20, 10), kPaper);  // no shaft
  EXPECT_EQ(Px(*b, 39, 2), kPaper);
}

TEST(GdiplusShapes, FillShapeKindsTable) {
  struct Case {
    int kind;
    int inX, inY;    // a pixel that is filled
    int outX, outY;  // a pixel that is not
  } cases[] = {
      {0, 10, 10, 60, 60}, {2, 10, 1, 60, 60},  // whole rectangle, top not moved inward
      {4, 35, 5, 3, 3},    {5, 5, 20, 37, 3},  {6, 20, 35, 3, 3},   {8, 20, 20, 1, 1},   {9, 20, 20, 3, 3},
      {10, 20, 35, 3, 3},  {11, 20, 20, 2, 2}, {15, 20, 20, 7, 7},  // diamond only, not the inner square
      {23, 35, 3, 30, 20}, {24, 5, 3, 10, 20}, {17, 2, 20, 20, 20}, {19, 20, 3, 20, 20}, {20, 20, 37, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto b = Fill(c.kind, Rect(0, 0, 40, 40));
    EXPECT_EQ(Px(*b, c.inX, c.inY), kInk);
    EXPECT_EQ(Px(*b, c.outX, c.outY), kPaper);
  }
  // No fill of their own, out of range, negative: nothing drawn.
  for (int kind : {1, 3, 12, 13, 14, 16, 21, 22, 25, -1}) {
    auto b = Fill(kind, Rect(0, 0, 40, 40));
    EXPECT_EQ(Inked(*b), 0) << kind;
  }
}

TEST(GdiplusShapes, EdgeHandles) {
  CRect r(10, 20, 50, 60);
  struct Case {
    int edge;
    CRect want;
  } cases[] = {
      {0, CRect(27, 17, 33, 23)}, {1, CRect(27, 57, 33, 63)}, {2, CRect(7, 37, 13, 43)}, {3, CRect(47, 37, 53, 43)}};
  for (const Case& c : cases) EXPECT_TRUE(CGdiplusDrawing::GetEdgeHandleRect(&r, 6, c.edge) == c.want) << c.edge;
  EXPECT_TRUE(CGdiplusDrawing::GetEdgeHandleRect(&r, 6, 4).IsRectNull());
}
