// Pixel tests of the GDI drawing rules: figures, raster operations, clipping, regions and paths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "GdiTestSupport.h"
#include "platform/base/Geometry.h"

namespace {

// One figure drawn on a new canvas of 6 by 5 pixels. The expected picture has one line per row,
// with '#' for a painted pixel and '.' for background.
struct ShapeCase {
  const char* name;
  std::function<void(HDC)> draw;
  const char* want;
};

TEST(GdiDrawing, FiguresFollowTheEdgeRules) {
  const ShapeCase cases[] = {
      {"rectangle outline lies inside, right and bottom excluded",
       [](HDC dc) {
         // Without a brush only the outline appears. The box from (1,1) to (5,4) covers columns 1
         // to 4 and rows 1 to 3.
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 1, 1, 5, 4);
       },
       "......\n.####.\n.#..#.\n.####.\n......\n"},
      {"rectangle with a null pen is one pixel smaller",
       [](HDC dc) {
         // With no outline, the column and row where the right and bottom border would be stay
         // empty: the same box now fills columns 1 to 3 and rows 1 to 2.
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 1, 1, 5, 4);
       },
       "......\n.###..\n.###..\n......\n......\n"},
      {"LineTo leaves its end point unpainted",
       [](HDC dc) {
         MoveToEx(dc, 1, 2, nullptr);
         LineTo(dc, 5, 2);
       },
       "......\n......\n.####.\n......\n......\n"},
      {"diagonal line",
       [](HDC dc) {
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 4, 4);
       },
       "#.....\n.#....\n..#...\n...#..\n......\n"},
      {"FillRect excludes right and bottom",
       [](HDC dc) {
         // Columns 2 and 3, rows 1 and 2.
         RECT r{2, 1, 4, 3};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       "......\n..##..\n..##..\n......\n......\n"},
      {"FrameRect",
       [](HDC dc) {
         // The frame is painted with the brush, one pixel wide and inside the rectangle. The
         // selected pen plays no part.
         RECT r{0, 0, 4, 4};
         FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       },
       "####..\n#..#..\n#..#..\n####..\n......\n"},
      {"polygon fill excludes its right and bottom edges",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // Same corners as the rectangle cases and also without a pen, yet the fill is 4 by 3
         // pixels instead of 3 by 2. Polygon does not shrink the way Rectangle does.
         POINT pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, pts, 4);
       },
       "......\n.####.\n.####.\n.####.\n......\n"},
      {"ellipse stays inside its rectangle",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // Same edge rule as for rectangles: columns 0 to 5 and rows 0 to 4.
         Ellipse(dc, 0, 0, 6, 5);
       },
       ".####.\n######\n######\n######\n.####.\n"},
      {"ellipse outline",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         // The outline must have the same silhouette as the filled ellipse above.
         Ellipse(dc, 0, 0, 6, 5);
       },
       ".####.\n#....#\n#....#\n#....#\n.####.\n"},
      {"null pen draws nothing",
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 5, 0);
       },
       "......\n......\n......\n......\n......\n"},
      {"wide pen",
       [](HDC dc) {
         // A width of 3 spreads the line over rows 1 to 3, and the ends reach one pixel further on
         // both sides, giving columns 0 to 5.
         HPEN pen = CreatePen(PS_SOLID, 3, 0);
         HGDIOBJ old = SelectObject(dc, pen);
         MoveToEx(dc, 1, 2, nullptr);
         LineTo(dc, 4, 2);
         // The old pen goes back first, because an object still selected into a DC can't be
         // deleted.
         SelectObject(dc, old);
         DeleteObject(pen);
       },
       "......\n######\n######\n######\n......\n"},
  };
  for (const auto& c : cases) {
    // A new canvas for each case keeps selected pens and brushes from leaking into the next one.
    Canvas cv(6, 5);
    c.draw(cv.dc);
    EXPECT_EQ(cv.Map(), c.want) << c.name;
  }
}

