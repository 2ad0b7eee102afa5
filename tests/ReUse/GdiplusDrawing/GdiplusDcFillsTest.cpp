// Bars and rounded fills drawn through CDC targets.
#include <gtest/gtest.h>

#include "ReUse/GdiplusDrawing.h"

namespace {

struct Surface {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  uint32_t* bits;
  int w, h;
  Surface(int width, int height) : w(width), h(height) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    for (int i = 0; i < w * h; ++i) bits[i] = 0xFFFFFF;
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
  bool HasClip() {
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    int result = GetClipRgn(dc, probe);
    DeleteObject(probe);
    return result == 1;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

TEST(GdiplusFills, LevelBarsStandOnTheBottomInsideTheClip) {
  Surface s(40, 40);
  CDC cdc(s.dc);
  IntersectClipRect(s.dc, 0, 0, 40, 40);  // a clip the call replaces and removes
  CGdiplusDrawing::DrawLevelBars(&cdc, 0, 0, 20, 30, 3, 1, 2, Gdiplus::Color(255, 0, 0, 0), Gdiplus::Color(255, 0, 0, 0));
  EXPECT_FALSE(s.HasClip());
  struct Case {
    int x, height;
  } bars[] = {{0, 0}, {4, 2}, {8, 4}, {12, 6}, {16, 8}};
  for (const Case& b : bars) {
    SCOPED_TRACE(b.x);
    for (int dx = 0; dx < 3; ++dx) {
      EXPECT_EQ(s.At(b.x + dx, 29), b.height > 0 ? 0u : kWhite);
      if (b.height > 0) {
        EXPECT_EQ(s.At(b.x + dx, 30 - b.height), 0u);
      }
      EXPECT_EQ(s.At(b.x + dx, 29 - b.height), kWhite);
    }
    EXPECT_EQ(s.At(b.x + 3, 29), kWhite);  // the gap
  }
  EXPECT_EQ(s.At(20, 29), kWhite);  // the last bar lies outside the clip
  EXPECT_EQ(s.At(16, 30), kWhite);  // nothing below the bottom
  // A pitch of no width ends after the first bar instead of running for ever.
  CGdiplusDrawing::DrawLevelBars(&cdc, 0, 0, 20, 30, 0, 0, 2, Gdiplus::Color(255, 0, 0, 0), Gdiplus::Color(255, 0, 0, 0));
}

TEST(GdiplusFills, RoundedGradientLeavesCornersAndClip) {
  Surface s(40, 40);
  CDC cdc(s.dc);
  CRect r(5, 5, 35, 35);
  SelectClipRgn(s.dc, nullptr);
  CGdiplusDrawing::FillRoundRectGradient(&cdc, &r, Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 255, 0, 0));
  EXPECT_FALSE(s.HasClip());
  EXPECT_EQ(s.At(5, 5), kWhite);   // corners outside the 6 x 6 rounding
  EXPECT_EQ(s.At(34, 34), kWhite);
  EXPECT_EQ(s.At(4, 20), kWhite);  // outside the rectangle
  uint32_t top = s.At(20, 5), bottom = s.At(20, 34), middle = s.At(20, 20);
  EXPECT_GT(top & 0xFF, 200u);
  EXPECT_GT(bottom >> 16, 200u);
  EXPECT_GT(middle & 0xFF, 80u);
  EXPECT_GT(middle >> 16, 80u);
  Gdiplus::Color a(255, 0, 255, 0), b(255, 0, 255, 0);
  CGdiplusDrawing::FillRoundRectGradientRef(&cdc, &r, a, b);
  CGdiplusDrawing::FillRoundRectGradientTwin(&cdc, &r, a, b);
  EXPECT_EQ(s.At(20, 20), 0x00FF00u);
}

TEST(GdiplusFills, DropDownBoxAndTextBox) {
  Surface s(80, 24);
  CDC cdc(s.dc);
  CRect r(0, 0, 80, 24);
  CGdiplusDrawing::DrawDropDownBox(&cdc, &r, "Ab", Gdiplus::Color(255, 0, 0, 0));
  EXPECT_EQ(s.At(40, 12), 0xB4B4B4u);  // the grey box
  EXPECT_EQ(s.At(0, 0), kWhite);        // rounded corner
  // The triangle: side 8, inset 8: from (72, 8) to (64, 8) down to (68, 14).
  EXPECT_EQ(s.At(68, 10), 0u);
  EXPECT_EQ(s.At(68, 18), 0xB4B4B4u);
  bool whiteText = false;
  for (int y = 2; y < 22; ++y)
    for (int x = 0; x < 30; ++x) whiteText |= s.At(x, y) == kWhite;
  EXPECT_TRUE(whiteText);
  Surface t(40, 20);
  CDC tdc(t.dc);
  CRect tr(0, 0, 40, 20);
  CGdiplusDrawing::FillRoundRectWithText(&tdc, &tr, "", Gdiplus::Color(255, 0, 0, 255), RGB(0, 0, 0));
  EXPECT_EQ(t.At(20, 10), 0x0000FFu);
  EXPECT_FALSE(t.HasClip());
}
