// The kit image's storage, pixels, selection and the exchange with GDI bitmap handles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ImagingTestSupport.h"
#include "platform/gdi/gdi.h"

// Checks CxImage as a store of DIB data: the header, palette and rows that Create lays out, pixel
// access by index and by colour, the alpha and selection planes, and the exchange with GDI
// bitmaps. Each test builds its own small images, so no state passes from one to the next. The
// handle tests fill a top-down 32-bit section with MakeSection and read results back in the same
// layout with ReadTopDown, which shows a flipped image at once, since the kit counts its rows from
// the bottom.
TEST(CxImageStorage, CreateGivesPackedBitmapOfEachDepth) {
  struct Case {
    DWORD w, h, bpp, stride, colors;
  };
  // Strides are padded to four bytes: 9 pixels at 4 bits take 36 bits, so 5 bytes, padded to 8; 3
  // pixels at 24 bits take 9 bytes, padded to 12.
  const Case cases[] = {{3, 2, 1, 4, 2}, {9, 2, 4, 8, 16}, {3, 4, 8, 4, 256}, {3, 2, 24, 12, 0}, {1, 1, 24, 4, 0}};
  for (const Case& c : cases) {
    CxImage img;
    ASSERT_NE(img.Create(c.w, c.h, c.bpp), nullptr) << c.bpp;
    EXPECT_EQ(img.GetEffWidth(), c.stride) << c.bpp;
    EXPECT_EQ(img.GetNumColors(), c.colors) << c.bpp;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(img.GetDIB());
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, LONG(c.w));
    EXPECT_EQ(h->biHeight, LONG(c.h));
    EXPECT_EQ(h->biBitCount, c.bpp);
    EXPECT_EQ(h->biClrUsed, c.colors);
    // Header, colour table and rows lie in one block: the 9 x 2 image at 4 bits takes 40 + 4 * 16
    // + 8 * 2 = 120 bytes.
    EXPECT_EQ(img.GetSize(), 40 + 4 * c.colors + c.stride * c.h);
    // An image of one row has no row 1 to measure the distance to.
    if (c.h > 1) {
      EXPECT_EQ(img.GetBits(1) - img.GetBits(0), ptrdiff_t(c.stride));
    }
    EXPECT_EQ(img.GetBits(c.h), nullptr);
  }
}

TEST(CxImageStorage, CreateRefusesBadSizesAndDepths) {
  CxImage img;
  EXPECT_EQ(img.Create(0, 5, 24), nullptr);
  EXPECT_EQ(img.Create(5, 0, 24), nullptr);
  EXPECT_EQ(img.Create(5, 5, 16), nullptr);
  EXPECT_EQ(img.Create(5, 5, 32), nullptr);
  // The rows alone would take 300000 * 100000 = 30 billion bytes, more than a 32-bit size can
  // hold.
  EXPECT_EQ(img.Create(100000, 100000, 24), nullptr);
  EXPECT_FALSE(img.IsValid());
}

TEST(CxImageStorage, PixelsOfEveryDepthReadBackAndOutsideGivesFirstPixel) {
  for (DWORD bpp : {1u, 4u, 8u, 24u}) {
    // Seven pixels leave a partly used last byte in each row at 1 and 4 bits.
    CxImage img(7, 3, bpp);
    if (bpp <= 8) {
      img.SetStdPalette();
      const DWORD n = img.GetNumColors();
      // The whole image is written before anything is read, so a write that disturbs a neighbour
      // in the same byte is caught.
      for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 7; ++x) img.SetPixelIndex(x, y, BYTE((x + y) % n));
      for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 7; ++x) EXPECT_EQ(img.GetPixelIndex(x, y), BYTE((x + y) % n)) << bpp;
    } else {
      img.SetPixelColor(6, 2, Rgb(1, 2, 3));
      EXPECT_TRUE(SameRgb(img.GetPixelColor(6, 2), Rgb(1, 2, 3)));
    }
    // At 24 bits the first pixel becomes (1, 2, 3), so an outside read that answered plain black
    // would fail below.
    img.SetPixelColor(0, 0, img.GetPixelColor(6, 2));
    EXPECT_TRUE(SameRgb(img.GetPixelColor(-1, 0), img.GetPixelColor(0, 0))) << bpp;
    EXPECT_TRUE(SameRgb(img.GetPixelColor(7, 5), img.GetPixelColor(0, 0))) << bpp;
  }
}

