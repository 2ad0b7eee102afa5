// Graphics on GDI device contexts: one pixel store shared with GDI, the DC's origin and clip
// region honoured, GDI bitmaps and regions taken in.
#include <gtest/gtest.h>

#include <vector>

#include "Helpers.h"
#include "platform/gdi/gdi.h"

using namespace Gdiplus;

namespace {

// A memory DC with a DIB section of the given depth selected (top-down unless bottomUp).
struct MemoryDc {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  // The bitmap the DC was created with. It must be selected again before bm is deleted, because
  // GDI does not delete a bitmap that is still selected into a DC.
  HGDIOBJ old = nullptr;
  // Points into the memory of the DIB section. It belongs to bm, so it is not freed separately and
  // is invalid once bm is deleted.
  BYTE* bits = nullptr;
  int w, h, bpp;
  bool bottomUp;
  MemoryDc(int width, int height, int depth = 32, bool up = false) : w(width), h(height), bpp(depth), bottomUp(up) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height asks GDI for rows stored top first, a positive one for bottom first. At
    // has to make the same choice through bottomUp.
    bmi.bmiHeader.biHeight = up ? h : -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = WORD(depth);
    void* p = nullptr;
    bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    // Starting from white lets the tests recognise pixels that no drawing has reached.
    RECT all{0, 0, w, h};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);
  }
  ~MemoryDc() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  // The pixel as 0xRRGGBB, read from the section's own bits.
  uint32_t At(int x, int y) const {
    // Rows are padded to whole 32-bit words: 20 pixels of 24 bits are 480 bits, 15 words or 60
    // bytes.
    int stride = ((w * bpp + 31) / 32) * 4;
    // In a bottom-up section of height 10, picture row 0 is stored as row 9.
    const BYTE* row = bits + (bottomUp ? (h - 1 - y) : y) * stride;
    // Whole bytes per pixel are assumed, with blue, green and red first, so this works for depths
    // 24 and 32. The fourth byte at 32 bits is ignored.
    const BYTE* p = row + x * (bpp / 8);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
};

// These are 0xRRGGBB, as At returns them. A COLORREF has red in the low byte, so RGB(255, 0, 0)
// equals kBlue; results of GetPixel must be compared with RGB values.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

}  // namespace

TEST(DcGraphics, SharesTheSelectedBitmapWithGdi) {
  for (int depth : {32, 24}) {
    for (bool up : {false, true}) {
      SCOPED_TRACE(testing::Message() << depth << (up ? " bottom-up" : " top-down"));
      MemoryDc m(20, 10, depth, up);
      {
        // The inner block destroys both Graphics objects before the section's bits are read, so no
        // drawing is still pending.
        Graphics g(m.dc);
        ASSERT_EQ(g.GetLastStatus(), Ok);
        SolidBrush red{Color(255, 255, 0, 0)};
        g.FillRectangle(&red, 2, 1, 3, 2);
        Bitmap img(2, 2, PixelFormat32bppARGB);
        Graphics gi(&img);
        gi.Clear(Color(255, 0, 0, 255));
        // The 2x2 picture covers columns 10 and 11 and rows 5 and 6, so (12, 6) is the first pixel
        // to its right and must stay white.
        g.DrawImage(&img, 10, 5);
      }
      EXPECT_EQ(m.At(2, 1), kRed);
      EXPECT_EQ(m.At(4, 2), kRed);
      EXPECT_EQ(m.At(5, 2), kWhite);
      EXPECT_EQ(m.At(10, 5), kBlue);
      EXPECT_EQ(m.At(11, 6), kBlue);
      EXPECT_EQ(m.At(12, 6), kWhite);
      // GDI sees the same pixels.
      EXPECT_EQ(GetPixel(m.dc, 3, 2), RGB(255, 0, 0));
    }
  }
}

