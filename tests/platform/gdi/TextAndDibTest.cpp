// Text measuring and drawing, and DIB conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GdiTestSupport.h"

namespace {

// A negative height sets the character height, a positive one the whole cell. The caller owns the
// font and must delete it. Since `lf` starts zeroed and at most LF_FACESIZE - 1 bytes are copied,
// the face name stays terminated.
HFONT MakeFont(int height, int weight = FW_NORMAL, const char* face = "Arial") {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

TEST(GdiText, ExtentsGrowWithText) {
  Canvas cv(10, 10);
  HFONT f = MakeFont(-16);
  HGDIOBJ old = SelectObject(cv.dc, f);
  int last = 0;
  // Each string starts with the one before it, so the widths must climb.
  for (const char* s : {"", "i", "ii", "iii W", "iii WWW"}) {
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc, s, int(std::strlen(s)), &sz));
    EXPECT_GE(sz.cx, last) << s;
    // The empty string may measure 0, equal to the starting `last`, so only non-empty strings must
    // grow strictly. Its height must still be positive.
    if (*s) {
      EXPECT_GT(sz.cx, last) << s;
    }
    last = sz.cx;
    EXPECT_GT(sz.cy, 0);
  }
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(cv.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 16);
  // With a height of -16 the characters take 16 pixels and internal leading is the rest of the
  // cell: a cell of 19 would give 3.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 16);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  // A positive height asks for the cell height.
  HFONT cell = MakeFont(20);
  SelectObject(cv.dc, cell);
  GetTextMetrics(cv.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 20);
  // Bold text is wider; bigger text is wider.
  SIZE normal{}, bold{}, big{};
  SelectObject(cv.dc, f);
  GetTextExtentPoint32(cv.dc, "Montaro", 7, &normal);
  HFONT b = MakeFont(-16, FW_BOLD);
  SelectObject(cv.dc, b);
  GetTextExtentPoint32(cv.dc, "Montaro", 7, &bold);
  HFONT large = MakeFont(-32);
  SelectObject(cv.dc, large);
  GetTextExtentPoint32(cv.dc, "Montaro", 7, &big);
  EXPECT_GT(bold.cx, normal.cx);
  // Doubling the height should roughly double the width; the factor 3/2 leaves room for rounded
  // glyph widths. A normal width of 50 needs more than 75.
  EXPECT_GT(big.cx, normal.cx * 3 / 2);
  INT widths[3];
  // The range includes both ends, so 'a' to 'c' fills all three entries.
  ASSERT_TRUE(GetCharWidth32(cv.dc, 'a', 'c', widths));
  EXPECT_GT(widths[0], 0);
  // Puts the original font back first, because a font must not be deleted while a DC still has it
  // selected.
  SelectObject(cv.dc, old);
  for (HFONT h : {f, cell, b, large}) DeleteObject(h);
}

