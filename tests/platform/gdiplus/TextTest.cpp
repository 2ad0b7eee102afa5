#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Helpers.h"

using namespace Gdiplus;
using gptest::Px;

namespace {
int Inked(Bitmap& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (Px(b, x, y) >> 24) != 0;
  return n;
}
}  // namespace

TEST(Text, ExtentsGrowWithText) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  Font font(L"Arial", 12, FontStyleRegular, UnitPoint);
  ASSERT_EQ(font.GetLastStatus(), Ok);
  RectF shortBox, longBox, twoLines;
  ASSERT_EQ(g.MeasureString(L"abc", -1, &font, PointF(0, 0), &shortBox), Ok);
  ASSERT_EQ(g.MeasureString(L"abcabcabc", -1, &font, PointF(0, 0), &longBox), Ok);
  ASSERT_EQ(g.MeasureString(L"abc\nabc", -1, &font, PointF(0, 0), &twoLines), Ok);
  EXPECT_GT(shortBox.Width, 5);
  EXPECT_GT(longBox.Width, shortBox.Width * 2);
  EXPECT_NEAR(twoLines.Width, shortBox.Width, 1);
  EXPECT_GT(twoLines.Height, shortBox.Height * 1.5);
  // 12 points at 96 dpi is 16 pixels of em.
  EXPECT_GT(shortBox.Height, 14);
  EXPECT_LT(shortBox.Height, 26);
  Font bigger(L"Arial", 24, FontStyleBold, UnitPixel);
  RectF big;
  g.MeasureString(L"abc", 3, &bigger, PointF(0, 0), &big);
  EXPECT_GT(big.Width, shortBox.Width);

  // Wrapping inside a narrow rectangle makes more lines.
  RectF wrapped;
  INT lines = 0, fitted = 0;
  g.MeasureString(L"one two three four five", -1, &font, RectF(0, 0, 60, 500), nullptr, &wrapped, &fitted, &lines);
  EXPECT_GT(lines, 2);
  EXPECT_EQ(fitted, 23);
  EXPECT_LE(wrapped.Width, 60);
  EXPECT_EQ(g.MeasureString(nullptr, 1, &font, PointF(0, 0), &wrapped), InvalidParameter);
}

TEST(Text, DrawStringPaintsInsideItsRectangle) {
  Bitmap b(120, 40, PixelFormat32bppARGB);
  Graphics g(&b);
  Font font(L"Arial", 14, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(255, 0, 0, 0));
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  ASSERT_EQ(g.DrawString(L"Hi", -1, &font, RectF(0, 0, 120, 40), &centred, &black), Ok);
  EXPECT_GT(Inked(b, 45, 8, 75, 32), 10);
  EXPECT_EQ(Inked(b, 0, 0, 40, 40), 0);
  EXPECT_EQ(Inked(b, 80, 0, 120, 40), 0);

  // Clipped to the layout rectangle unless NoClip.
  Bitmap c(100, 40, PixelFormat32bppARGB);
  Graphics gc(&c);
  StringFormat noWrap(StringFormatFlagsNoWrap);
  gc.DrawString(L"WWWWWWWWWWWWWWW", -1, &font, RectF(0, 0, 30, 40), &noWrap, &black);
  EXPECT_GT(Inked(c, 0, 0, 30, 40), 10);
  EXPECT_EQ(Inked(c, 31, 0, 100, 40), 0);
}

TEST(Text, CjkTextDraws) {
  Bitmap b(60, 30, PixelFormat32bppARGB);
  Graphics g(&b);
  Font font(L"SimSun", 16, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(255, 0, 0, 0));
  g.DrawString(L"\x4e2d\x6587", -1, &font, PointF(0, 0), &black);
  EXPECT_GT(Inked(b, 0, 0, 60, 30), 20);
}

TEST(Text, FamiliesAndFormats) {
  FontFamily family(L"Times New Roman");
  WCHAR name[32];
  family.GetFamilyName(name);
  EXPECT_STREQ(name, L"Times New Roman");
  EXPECT_TRUE(family.IsAvailable());
  EXPECT_EQ(family.GetEmHeight(FontStyleRegular), 2048);
  EXPECT_GT(family.GetLineSpacing(FontStyleRegular), 2048);
  Font f(&family, 10, FontStyleItalic, UnitPoint);
  EXPECT_EQ(f.GetStyle(), FontStyleItalic);
  EXPECT_GT(f.GetHeight(96.0f), 12);
  Font bad(L"Arial", -3);
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
  StringFormat fmt;
  EXPECT_EQ(fmt.SetAlignment(static_cast<StringAlignment>(7)), InvalidParameter);
}