TEST(DcGraphics, HonoursTheDcClipRegionAndOrigin) {
  MemoryDc m(20, 10);
  HRGN left = CreateRectRgn(0, 0, 10, 10);
  HRGN corner = CreateRectRgn(15, 0, 20, 5);
  CombineRgn(left, left, corner, RGN_OR);
  // The DC takes a copy of the region in device units. The origin set next therefore does not move
  // the clip, and the test still has to delete its own region.
  SelectClipRgn(m.dc, left);
  SetViewportOrgEx(m.dc, 5, 0, nullptr);
  {
    Graphics g(m.dc);
    SolidBrush red{Color(255, 255, 0, 0)};
    g.FillRectangle(&red, -5, 0, 20, 10);  // the whole store in logical units
    g.Clear(Color(255, 0, 0, 255));        // clipped too
  }
  // Clear comes after the red fill, so pixels inside the clip end up blue and those outside keep
  // the white of the start.
  EXPECT_EQ(m.At(0, 0), kBlue);
  EXPECT_EQ(m.At(9, 9), kBlue);
  EXPECT_EQ(m.At(12, 3), kWhite);  // between the clip rectangles
  EXPECT_EQ(m.At(17, 2), kBlue);
  EXPECT_EQ(m.At(17, 8), kWhite);
  DeleteObject(left);
  DeleteObject(corner);
}

TEST(DcGraphics, GdiRegionsAsClips) {
  HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
  Region region(round);
  EXPECT_EQ(region.GetLastStatus(), Ok);
  EXPECT_TRUE(region.IsVisible(10, 10));
  EXPECT_FALSE(region.IsVisible(0, 0));  // the rounded corner
  Bitmap b(20, 20, PixelFormat32bppARGB);
  Graphics g(&b);
  ASSERT_EQ(g.SetClip(round, CombineModeReplace), Ok);
  g.Clear(Color(255, 255, 0, 0));
  EXPECT_EQ(gptest::Px(b, 10, 10), 0xFFFF0000u);
  // The picture began as all zero, and the clip kept Clear away from the corner, so it is still
  // fully transparent.
  EXPECT_EQ(gptest::Px(b, 0, 0), 0u);
  DeleteObject(round);
  // The cast is needed to choose the overload that takes an HRGN, as a bare nullptr would fit
  // other pointer types too.
  Region none(static_cast<HRGN>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g.SetClip(static_cast<HRGN>(nullptr)), InvalidParameter);
}

TEST(DcGraphics, BitmapsFromAndToGdi) {
  Bitmap b(3, 2, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(255, 10, 20, 30));
  b.SetPixel(1, 0, Color(0, 10, 20, 30));  // clear: shows the background
  HBITMAP h = nullptr;
  // The pixels are laid over the given green, since the GDI bitmap comes back without alpha: the
  // clear pixel turns into 0x00FF00 and the opaque 10, 20, 30 stays 0x0A141E.
  ASSERT_EQ(b.GetHBITMAP(Color(255, 0, 255, 0), &h), Ok);
  ASSERT_TRUE(h);
  BITMAP info{};
  ASSERT_NE(GetObject(h, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 3);
  std::unique_ptr<Bitmap> back(Bitmap::FromHBITMAP(h, nullptr));
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(gptest::Px(*back, 0, 0), 0xFF0A141Eu);
  EXPECT_EQ(gptest::Px(*back, 1, 0), 0xFF00FF00u);
  DeleteObject(h);
  // The handle has just been deleted, and building from it must end in a failure status.
  Bitmap stale(h, nullptr);
  EXPECT_NE(stale.GetLastStatus(), Ok);

  // Device-independent pixels: a bottom-up 8-bit picture with a colour table.
  struct {
    // BITMAPINFO declares room for a single colour, so this struct puts the full 256-entry table
    // directly after the header, where it is looked for.
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 3;
  dib.header.biHeight = 2;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 8;
  // RGBQUAD lists blue, green, red, so 255 in first place is blue.
  dib.colors[1] = RGBQUAD{255, 0, 0, 0};      // blue
  dib.colors[2] = RGBQUAD{0, 0, 255, 0};      // red
  BYTE pixels[8] = {1, 1, 1, 0, 2, 0, 0, 0};  // bottom row first, rows of 4 bytes
  Bitmap fromDib(reinterpret_cast<BITMAPINFO*>(&dib), pixels);
  ASSERT_EQ(fromDib.GetLastStatus(), Ok);
  EXPECT_EQ(fromDib.GetPixelFormat(), PixelFormat8bppIndexed);
  // The second group of four bytes is the top row, so (0, 0) has index 2, red. The first group is
  // the bottom row, where (2, 1) has index 1, blue.
  EXPECT_EQ(gptest::Px(fromDib, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(gptest::Px(fromDib, 2, 1), 0xFF0000FFu);
  dib.header.biCompression = 1;  // run-length data is not taken
  Bitmap rle(reinterpret_cast<BITMAPINFO*>(&dib), pixels);
  EXPECT_EQ(rle.GetLastStatus(), InvalidParameter);
}