TEST(GdiDrawing, DashedPenLeavesGapsInTransparentMode) {
  Canvas cv(30, 1);
  // The dots are three pixels on and three off, so 12 pixels give columns 0 to 2 and 6 to 8.
  HPEN pen = CreatePen(PS_DOT, 1, 0);
  SelectObject(cv.dc, pen);
  SetBkMode(cv.dc, TRANSPARENT);
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 12, 0);
  EXPECT_EQ(cv.Map(), "###...###.....................\n");
  // In opaque mode the gaps take the background colour. Column 4 lies in the gap from 3 to 5 and
  // turns red.
  SetBkMode(cv.dc, OPAQUE);
  SetBkColor(cv.dc, RGB(255, 0, 0));
  MoveToEx(cv.dc, 0, 0, nullptr);
  LineTo(cv.dc, 6, 0);
  EXPECT_EQ(cv.At(4, 0), RGB(255, 0, 0));
  SelectObject(cv.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiDrawing, Rop2Modes) {
  // The modes work on the bits of each colour channel. R2_XORPEN, for example, gives 0xF0 ^ 0xFF =
  // 0x0F for red and 0x0F ^ 0xFF = 0xF0 for green, and R2_NOTXORPEN is the inverse of that.
  struct Case {
    int rop;
    COLORREF pen, dst, want;
  } cases[] = {
      {R2_COPYPEN, RGB(10, 20, 30), RGB(200, 200, 200), RGB(10, 20, 30)},
      {R2_XORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x0F, 0xF0, 0xFF)},
      {R2_NOTXORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0xF0, 0x0F, 0x00)},
      {R2_NOT, RGB(1, 2, 3), RGB(0x0F, 0xF0, 0x00), RGB(0xF0, 0x0F, 0xFF)},
      {R2_BLACK, RGB(1, 2, 3), RGB(9, 9, 9), RGB(0, 0, 0)},
      {R2_WHITE, RGB(1, 2, 3), RGB(9, 9, 9), RGB(255, 255, 255)},
      {R2_NOP, RGB(1, 2, 3), RGB(9, 9, 9), RGB(9, 9, 9)},
      {R2_MASKPEN, RGB(0xF0, 0xFF, 0x0F), RGB(0x3C, 0x3C, 0x3C), RGB(0x30, 0x3C, 0x0C)},
      {R2_MERGEPEN, RGB(0xF0, 0x00, 0x0F), RGB(0x0F, 0x01, 0x00), RGB(0xFF, 0x01, 0x0F)},
      {R2_NOTCOPYPEN, RGB(0xFF, 0, 0x0F), RGB(9, 9, 9), RGB(0, 0xFF, 0xF0)},
  };
  for (const auto& c : cases) {
    Canvas cv(3, 1, c.dst);
    HPEN pen = CreatePen(PS_SOLID, 1, c.pen);
    SelectObject(cv.dc, pen);
    SetROP2(cv.dc, c.rop);
    MoveToEx(cv.dc, 0, 0, nullptr);
    // Paints columns 0 and 1. Column 2 is the excluded end point and must keep dst, whatever the
    // mode.
    LineTo(cv.dc, 2, 0);
    EXPECT_EQ(cv.At(0, 0), c.want) << "rop2 " << c.rop;
    EXPECT_EQ(cv.At(2, 0), c.dst) << "end point untouched, rop2 " << c.rop;
    SelectObject(cv.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(GdiDrawing, XorDrawnTwiceRestores) {
  Canvas cv(20, 20, RGB(30, 90, 150));
  // A diagonal of another colour makes the background uneven, so a restore that merely repainted
  // one flat colour would be noticed.
  for (int i = 0; i < 20; ++i) cv.bits[i * 20 + i] = 0x00123456;
  std::vector<DWORD> before(cv.bits, cv.bits + 400);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  SelectObject(cv.dc, pen);
  SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
  // Each of these modes undoes itself: d ^ p ^ p = d, and inverting twice gives the start value.
  for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
    SetROP2(cv.dc, rop);
    // Both figures overlap, so some pixels change twice within one pass. The second pass must
    // touch exactly the same pixels for the picture to come back.
    for (int pass = 0; pass < 2; ++pass) {
      Rectangle(cv.dc, 2, 3, 15, 17);
      Ellipse(cv.dc, 1, 1, 19, 12);
      if (pass == 0) {
        // Makes sure the first pass drew something. Otherwise the restore check would pass
        // trivially.
        EXPECT_NE(std::vector<DWORD>(cv.bits, cv.bits + 400), before) << rop;
      }
    }
    EXPECT_EQ(std::vector<DWORD>(cv.bits, cv.bits + 400), before) << rop;
  }
  RECT r{3, 3, 12, 9};
  // The focus rectangle is drawn by inversion too, so drawing it again removes it.
  DrawFocusRect(cv.dc, &r);
  EXPECT_NE(std::vector<DWORD>(cv.bits, cv.bits + 400), before);
  DrawFocusRect(cv.dc, &r);
  EXPECT_EQ(std::vector<DWORD>(cv.bits, cv.bits + 400), before);
  SelectObject(cv.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiDrawing, BitBltRasterOperations) {
  // Source, destination and brush are combined bit by bit. MERGECOPY is source AND brush: 0xF0 &
  // 0x3C = 0x30. SRCERASE is source AND NOT destination: 0xFF & ~0x0F = 0xF0. The brush is 0 where
  // the operation does not use it.
  struct Case {
    DWORD rop;
    COLORREF src, dst, brush, want;
  } cases[] = {
      {SRCCOPY, RGB(1, 2, 3), RGB(9, 9, 9), 0, RGB(1, 2, 3)},
      {SRCAND, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0x3C, 0x3C), 0, RGB(0x30, 0x0C, 0x3C)},
      {SRCPAINT, RGB(0xF0, 0x00, 0x01), RGB(0x0F, 0x10, 0x00), 0, RGB(0xFF, 0x10, 0x01)},
      {SRCINVERT, RGB(0xFF, 0x0F, 0x00), RGB(0x0F, 0x0F, 0x0F), 0, RGB(0xF0, 0x00, 0x0F)},
      {NOTSRCCOPY, RGB(0xFF, 0x0F, 0x00), RGB(9, 9, 9), 0, RGB(0x00, 0xF0, 0xFF)},
      {DSTINVERT, RGB(1, 1, 1), RGB(0xFF, 0x0F, 0x00), 0, RGB(0x00, 0xF0, 0xFF)},
      {BLACKNESS, RGB(1, 1, 1), RGB(9, 9, 9), 0, RGB(0, 0, 0)},
      {WHITENESS, RGB(1, 1, 1), RGB(9, 9, 9), 0, RGB(255, 255, 255)},
      {PATCOPY, RGB(1, 1, 1), RGB(9, 9, 9), RGB(7, 8, 9), RGB(7, 8, 9)},
      {PATINVERT, RGB(1, 1, 1), RGB(0x0F, 0, 0), RGB(0xFF, 0, 0x01), RGB(0xF0, 0, 0x01)},
      {MERGECOPY, RGB(0xF0, 0x0F, 0xFF), RGB(9, 9, 9), RGB(0x3C, 0x3C, 0x3C), RGB(0x30, 0x0C, 0x3C)},
      {SRCERASE, RGB(0xFF, 0xFF, 0x00), RGB(0x0F, 0xF0, 0xFF), 0, RGB(0xF0, 0x0F, 0x00)},
  };
  for (const auto& c : cases) {
    Canvas src(2, 2, c.src), dst(2, 2, c.dst);
    HBRUSH br = CreateSolidBrush(c.brush);
    HGDIOBJ oldBrush = SelectObject(dst.dc, br);
    // One pixel of the 2 by 2 canvas is copied, so (1,1) must keep its colour.
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.At(0, 0), c.want) << std::hex << c.rop;
    EXPECT_EQ(dst.At(1, 1), c.dst) << std::hex << c.rop;
    SelectObject(dst.dc, oldBrush);
    DeleteObject(br);
  }
}

