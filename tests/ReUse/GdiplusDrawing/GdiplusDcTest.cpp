// The helpers that draw on device contexts, on a memory DC with a DIB section.
#include <gtest/gtest.h>

#include <vector>

#include "ReUse/GdiplusDrawing.h"

namespace {

class StoreDc {
 public:
  StoreDc(int w, int h) : w_(w), h_(h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bm_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits_ = static_cast<uint32_t*>(p);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bm_);
    for (int i = 0; i < w * h; ++i) bits_[i] = 0xFFFFFF;
  }
  ~StoreDc() {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  HDC dc() { return dc_; }
  uint32_t At(int x, int y) const { return bits_[y * w_ + x] & 0xFFFFFF; }
  int Count(uint32_t c) const {
    int n = 0;
    for (int i = 0; i < w_ * h_; ++i) n += (bits_[i] & 0xFFFFFF) == c;
    return n;
  }

 private:
  int w_, h_;
  HBITMAP bm_;
  HGDIOBJ old_;
  HDC dc_;
  uint32_t* bits_;
};

constexpr uint32_t kBlack = 0x000000;

}  // namespace

TEST(GdiplusShapes, OutlineArrowLeftDrawsShaftAndHead) {
  StoreDc s(200, 120);
  HDC dc = s.dc();
  CRect r(100, 50, 160, 80);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 1, 0, 0, 17, &r);
  EXPECT_TRUE(r == CRect(100, 50, 106, 80));
  EXPECT_EQ(s.At(130, 60), kBlack);  // shaft top edge (103, 60) .. (160, 60)
  EXPECT_EQ(s.At(130, 70), kBlack);  // shaft bottom edge
  EXPECT_EQ(s.At(130, 65), 0xFFFFFFu);
  EXPECT_EQ(s.At(106, 52), kBlack);  // the head's right side
  EXPECT_EQ(s.At(100, 65), kBlack);  // its tip
}

TEST(GdiplusShapes, OutlineWithoutWidthDrawsNothingButMovesArrowRectangles) {
  for (int kind = -1; kind <= 25; ++kind) {
    StoreDc s(100, 100);
    HDC dc = s.dc();
    CRect r(10, 10, 60, 40);
    CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 0, 0, 0, kind, &r);
    EXPECT_EQ(s.Count(kBlack), 0) << kind;
    if (kind >= 17 && kind <= 20) {
      EXPECT_EQ(r.Width() == 6 || r.Height() == 6, true) << kind;
    } else {
      EXPECT_TRUE(r == CRect(10, 10, 60, 40)) << kind;
    }
  }
}

TEST(GdiplusShapes, OutlineRingsAndOutOfRangeKinds) {
  StoreDc s(100, 100);
  HDC dc = s.dc();
  CRect r(10, 10, 60, 60);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(255, 0, 0), 0, 1, 0, 0, 14, &r);
  EXPECT_TRUE(r == CRect(10, 10, 60, 60));  // the GDI drawer moves it; this one does not
  EXPECT_EQ(s.At(35, 10), 0xFF0000u);
  EXPECT_EQ(s.At(35, 12), 0xFF0000u);
  EXPECT_EQ(s.At(35, 14), 0xFF0000u);
  EXPECT_EQ(s.At(35, 35), 0xFFFFFFu);  // unfilled
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 3, 0, 0, 25, &r);
  CGdiplusDrawing::DrawShapeOutline(&dc, RGB(0, 0, 0), 0, 3, 0, 0, -5, &r);
  EXPECT_EQ(s.Count(kBlack), 0);
}

TEST(GdiplusImages, DrawImageOnDcScalesIntoTheRectangle) {
  StoreDc s(20, 20);
  Gdiplus::Bitmap img(2, 2, Gdiplus::PixelFormat32bppRGB);
  Gdiplus::Graphics g(&img);
  g.Clear(Gdiplus::Color(255, 0, 0, 255));
  CGdiplusDrawing::DrawImageOnDC(s.dc(), &img, 5, 5, 10, 10);
  EXPECT_EQ(s.At(5, 5), 0x0000FFu);
  EXPECT_EQ(s.At(14, 14), 0x0000FFu);
  EXPECT_EQ(s.At(15, 15), 0xFFFFFFu);
  CGdiplusDrawing::DrawImageOnDC(s.dc(), nullptr, 0, 0, 20, 20);
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);
}