TEST(CxImageStorage, BackgroundColourReplacesFirstPixelOutside) {
  CxImage img = Flat(4, 4, Rgb(10, 20, 30));
  img.SetBkgndColor(Rgb(1, 2, 3));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(-5, -5), Rgb(1, 2, 3)));
}

TEST(CxImageStorage, CopyAndTransferKeepPixelsAlphaAndSelection) {
  CxImage a = Pattern(5, 4);
  ASSERT_TRUE(a.AlphaCreate());
  a.AlphaSet(2, 1, 77);
  CxImage b(a);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(b.AlphaGet(2, 1), 77);
  CxImage c;
  c.Transfer(b);
  // Transfer empties its source, so the result has to be compared with a, the image b was copied
  // from.
  EXPECT_FALSE(b.IsValid());
  EXPECT_TRUE(SamePixels(a, c));
}

TEST(CxImageStorage, SelectionLimitsAColourOperation) {
  CxImage img = Flat(4, 2, Rgb(10, 10, 10));
  // Column 3 is left unset and must count as not selected; the columns below give full and half
  // selection.
  CxImage mask(4, 2, 8);
  for (long y = 0; y < 2; ++y) {
    mask.SetPixelIndex(0, y, 255);
    mask.SetPixelIndex(1, y, 255);
    mask.SetPixelIndex(2, y, 128);
  }
  ASSERT_TRUE(img.SelectionSet(mask));
  ASSERT_TRUE(img.Negative());
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), Rgb(245, 245, 245)));
  // A half-selected pixel is a blend of old and new: 10 + (245 - 10) * 128 / 255 is about 127.96,
  // so the tolerance of 1 admits either rounding.
  EXPECT_TRUE(NearRgb(img.GetPixelColor(2, 0), Rgb(127, 127, 127), 1));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 1), Rgb(10, 10, 10)));
  CxImage back;
  ASSERT_TRUE(img.SelectionGetMask(back));
  EXPECT_EQ(back.GetPixelIndex(2, 1), 128);
  EXPECT_FALSE(img.SelectionSet(Flat(3, 2, Rgb(0, 0, 0))));       // wrong size
  ASSERT_TRUE(img.SelectionSet(Flat(4, 2, Rgb(255, 255, 255))));  // grey levels of any depth
  // The new selection replaces the former one, in which column 3 was not selected.
  ASSERT_TRUE(img.SelectionGetMask(back));
  EXPECT_EQ(back.GetPixelIndex(3, 1), 255);
}

TEST(CxImageStorage, SelectionLimitsANeighbourhoodFilter) {
  CxImage img = Pattern(6, 6);
  const CxImage before(img);
  CxImage mask(6, 6, 8);
  mask.SetPixelIndex(3, 3, 255);
  ASSERT_TRUE(img.SelectionSet(mask));
  ASSERT_TRUE(img.Median(3));
  for (long y = 0; y < 6; ++y) {
    for (long x = 0; x < 6; ++x) {
      // The selected pixel may change or not, depending on the median of its neighbours; only the
      // others are bound to stay.
      if (x == 3 && y == 3) continue;
      EXPECT_TRUE(SameRgb(img.GetPixelColor(x, y), before.GetPixelColor(x, y))) << x << "," << y;
    }
  }
}

namespace {

BITMAPINFO TopDown32(int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height tells GDI that the first row in memory is the top one.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  return bmi;
}

// A top-down 32-bit DIB section whose row r (from the top) and column c hold colour f(c, r).
HBITMAP MakeSection(int w, int h, DWORD (*f)(int, int)) {
  const BITMAPINFO bmi = TopDown32(w, h);
  void* bits = nullptr;
  // The pixels belong to the section and go with it: the caller ends both with DeleteObject. Rows
  // of 32-bit pixels need no padding, so r * w + c finds a pixel.
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<DWORD*>(bits);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) p[r * w + c] = f(c, r);
  return bm;
}

// Laid out as 0x00RRGGBB, with red from the row and green from the column, so swapped axes or
// channels show up. Column 4 of row 0 gives red 0, green 120, blue 4. Each channel fits its byte
// only up to row 6 and column 8.
DWORD TestColour(int c, int r) { return DWORD((r * 40) << 16 | (c * 30) << 8 | (c + r)); }