TEST(GdiText, TextOutPaintsInsideItsCell) {
  Canvas cv(120, 40);
  HFONT f = MakeFont(-20);
  SelectObject(cv.dc, f);
  SetBkMode(cv.dc, TRANSPARENT);
  // Pure blue differs from its red/blue-swapped value, so mixed-up channels would fail the pixel
  // comparison below.
  SetTextColor(cv.dc, RGB(0, 0, 255));
  ASSERT_TRUE(TextOut(cv.dc, 10, 5, "Hello", 5));
  SIZE sz{};
  GetTextExtentPoint32(cv.dc, "Hello", 5, &sz);
  int inside = 0, outside = 0;
  for (int y = 0; y < cv.h; ++y)
    for (int x = 0; x < cv.w; ++x) {
      if (cv.At(x, y) == RGB(255, 255, 255)) continue;
      EXPECT_EQ(cv.At(x, y), RGB(0, 0, 255));  // no antialiasing
      // Two extra columns on the right tolerate ink that reaches past the measured width.
      bool in = x >= 10 && x < 10 + sz.cx + 2 && y >= 5 && y < 5 + sz.cy;
      (in ? inside : outside)++;
    }
  // Without a minimum of ink, a canvas left blank would pass the other checks.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // Opaque mode fills the cell with the background colour; bad input fails or draws nothing.
  cv.Fill(RGB(255, 255, 255));
  SetBkMode(cv.dc, OPAQUE);
  SetBkColor(cv.dc, RGB(255, 255, 0));
  TextOut(cv.dc, 0, 0, "x", 1);
  EXPECT_EQ(cv.At(0, 0), RGB(255, 255, 0));
  EXPECT_FALSE(TextOut(cv.dc, 0, 0, "x", -1));
  // Three stray bytes plus seven characters make the count of 10. The text is not valid UTF-8, yet
  // the call must still succeed.
  EXPECT_TRUE(TextOut(cv.dc, 0, 0, "\xff\xfe\x80 broken", 10));
  SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiText, DrawTextFormats) {
  Canvas cv(200, 100);
  HFONT f = MakeFont(-14);
  SelectObject(cv.dc, f);
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc, &tm);
  SIZE sz{};
  GetTextExtentPoint32(cv.dc, "Hello world", 11, &sz);

  RECT calc{10, 10, 10, 10};
  // The rectangle starts empty at (10, 10), and the size is taken as differences because
  // DT_CALCRECT moves the right and bottom edges.
  int h = DrawText(cv.dc, "Hello world", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, tm.tmHeight);
  EXPECT_EQ(calc.right - calc.left, sz.cx);
  EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);

  // Word breaks stack lines; DT_CALCRECT measures without drawing.
  RECT narrow{0, 0, sz.cx / 2 + 5, 0};
  // Half the text width plus 5 is too narrow for both words, so the break at the space gives two
  // lines.
  h = DrawText(cv.dc, "Hello world", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_EQ(cv.Map().find('#'), std::string::npos);
  RECT lines{0, 0, 100, 0};
  // "\r\n" counts as one break, so the text has three lines, not four.
  EXPECT_EQ(DrawText(cv.dc, "a\nb\r\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

  // Centred in both directions on one line.
  RECT box{0, 0, 200, 100};
  SetBkMode(cv.dc, TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE. The result is the distance from the box top
  // to the text bottom: a cell of 16 gives top 42 and result 58.
  int r = DrawText(cv.dc, "Hello world", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  int top = (100 - tm.tmHeight) / 2;
  EXPECT_EQ(r, top + tm.tmHeight);
  int minX = 200, maxX = -1, minY = 100, maxY = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (cv.At(x, y) != RGB(255, 255, 255)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  EXPECT_GE(minX, (200 - sz.cx) / 2 - 1);
  EXPECT_LE(maxX, (200 + sz.cx) / 2 + 1);
  EXPECT_GE(minY, top);
  EXPECT_LT(maxY, top + tm.tmHeight);

  // Clipped to its rectangle unless DT_NOCLIP; an ellipsis makes a long line fit.
  cv.Fill(RGB(255, 255, 255));
  RECT small{0, 0, 30, 10};
  DrawText(cv.dc, "Hello world", -1, &small, DT_SINGLELINE);
  for (int y = 10; y < 100; ++y)
    for (int x = 30; x < 200; ++x) ASSERT_EQ(cv.At(x, y), RGB(255, 255, 255));
  // DT_MODIFYSTRING writes the shortened text back, so this must be a writable array with spare
  // room, not a literal.
  char buf[64] = "Hello wonderful world";
  RECT el{0, 0, sz.cx, 20};
  DrawTextEx(cv.dc, buf, -1, &el, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT, nullptr);
  SIZE cut{};
  GetTextExtentPoint32(cv.dc, buf, int(std::strlen(buf)), &cut);
  EXPECT_LE(cut.cx, sz.cx);
  EXPECT_NE(std::string(buf).find("..."), std::string::npos);
  // Prefixes: "&&" is one '&', a single '&' is dropped.
  RECT p1{0, 0, 0, 0}, p2{0, 0, 0, 0};
  DrawText(cv.dc, "&File", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawText(cv.dc, "File", -1, &p2, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(p1.right, p2.right);
  SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(GdiDib, RoundTripsAtEveryDepth) {
  // A 5x3 picture written with SetDIBits and read back with GetDIBits, both orientations.
  const DWORD src[15] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x336699, 0x808080, 0xC0C0C0,
                         0x123456, 0x654321, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x010203, 0xFEFDFC};
  for (int bpp : {32, 24}) {
    for (bool topDown : {true, false}) {
      BITMAPINFO bmi{};
      bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bmi.bmiHeader.biWidth = 5;
      bmi.bmiHeader.biHeight = topDown ? -3 : 3;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = WORD(bpp);
      // Rows are padded to 4 bytes. At 24 bits, (120 + 31) / 32 = 4 words, or 16 bytes for 15
      // bytes of pixels; at 32 bits it is 20.
      int stride = ((5 * bpp + 31) / 32) * 4;
      std::vector<BYTE> in(size_t(stride) * 3, 0);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          // In a bottom-up buffer picture row 0 is stored last, at row 2.
          int row = topDown ? y : 2 - y;
          // On a little-endian machine the low bytes come out as blue, green, red, the DIB order:
          // 0x123456 is stored as 56 34 12.
          std::memcpy(&in[size_t(row) * stride + size_t(x) * (bpp / 8)], &src[y * 5 + x], size_t(bpp / 8));
        }
      Canvas cv(1, 1);
      HBITMAP bm = CreateCompatibleBitmap(cv.dc, 5, 3);
      ASSERT_EQ(SetDIBits(cv.dc, bm, 0, 3, in.data(), &bmi, DIB_RGB_COLORS), 3);
      // The 0xAA fill exposes pixel bytes that GetDIBits leaves unwritten. Only the pixel bytes of
      // each row are compared, not the padding.
      std::vector<BYTE> out(in.size(), 0xAA);
      ASSERT_EQ(GetDIBits(cv.dc, bm, 0, 3, out.data(), &bmi, DIB_RGB_COLORS), 3);
      for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(&in[size_t(y) * stride], &out[size_t(y) * stride], size_t(5 * bpp / 8)))
            << bpp << " " << topDown << " row " << y;
      HDC mem = CreateCompatibleDC(cv.dc);
      HGDIOBJ old = SelectObject(mem, bm);
      // These are src[2] and src[8], expected at the same place for both orientations.
      EXPECT_EQ(GetPixel(mem, 2, 0), RGB(0xFF, 0, 0));
      EXPECT_EQ(GetPixel(mem, 3, 1), RGB(0x12, 0x34, 0x56));
      // StretchDIBits of the same rows draws the same picture.
      Canvas target(5, 3);
      EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 5, 3, 0, 0, 5, 3, in.data(), &bmi, DIB_RGB_COLORS, SRCCOPY), 3);
      for (int i = 0; i < 15; ++i) EXPECT_EQ(target.bits[i] & 0xFFFFFF, src[i]) << bpp << " " << topDown << " " << i;
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bm);
    }
  }
}

TEST(GdiDib, SectionsOfFewerBitsAreDrawnThrough) {
  // An 8-bit section with a grey palette: drawing in white lands as the palette's white index.
  std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  // BITMAPINFO declares a single palette entry, so the buffer is sized by hand for the header plus
  // 256 entries.
  auto* bmi = reinterpret_cast<BITMAPINFO*>(buf.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = 6;
  bmi->bmiHeader.biHeight = 2;  // bottom-up
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = 8;
  // Index and grey level are equal, so a stored byte of 77 reads back as RGB(77, 77, 77).
  for (int i = 0; i < 256; ++i) bmi->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(sec, nullptr);
  auto* p = static_cast<BYTE*>(bits);
  p[0] = 77;  // bottom-left
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sec);
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(77, 77, 77));
  RECT r{0, 0, 3, 1};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(p[8], 255);  // top row starts at byte 8 (rows of 8 bytes)
  // FillRect leaves out the right edge, so x = 3 keeps its zero.
  EXPECT_EQ(p[8 + 3], 0);
  EXPECT_EQ(p[0], 77);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(sec);
  // Damaged headers are refused.
  BITMAPINFO bad{};
  bad.bmiHeader.biSize = 12;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // `bits` still held the earlier section's pointer, so null here shows that a refused call clears
  // it.
  EXPECT_EQ(bits, nullptr);
  bad.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bad.bmiHeader.biWidth = 4;
  bad.bmiHeader.biHeight = 4;
  bad.bmiHeader.biBitCount = 7;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  bad.bmiHeader.biBitCount = 32;
  bad.bmiHeader.biWidth = 100000;
  EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(GdiDib, BottomUpThirtyTwoBitSection) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 4;
  bmi.bmiHeader.biHeight = 3;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP sec = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, sec);
  SetPixel(dc, 1, 0, RGB(1, 2, 3));  // top row = last row in memory
  // Row 2 of 4 pixels plus x = 1 is index 9. The DWORD holds red in its high colour byte, the
  // reverse of COLORREF.
  EXPECT_EQ(static_cast<DWORD*>(bits)[2 * 4 + 1], 0x010203u);
  gdi::DcTarget t;
  ASSERT_TRUE(gdi::GetDcTarget(dc, &t));
  // `t.bits` points at the top row, last in memory, and the negative stride of 4 pixels times 4
  // bytes steps down the picture. Index 1 is therefore the pixel set above.
  EXPECT_EQ(t.stride, -16);
  EXPECT_EQ(reinterpret_cast<DWORD*>(t.bits)[1], 0x010203u);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(sec);
}

}  // namespace