TEST(GdiDrawing, StretchBltScalesAndMirrors) {
  Canvas src(2, 1), dst(4, 2);
  // Stored pixels hold red in the high byte and blue in the low one, the reverse of RGB(). So
  // 0x0000FF is blue, the colour that the maps below show as '.'.
  src.bits[0] = 0x000000;
  src.bits[1] = 0x0000FF;
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Map(RGB(0, 0, 255)), "##..\n##..\n");
  // A negative width starts at column 4 and runs to the left, which mirrors the picture. The
  // height is 1, so the second row keeps the result of the first copy.
  EXPECT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Map(RGB(0, 0, 255)), "..##\n##..\n");
  SetStretchBltMode(dst.dc, HALFTONE);
  Canvas wide(4, 1);
  for (int i = 0; i < 4; ++i) wide.bits[i] = i < 2 ? 0x000000 : 0x0000FF;
  // Halftone averages the four pixels: (0 + 0 + 255 + 255) / 4 = 127, rounded down.
  StretchBlt(dst.dc, 0, 0, 1, 1, wide.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 127));
}

TEST(GdiDrawing, AlphaBlendAndTransparentBlt) {
  Canvas src(2, 2, RGB(200, 100, 0)), dst(2, 2, RGB(0, 0, 0));
  // A constant alpha of 128 over black gives 200 * 128 / 255 = 100 and 100 * 128 / 255 = 50.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, half));
  EXPECT_EQ(dst.At(0, 0), RGB(100, 50, 0));
  // The two ends of the range must be exact: 0 leaves the destination as it was, and 255 copies
  // the source without rounding loss.
  BLENDFUNCTION none{AC_SRC_OVER, 0, 0, 0}, full{AC_SRC_OVER, 0, 255, 0};
  AlphaBlend(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, 1, 1, none);
  EXPECT_EQ(dst.At(1, 1), RGB(0, 0, 0));
  AlphaBlend(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, 1, 1, full);
  EXPECT_EQ(dst.At(1, 1), RGB(200, 100, 0));
  // Per-pixel alpha: premultiplied source at half coverage over white.
  Canvas pre(1, 1), back(1, 1, RGB(255, 255, 255));
  pre.bits[0] = 0x80400000;  // alpha 128, red 64 (premultiplied)
  BLENDFUNCTION pp{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(AlphaBlend(back.dc, 0, 0, 1, 1, pre.dc, 0, 0, 1, 1, pp));
  // The source is added as it is, already multiplied, and the white below contributes 255 - 128 =
  // 127 to each channel.
  EXPECT_EQ(back.At(0, 0), RGB(64 + 127, 127, 127));
  // A source rectangle outside the source fails.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 1, 1, 2, 2, half));
  // Negative sizes, which StretchBlt accepts as mirroring, are refused here.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1, half));

  Canvas key(2, 1), target(4, 1, RGB(9, 9, 9));
  key.bits[0] = 0;       // black: left out
  key.bits[1] = 0xFF00;  // green
  // Each source pixel is stretched to two. The black pair is skipped, so columns 0 and 1 keep the
  // old colour.
  EXPECT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 1, key.dc, 0, 0, 2, 1, RGB(0, 0, 0)));
  EXPECT_EQ(target.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(target.At(1, 0), RGB(9, 9, 9));
  EXPECT_EQ(target.At(2, 0), RGB(0, 255, 0));
  EXPECT_EQ(target.At(3, 0), RGB(0, 255, 0));
}

