#include <gtest/gtest.h>

#include "GdiTestSupport.h"

namespace {

HFONT BigFont() {
  return CreateFont(-60, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

int Count(const Canvas& c, COLORREF colour, int x0 = 0, int x1 = -1) {
  if (x1 < 0) x1 = c.w;
  int n = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = x0; x < x1; ++x) n += c.At(x, y) == colour;
  return n;
}

// Text recorded into a path is the outline of its characters: filling the path paints where the
// text would be drawn, and stroking it paints only the edges.
TEST(TextPath, TextOutlinesJoinThePath) {
  Canvas drawn(200, 80), filled(200, 80), stroked(200, 80);
  HFONT font = BigFont();
  SIZE size{};
  for (Canvas* c : {&drawn, &filled, &stroked}) {
    SelectObject(c->dc, font);
    SetBkMode(c->dc, TRANSPARENT);
  }
  GetTextExtentPoint32(drawn.dc, "HI", 2, &size);
  SetTextColor(drawn.dc, RGB(0, 0, 0));
  TextOut(drawn.dc, 10, 5, "HI", 2);

  SelectObject(filled.dc, GetStockObject(NULL_PEN));
  SelectObject(filled.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(BeginPath(filled.dc));
  ASSERT_TRUE(TextOut(filled.dc, 10, 5, "HI", 2));
  ASSERT_TRUE(EndPath(filled.dc));
  ASSERT_TRUE(FillPath(filled.dc));

  SelectObject(stroked.dc, GetStockObject(BLACK_PEN));
  BeginPath(stroked.dc);
  TextOut(stroked.dc, 10, 5, "HI", 2);
  EndPath(stroked.dc);
  ASSERT_TRUE(StrokePath(stroked.dc));

  const int text = Count(drawn, RGB(0, 0, 0));
  const int fill = Count(filled, RGB(0, 0, 0));
  ASSERT_GT(text, 300);
  // The filled outline covers what drawing the text covers, give or take the edge pixels.
  EXPECT_NEAR(fill, text, text / 5);
  int both = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x) both += drawn.At(x, y) == RGB(0, 0, 0) && filled.At(x, y) == RGB(0, 0, 0);
  EXPECT_GT(both, text * 8 / 10);
  // Stroking draws the edges only: fewer pixels, and nothing beyond the text's cell.
  const int stroke = Count(stroked, RGB(0, 0, 0));
  EXPECT_GT(stroke, 50);
  EXPECT_LT(stroke, fill);
  EXPECT_EQ(Count(filled, RGB(0, 0, 0), 10 + size.cx + 2), 0);
  EXPECT_EQ(Count(filled, RGB(0, 0, 0), 0, 8), 0);
  DeleteObject(font);
}

// A path of text can clip later drawing to the characters' shapes.
TEST(TextPath, TextPathClipsDrawing) {
  Canvas c(200, 80);
  HFONT font = BigFont();
  SelectObject(c.dc, font);
  BeginPath(c.dc);
  TextOut(c.dc, 10, 5, "O", 1);
  EndPath(c.dc);
  ASSERT_TRUE(SelectClipPath(c.dc, RGN_COPY));
  RECT all{0, 0, 200, 80};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(c.dc, &all, red);
  const int inside = Count(c, RGB(255, 0, 0));
  EXPECT_GT(inside, 200);
  EXPECT_LT(inside, 200 * 80 / 4);
  EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255));
  DeleteObject(red);
  DeleteObject(font);
}

}  // namespace