TEST(Text, PathFromString) {
  GraphicsPath path;
  FontFamily family(L"Arial");
  ASSERT_EQ(path.AddString(L"O", -1, &family, FontStyleRegular, 40, PointF(10, 10), nullptr), Ok);
  EXPECT_GT(path.GetPointCount(), 8);
  RectF bounds;
  path.GetBounds(&bounds);
  EXPECT_GT(bounds.X, 10);
  EXPECT_GT(bounds.Height, 20);
  EXPECT_LT(bounds.Height, 45);
  // The ring of the O: its middle is outside the filled glyph.
  EXPECT_FALSE(path.IsVisible(bounds.X + bounds.Width / 2, bounds.Y + bounds.Height / 2));
}

// Text laid out far from the origin (a caption at the bottom of a large frame) keeps every glyph
// in its path, wherever its rectangle lies.
TEST(Text, PathFromStringFarFromTheOrigin) {
  FontFamily family(L"Arial");
  StringFormat format;
  format.SetLineAlignment(StringAlignmentCenter);
  GraphicsPath nearby;
  ASSERT_EQ(nearby.AddString(L"HELLO", -1, &family, FontStyleRegular, 16, RectF(0, 0, 256, 40), &format), Ok);
  RectF near;
  nearby.GetBounds(&near);
  for (const PointF& at : {PointF(192, 126), PointF(64, 288), PointF(1500, 900)}) {
    GraphicsPath far;
    ASSERT_EQ(far.AddString(L"HELLO", -1, &family, FontStyleRegular, 16, RectF(at.X, at.Y, 256, 40), &format), Ok);
    EXPECT_EQ(far.GetPointCount(), nearby.GetPointCount()) << at.X << "," << at.Y;
    RectF bounds;
    far.GetBounds(&bounds);
    EXPECT_NEAR(bounds.X - at.X, near.X, 0.01) << at.X << "," << at.Y;
    EXPECT_NEAR(bounds.Y - at.Y, near.Y, 0.01) << at.X << "," << at.Y;
    EXPECT_NEAR(bounds.Width, near.Width, 0.01) << at.X << "," << at.Y;
  }
}

// A word far longer than a line (a pasted hash, a hostile caption) is cut at characters into full
// lines, the same whether it stands alone or between short words.
TEST(Text, AWordLongerThanManyLinesIsCutIntoFullLines) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  Font font(L"Arial", 12, FontStyleRegular, UnitPixel);
  std::wstring word(6000, L'm');
  RectF box;
  INT fitted = 0, lines = 0;
  ASSERT_EQ(g.MeasureString(word.c_str(), -1, &font, RectF(0, 0, 200, 1e6f), nullptr, &box, &fitted, &lines), Ok);
  EXPECT_EQ(fitted, 6000);
  EXPECT_LE(box.Width, 200);
  RectF oneLine;
  g.MeasureString(L"mmmmmmmmmm", -1, &font, PointF(0, 0), &oneLine);
  int perLine = static_cast<int>(200 / (oneLine.Width / 10));
  EXPECT_NEAR(lines, 6000 / perLine, 6000 / perLine / 10 + 2);

  std::wstring mixed = L"a few words " + word + L" and more";
  INT mixedLines = 0;
  g.MeasureString(mixed.c_str(), -1, &font, RectF(0, 0, 200, 1e6f), nullptr, &box, &fitted, &mixedLines);
  EXPECT_GE(mixedLines, lines);
  EXPECT_LE(mixedLines, lines + 3);
}

namespace {

// A layout rectangle far beyond any picture (a damaged recording's overlay box) lays out as the
// largest one the text layout carries, in every wrapping and trimming mode.
TEST(Text, RectanglesBeyondAnyPictureLayOutTheText) {
  Bitmap b(64, 32, PixelFormat32bppARGB);
  Graphics g(&b);
  Font font(L"Arial", 14, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(255, 0, 0, 0));
  StringFormat centred, ellipsis, limited(StringFormatFlagsLineLimit);
  centred.SetAlignment(StringAlignmentCenter);
  ellipsis.SetTrimming(StringTrimmingEllipsisCharacter);
  // Centred in a box 85 million pixels wide, the text lies far right of the picture.
  ASSERT_EQ(g.DrawString(L"2024-01-01 00:00:00", -1, &font, RectF(0, 0, 8.5e7f, 40), &centred, &black), Ok);
  EXPECT_EQ(Inked(b, 0, 0, 64, 32), 0);
  for (const StringFormat* format : {&centred, &ellipsis, &limited}) {
    for (const RectF& box : {RectF(0, 0, 8.5e7f, 40), RectF(0, 0, 40, 8.5e7f), RectF(0, 0, 3e38f, 3e38f)}) {
      EXPECT_EQ(g.DrawString(L"2024-01-01 00:00:00", -1, &font, box, format, &black), Ok);
      RectF measured;
      EXPECT_EQ(g.MeasureString(L"2024-01-01", -1, &font, box, format, &measured), Ok);
      EXPECT_GT(measured.Width, 0);
    }
  }
}

}  // namespace