TEST(GdiDrawing, MonochromeConversions) {
  Canvas color(3, 1);
  color.bits[0] = 0xFFFFFF;
  color.bits[1] = 0x123456;
  color.bits[2] = 0xFFFFFF;
  HDC mdc = CreateCompatibleDC(color.dc);
  HBITMAP mono = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  // Colour to monochrome: the source's background colour becomes white, the rest black.
  SetBkColor(color.dc, RGB(0x12, 0x34, 0x56));
  BitBlt(mdc, 0, 0, 3, 1, color.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(255, 255, 255));
  // Monochrome to colour: black takes the text colour, white the background colour.
  Canvas out(3, 1);
  // In this direction the colours of the destination DC count, whereas the conversion above used
  // those of the source DC.
  SetTextColor(out.dc, RGB(255, 0, 0));
  SetBkColor(out.dc, RGB(0, 0, 255));
  BitBlt(out.dc, 0, 0, 3, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(out.At(1, 0), RGB(0, 0, 255));
  // A bitmap compatible with a memory DC holding its first (monochrome) bitmap is monochrome.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP cb = CreateCompatibleBitmap(fresh, 4, 4);
  BITMAP bm{};
  GetObject(cb, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(cb);
  DeleteDC(fresh);
  // The old bitmap is selected back before the deletions, because a selected object can't be
  // deleted.
  SelectObject(mdc, old);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST(GdiDrawing, ClipRegionsLimitDrawing) {
  Canvas cv(8, 6);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 8, 6};
  // Covers columns 1 to 3 and rows 1 to 2.
  HRGN rgn = CreateRectRgn(1, 1, 4, 3);
  EXPECT_EQ(SelectClipRgn(cv.dc, rgn), SIMPLEREGION);
  DeleteObject(rgn);  // the DC keeps its own copy
  // Taking out the single pixel (2,1) leaves a shape that is no longer one rectangle, hence
  // COMPLEXREGION.
  EXPECT_EQ(ExcludeClipRect(cv.dc, 2, 1, 3, 2), COMPLEXREGION);
  // Filling the whole canvas makes the clip shape itself visible in the map.
  FillRect(cv.dc, &all, black);
  EXPECT_EQ(cv.Map(), "........\n.#.#....\n.###....\n........\n........\n........\n");
  RECT box;
  EXPECT_EQ(GetClipBox(cv.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.bottom, 3);

  // SaveDC/RestoreDC brings the clip back; the viewport origin moves drawing and clip box.
  cv.Fill(RGB(255, 255, 255));
  // A null region removes the clip.
  SelectClipRgn(cv.dc, nullptr);
  int saved = SaveDC(cv.dc);
  // This clip is narrower than the canvas and must disappear with RestoreDC, which the clip box
  // width of 8 confirms.
  IntersectClipRect(cv.dc, 0, 0, 2, 2);
  FillRect(cv.dc, &all, black);
  EXPECT_TRUE(RestoreDC(cv.dc, saved));
  EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 8);
  // Logical (0,0) now lies at pixel (5,3), so the one-pixel rectangle lands there.
  SetViewportOrgEx(cv.dc, 5, 3, nullptr);
  RECT one{0, 0, 1, 1};
  FillRect(cv.dc, &one, black);
  EXPECT_EQ(cv.Map(), "##......\n##......\n........\n.....#..\n........\n........\n");
  GetClipBox(cv.dc, &box);
  // The clip box is reported in logical coordinates: 0 - 5 = -5 and 0 - 3 = -3.
  EXPECT_EQ(box.left, -5);
  EXPECT_EQ(box.top, -3);

  // A path used as clip.
  Canvas pc(6, 4);
  BeginPath(pc.dc);
  // Inside a path this call paints nothing and records the figure. The resulting clip covers
  // columns 1 to 3 and rows 1 to 2, the same area as a rectangle drawn without a pen.
  Rectangle(pc.dc, 1, 1, 5, 4);
  EndPath(pc.dc);
  EXPECT_TRUE(SelectClipPath(pc.dc, RGN_COPY));
  RECT whole{0, 0, 6, 4};
  FillRect(pc.dc, &whole, black);
  EXPECT_EQ(pc.Map(), "......\n.###..\n.###..\n......\n");
}

TEST(GdiRegions, CombineModes) {
  // The sources are a square from 0 to 6 and one from 2 to 10, overlapping from 2 to 6. The points
  // (3,3) and (5,5) lie in both, (0,0) just in the first and (9,9) just in the second, which tells
  // the modes apart.
  struct Case {
    int mode;
    int kind;
    RECT box;
    bool at[4];  // (0,0) (3,3) (5,5) (9,9)
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {2, 2, 6, 6}, {false, true, true, false}},
      {RGN_OR, COMPLEXREGION, {0, 0, 10, 10}, {true, true, true, true}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 10, 10}, {true, false, false, true}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 6, 6}, {true, false, false, false}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 6, 6}, {true, true, true, false}},
  };
  for (const auto& c : cases) {
    // CombineRgn writes into an existing region, so d is created empty first.
    HRGN a = CreateRectRgn(0, 0, 6, 6), b = CreateRectRgn(2, 2, 10, 10), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    const POINT pts[] = {{0, 0}, {3, 3}, {5, 5}, {9, 9}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PtInRegion(d, pts[i].x, pts[i].y) != 0, c.at[i]) << c.mode << " " << i;
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
}

