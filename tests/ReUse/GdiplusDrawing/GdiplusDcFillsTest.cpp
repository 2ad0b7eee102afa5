// Bars and rounded fills drawn through CDC targets.
#include <gtest/gtest.h>

#include "GdiTestSupport.h"
#include "ReUse/GdiplusDrawing.h"

namespace {

bool HasClip(HDC dc) {
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  int result = GetClipRgn(dc, probe);
  DeleteObject(probe);
  return result == 1;
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

}  // namespace

TEST(GdiplusFills, LevelBarsStandOnTheBottomInsideTheClip) {
  Canvas s(40, 40);
  CDC cdc(s.dc);
  IntersectClipRect(s.dc, 0, 0, 40, 40);  // a clip the call replaces and removes
  CGdiplusDrawing::DrawLevelBars(&cdc, 0, 0, 20, 30, 3, 1, 2, Gdiplus::Color(255, 0, 0, 0),
                                 Gdiplus::Color(255, 0, 0, 0));
  EXPECT_FALSE(HasClip(s.dc));
  struct Case {
    int x, height;
  } bars[] = {{0, 0}, {4, 2}, {8, 4}, {12, 6}, {16, 8}};
  for (const Case& b : bars) {
    SCOPED_TRACE(b.x);
    for (int dx = 0; dx < 3; ++dx) {
      EXPECT_EQ(s.At(b.x + dx, 29), b.height > 0 ? kBlack : kWhite);
      if (b.height > 0) {
        EXPECT_EQ(s.At(b.x + dx, 30 - b.height), kBlack);
      }
      EXPECT_EQ(s.At(b.x + dx, 29 - b.height), kWhite);
    }
    EXPECT_EQ(s.At(b.x + 3, 29), kWhite);  // the gap
  }
  EXPECT_EQ(s.At(20, 29), kWhite);  // the last bar lies outside the clip
  EXPECT_EQ(s.At(16, 30), kWhite);  // nothing below the bottom
  // A pitch of no width ends after the first bar instead of running for ever.
  CGdiplusDrawing::DrawLevelBars(&cdc, 0, 0, 20, 30, 0, 0, 2, Gdiplus::Color(255, 0, 0, 0),
                                 Gdiplus::Color(255, 0, 0, 0));
}

TEST(GdiplusFills, RoundedGradientLeavesCornersAndClip) {
  Canvas s(40, 40);
  CDC cdc(s.dc);
  CRect r(5, 5, 35, 35);
  SelectClipRgn(s.dc, nullptr);
  CGdiplusDrawing::FillRoundRectGradient(&cdc, &r, Gdiplus::Color(255, 0, 0, 255), Gdiplus::Color(255, 255, 0, 0));
  EXPECT_FALSE(HasClip(s.dc));
  EXPECT_EQ(s.At(5, 5), kWhite);  // corners outside the 6 x 6 rounding
  EXPECT_EQ(s.At(34, 34), kWhite);
  EXPECT_EQ(s.At(4, 20), kWhite);  // outside the rectangle
  COLORREF top = s.At(20, 5), bottom = s.At(20, 34), middle = s.At(20, 20);
  EXPECT_GT(GetBValue(top), 200);
  EXPECT_GT(GetRValue(bottom), 200);
  EXPECT_GT(GetBValue(middle), 80);
  EXPECT_GT(GetRValue(middle), 80);
  Gdiplus::Color a(255, 0, 255, 0), b(255, 0, 255, 0);
  CGdiplusDrawing::FillRoundRectGradientRef(&cdc, &r, a, b);
  CGdiplusDrawing::FillRoundRectGradientTwin(&cdc, &r, a, b);
  EXPECT_EQ(s.At(20, 20), RGB(0, 255, 0));
}

TEST(GdiplusFills, DropDownBoxAndTextBox) {
  Canvas s(80, 24);
  CDC cdc(s.dc);
  CRect r(0, 0, 80, 24);
  CGdiplusDrawing::DrawDropDownBox(&cdc, &r, "Ab", Gdiplus::Color(255, 0, 0, 0));
  EXPECT_EQ(s.At(40, 12), RGB(180, 180, 180));  // the grey box
  EXPECT_EQ(s.At(0, 0), kWhite);                // rounded corner
  // The triangle: side 8, inset 8: from (72, 8) to (64, 8) down to (68, 14).
  EXPECT_EQ(s.At(68, 10), kBlack);
  EXPECT_EQ(s.At(68, 18), RGB(180, 180, 180));
  bool whiteText = false;
  for (int y = 2; y < 22; ++y)
    for (int x = 0; x < 30; ++x) whiteText |= s.At(x, y) == kWhite;
  EXPECT_TRUE(whiteText);
  Canvas t(40, 20);
  CDC tdc(t.dc);
  CRect tr(0, 0, 40, 20);
  CGdiplusDrawing::FillRoundRectWithText(&tdc, &tr, "", Gdiplus::Color(255, 0, 0, 255), RGB(0, 0, 0));
  EXPECT_EQ(t.At(20, 10), RGB(0, 0, 255));
  EXPECT_FALSE(HasClip(t.dc));
}
