// The helpers that draw on device contexts, on a memory DC with a DIB section.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"
#include "ReUse/GdiplusDrawing.h"

namespace {

// The canvas of the GDI tests, with a count of one colour.
int Count(const Canvas& c, COLORREF color) {
  int n = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) n += c.At(x, y) == color;
  return n;
}

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

}  // namespace

TEST(GdiplusShapes, OutlineArrowLeftDrawsShaftAndHead) {
  Canvas s(200, 120);
  HDC dc = s.dc;
  CRect r(100, 50, 160, 80);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 1, 0, 0, 17, &r);
  EXPECT_TRUE(r == CRect(100, 50, 106, 80));
  EXPECT_EQ(s.At(130, 60), kBlack);  // shaft top edge (103, 60) .. (160, 60)
  EXPECT_EQ(s.At(130, 70), kBlack);  // shaft bottom edge
  EXPECT_EQ(s.At(130, 65), kWhite);
  EXPECT_EQ(s.At(106, 52), kBlack);  // the head's right side
  EXPECT_EQ(s.At(100, 65), kBlack);  // its tip
}

TEST(GdiplusShapes, OutlineWithoutWidthDrawsNothingButMovesArrowRectangles) {
  for (int kind = -1; kind <= 25; ++kind) {
    Canvas s(100, 100);
    HDC dc = s.dc;
    CRect r(10, 10, 60, 40);
    CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 0, 0, 0, kind, &r);
    EXPECT_EQ(Count(s, kBlack), 0) << kind;
    if (kind >= 17 && kind <= 20) {
      EXPECT_EQ(r.Width() == 6 || r.Height() == 6, true) << kind;
    } else {
      EXPECT_TRUE(r == CRect(10, 10, 60, 40)) << kind;
    }
  }
}

TEST(GdiplusShapes, OutlineRingsAndOutOfRangeKinds) {
  Canvas s(100, 100);
  HDC dc = s.dc;
  CRect r(10, 10, 60, 60);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(255, 0, 0), 0, 1, 0, 0, 14, &r);
  EXPECT_TRUE(r == CRect(10, 10, 60, 60));  // the GDI drawer moves it; this one does not
  EXPECT_EQ(s.At(35, 10), kRed);
  EXPECT_EQ(s.At(35, 12), kRed);
  EXPECT_EQ(s.At(35, 14), kRed);
  EXPECT_EQ(s.At(35, 35), kWhite);  // unfilled
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 3, 0, 0, 25, &r);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 3, 0, 0, -5, &r);
  EXPECT_EQ(Count(s, kBlack), 0);
}

TEST(GdiplusImages, DrawImageOnDcScalesIntoTheRectangle) {
  Canvas s(20, 20);
  Gdiplus::Bitmap img(2, 2, Gdiplus::PixelFormat32bppRGB);
  Gdiplus::Graphics g(&img);
  g.Clear(Gdiplus::Color(255, 0, 0, 255));
  CGdiplusDrawing::DrawImageOnDC(s.dc, &img, 5, 5, 10, 10);
  EXPECT_EQ(s.At(5, 5), kBlue);
  EXPECT_EQ(s.At(14, 14), kBlue);
  EXPECT_EQ(s.At(15, 15), kWhite);
  CGdiplusDrawing::DrawImageOnDC(s.dc, nullptr, 0, 0, 20, 20);
  EXPECT_EQ(s.At(0, 0), kWhite);
}