TEST(GdiRegions, ShapesAndQueries) {
  HRGN r = CreateRectRgn(0, 0, 10, 10);
  HRGN same = CreateRectRgn(10, 10, 0, 0);  // corners in any order
  EXPECT_TRUE(EqualRgn(r, same));
  EXPECT_EQ(OffsetRgn(same, 5, 0), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(r, same));
  EXPECT_FALSE(PtInRegion(r, 10, 5));  // right edge excluded
  // The first rectangle shares the single pixel (9,9) with the region. The second begins at the
  // excluded right edge and so shares nothing.
  RECT inside{9, 9, 20, 20}, outside{10, 0, 20, 5};
  EXPECT_TRUE(RectInRegion(r, &inside));
  EXPECT_FALSE(RectInRegion(r, &outside));

  // A self-crossing star: the centre is outside with ALTERNATE and inside with WINDING.
  POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 10, 10));
  EXPECT_TRUE(PtInRegion(wind, 10, 10));
  // The tip of the star is enclosed once, so it is inside under both rules.
  EXPECT_TRUE(PtInRegion(alt, 10, 3));

  HRGN e = CreateEllipticRgn(0, 0, 10, 10);
  RECT box;
  EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 10);
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_TRUE(PtInRegion(e, 5, 5));
  HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  // The rounding affects just the corners. The middle of the top edge belongs to the region.
  EXPECT_TRUE(PtInRegion(rr, 10, 0));

  // One array holds both squares, and counts splits it into four points each. The point (7,2) lies
  // in the gap between them.
  POINT two[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {10, 0}, {14, 0}, {14, 4}, {10, 4}};
  INT counts[] = {4, 4};
  HRGN pp = CreatePolyPolygonRgn(two, counts, 2, ALTERNATE);
  EXPECT_TRUE(PtInRegion(pp, 12, 2));
  EXPECT_FALSE(PtInRegion(pp, 7, 2));
  // A null buffer asks for the size needed: the header plus one rectangle for each square.
  DWORD size = GetRegionData(pp, 0, nullptr);
  EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));

  // Filling and framing a region.
  Canvas cv(6, 4);
  HRGN f = CreateRectRgn(1, 0, 5, 4);
  EXPECT_TRUE(FrameRgn(cv.dc, f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1));
  EXPECT_EQ(cv.Map(), ".####.\n.#..#.\n.#..#.\n.####.\n");

  for (HRGN h : {r, same, alt, wind, e, rr, pp, f}) EXPECT_TRUE(DeleteObject(h));
  // Bad input fails cleanly.
  EXPECT_EQ(CreatePolygonRgn(star, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(star, 5, 7), nullptr);
  EXPECT_EQ(CombineRgn(nullptr, nullptr, nullptr, RGN_OR), ERROR);
  // The corners are 4,000,000,000 apart, more than a signed 32-bit number holds, so the edge
  // calculation needs wider arithmetic to find that (0,0) is inside.
  POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  HRGN big = CreatePolygonRgn(huge, 3, ALTERNATE);
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(PtInRegion(big, 0, 0));
  DeleteObject(big);
}