std::vector<DWORD> ReadTopDown(HBITMAP bm, int w, int h) {
  std::vector<DWORD> px(size_t(w * h));
  BITMAPINFO bmi = TopDown32(w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  // GetDIBits returns the number of rows copied, so anything but h is a failure.
  EXPECT_EQ(GetDIBits(dc, bm, 0, UINT(h), px.data(), &bmi, DIB_RGB_COLORS), h);
  DeleteDC(dc);
  return px;
}

}  // namespace

TEST(CxImageBitmap, RoundTripThroughBitmapHandleKeepsPixelsAndOrientation) {
  HBITMAP bm = MakeSection(5, 3, TestColour);
  CxImage img;
  ASSERT_TRUE(img.CreateFromHBITMAP(bm));
  EXPECT_EQ(img.GetWidth(), 5u);
  EXPECT_EQ(img.GetHeight(), 3u);
  EXPECT_EQ(img.GetBpp(), 24);
  // Kit rows count from the bottom: the bitmap's top row is the kit's row 2.
  const RGBQUAD top = img.GetPixelColor(4, 2);
  EXPECT_EQ(top.rgbRed, 0);
  EXPECT_EQ(top.rgbGreen, 120);
  EXPECT_EQ(top.rgbBlue, 4);
  HBITMAP out = img.MakeBitmap();
  ASSERT_NE(out, nullptr);
  // Only the three colour bytes are compared below, because the 24-bit image in between has no
  // room for the fourth.
  const std::vector<DWORD> px = ReadTopDown(out, 5, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(px[size_t(r * 5 + c)] & 0xFFFFFF, TestColour(c, r)) << c << "," << r;
  DeleteObject(out);
  DeleteObject(bm);
}

TEST(CxImageBitmap, PalettedSectionKeepsItsTable) {
  // BITMAPINFO declares a single palette entry, so the buffer is sized by hand for the header and
  // 256 of them.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = 4;
  bmi->bmiHeader.biHeight = 2;
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = 8;
  // RGBQUAD starts with blue: entry 9 is blue 246, green 9, red 4, which is the Rgb(4, 9, 246)
  // expected below.
  for (int i = 0; i < 256; ++i) bmi->bmiColors[i] = RGBQUAD{BYTE(255 - i), BYTE(i), BYTE(i / 2), 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  static_cast<BYTE*>(bits)[1] = 9;  // bottom row, column 1
  CxImage img;
  ASSERT_TRUE(img.CreateFromHBITMAP(bm));
  EXPECT_EQ(img.GetBpp(), 8);
  EXPECT_EQ(img.GetPixelIndex(1, 0), 9);
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1, 0), Rgb(4, 9, 246)));
  DeleteObject(bm);
}

TEST(CxImageBitmap, TransparencyCarriesTheFourthByteBothWays) {
  // Pixel 0 is opaque and pixel 1 is white at half alpha, not yet multiplied.
  HBITMAP bm = MakeSection(2, 1, [](int c, int) { return c ? 0x80FFFFFFu : 0xFF102030u; });
  CxImage img;
  ASSERT_TRUE(img.CreateFromHBITMAP(bm, nullptr, true));
  ASSERT_TRUE(img.AlphaIsValid());
  EXPECT_EQ(img.AlphaGet(1, 0), 0x80);
  HBITMAP out = img.MakeBitmap(nullptr, true);
  const std::vector<DWORD> px = ReadTopDown(out, 2, 1);
  // Each channel becomes 255 * 128 / 255 = 128, which is 0x80; full alpha leaves pixel 0 as it
  // was.
  EXPECT_EQ(px[1], 0x80808080u);  // premultiplied white at half alpha
  EXPECT_EQ(px[0], 0xFF102030u);
  DeleteObject(out);
  DeleteObject(bm);
}

TEST(CxImageBitmap, BadHandlesFailAndKeepTheImage) {
  CxImage img = Flat(2, 2, Rgb(1, 2, 3));
  EXPECT_FALSE(img.CreateFromHBITMAP(nullptr));
  // A value that names no bitmap must be refused before the old pixels are given up.
  EXPECT_FALSE(img.CreateFromHBITMAP(reinterpret_cast<HBITMAP>(0x12345)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1, 1), Rgb(1, 2, 3)));
  CxImage empty;
  EXPECT_EQ(empty.MakeBitmap(), nullptr);
}