TEST(GdiObjects, InvalidHandlesFail) {
  // A made-up value that no create call returned. The calls below must refuse it instead of using
  // it as a pointer.
  HGDIOBJ bogus = reinterpret_cast<HGDIOBJ>(uintptr_t(0x12345));
  Canvas cv(2, 2);
  EXPECT_EQ(SelectObject(cv.dc, bogus), nullptr);
  EXPECT_FALSE(DeleteObject(bogus));
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(bogus)));
  EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(bogus), 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(cv.dc, 5, 5), CLR_INVALID);
  EXPECT_FALSE(BitBlt(cv.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  // BLACKNESS does not read a source, so a null source DC is accepted here, unlike with SRCCOPY.
  EXPECT_TRUE(BitBlt(cv.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
  EXPECT_EQ(CreateDC("PRINTER", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(cv.dc, -1, 5), nullptr);
  // 2^20 by 2^20 pixels of 4 bytes would be 2^42 bytes. The size must be computed without overflow
  // so that the request is refused.
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
  // A deleted handle stays dead even when its slot is used again.
  HBRUSH b = CreateSolidBrush(0);
  EXPECT_TRUE(DeleteObject(b));
  HBRUSH again = CreateSolidBrush(0);
  // The old handle must not delete the new brush, even if both use the same slot.
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(again));
  // An object selected into a DC cannot be deleted; a bitmap goes into one DC at a time.
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ oldPen = SelectObject(cv.dc, pen);
  EXPECT_FALSE(DeleteObject(pen));
  SelectObject(cv.dc, oldPen);
  EXPECT_TRUE(DeleteObject(pen));
  HDC other = CreateCompatibleDC(cv.dc);
  // The bitmap is already selected into cv.dc, so the second DC refuses it, and the first still
  // holds it afterwards.
  EXPECT_EQ(SelectObject(other, cv.bm), nullptr);
  DeleteDC(other);
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_BITMAP), cv.bm);
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

TEST(GdiObjects, GetObjectDescribesObjects) {
  LOGPEN lp{};
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  // On success the return value is the number of bytes written.
  EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), int(sizeof(LOGPEN)));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof(back), &back), int(sizeof(LOGFONT)));
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  HBITMAP bm = CreateBitmap(7, 3, 1, 32, nullptr);
  BITMAP info{};
  EXPECT_EQ(GetObject(bm, sizeof(info), &info), int(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 7);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // The casts bring the three handle kinds to one type, which the list in the loop needs.
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(bm)})
    EXPECT_TRUE(DeleteObject(h));
}

TEST(GdiDcTarget, StoreDcDrawsWithOriginAndClip) {
  // The DC draws straight into this memory, so the vector must live until DeleteDC.
  std::vector<DWORD> store(8 * 4, 0xFFFFFF);
  gdi::DcTarget t;
  t.bits = reinterpret_cast<BYTE*>(store.data());
  t.width = 8;
  t.height = 4;
  // Bytes per row: 8 pixels of 4 bytes.
  t.stride = 32;
  t.origin = POINT{2, 1};
  t.clipped = true;
  // The clip is given in pixels of the store, not relative to the origin. The oversized fill below
  // therefore ends up in columns 2 to 5 and rows 1 to 2.
  t.clip = {RECT{2, 1, 6, 3}};
  HDC dc = gdi::CreateDcForStore(t);
  ASSERT_NE(dc, nullptr);
  RECT r{-5, -5, 100, 100};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  std::string map;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) map += store[size_t(y) * 8 + x] == 0xFFFFFF ? '.' : '#';
    map += '\n';
  }
  EXPECT_EQ(map, "........\n..####..\n..####..\n........\n");
  // The viewport origin adds to the store's own origin: 2 + 1 = 3 across, and 1 + 0 = 1 down.
  SetViewportOrgEx(dc, 1, 0, nullptr);
  // Logical columns 0 to 2 become 3 to 5 in the store. Downwards the rectangle would reach row 6,
  // but the first clip still ends it at 3.
  IntersectClipRect(dc, 0, 0, 2, 5);
  gdi::DcTarget got;
  ASSERT_TRUE(gdi::GetDcTarget(dc, &got));
  EXPECT_EQ(got.bits, t.bits);
  EXPECT_EQ(got.origin.x, 3);
  EXPECT_EQ(got.origin.y, 1);
  ASSERT_TRUE(got.clipped);
  ASSERT_EQ(got.clip.size(), 1u);
  EXPECT_EQ(got.clip[0].left, 3);
  EXPECT_EQ(got.clip[0].right, 5);
  EXPECT_EQ(got.clip[0].bottom, 3);
  EXPECT_TRUE(DeleteDC(dc));
  // Once the DC is deleted, its target can no longer be queried.
  EXPECT_FALSE(gdi::GetDcTarget(dc, &got));
}

TEST(GdiDcTarget, DisplayDcIsTheScreen) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), gdi::ScreenWidth());
  std::vector<DWORD> pixels(4 * 3, 0x00ABCDEF);
  gdi::DcTarget s;
  s.bits = reinterpret_cast<BYTE*>(pixels.data());
  s.width = 4;
  s.height = 3;
  s.stride = 16;
  // The screen DC was created before this call, yet it reports the new size and pixels, so it
  // looks up the store at each use.
  gdi::SetScreenStore(s);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 3);
  EXPECT_EQ(GetPixel(screen, 1, 1), RGB(0xAB, 0xCD, 0xEF));
  // An empty target detaches the vector before it goes out of scope and brings back the default
  // size, so later tests don't draw into freed memory.
  gdi::SetScreenStore(gdi::DcTarget{});
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), gdi::kDefaultScreenWidth);
  DeleteDC(screen);
}

}  // namespace
