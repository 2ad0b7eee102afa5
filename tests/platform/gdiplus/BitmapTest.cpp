/*
 * Checks the Bitmap class by building small pictures and comparing sizes, statuses and single
 * pixels with values worked out by hand. Pixels go in through SetPixel, Graphics, a locked
 * BitmapData or memory the caller supplies, and are mostly read back with Px as 0xAARRGGBB.
 * Constructors cannot return an error, so tests ask GetLastStatus before relying on a picture. A
 * lock has to be released before its BitmapData is reused for another lock, and written pixels are
 * checked after UnlockBits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Helpers.h"

using namespace Gdiplus;
using gptest::Near;
using gptest::Px;

TEST(Bitmap, FormatsAndSizes) {
  struct Case {
    PixelFormat format;
    UINT bits;
  } cases[] = {{PixelFormat32bppARGB, 32},  {PixelFormat32bppRGB, 32},   {PixelFormat24bppRGB, 24},
               {PixelFormat8bppIndexed, 8}, {PixelFormat32bppPARGB, 32}, {PixelFormat16bppRGB565, 16},
               {PixelFormat1bppIndexed, 1}};
  for (const Case& c : cases) {
    // Seven pixels fill no whole byte at 1 bit per pixel and no whole 32-bit word at 24, so the
    // reported width has to be the requested one and not one rounded up to the row's storage.
    Bitmap b(7, 3, c.format);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    EXPECT_EQ(b.GetWidth(), 7u);
    EXPECT_EQ(b.GetHeight(), 3u);
    EXPECT_EQ(b.GetPixelFormat(), c.format);
    EXPECT_EQ(GetPixelFormatSize(c.format), c.bits);
  }
  // The second byte of a format value is its bits per pixel: 0x20 is 32, 0x18 is 24 and 0x08 is 8,
  // which agrees with the table above.
  EXPECT_EQ(PixelFormat32bppARGB, 0x26200A);
  EXPECT_EQ(PixelFormat24bppRGB, 0x21808);
  EXPECT_EQ(PixelFormat8bppIndexed, 0x30803);
}

TEST(Bitmap, BadSizesAndFormatsFailWithAStatus) {
  Bitmap zero(0, 5, PixelFormat32bppARGB);
  EXPECT_EQ(zero.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(zero.GetWidth(), 0u);
  Bitmap odd(4, 4, PixelFormat64bppARGB);
  EXPECT_NE(odd.GetLastStatus(), Ok);
  // At 4 bytes a pixel this asks for 14,400,000,000 bytes, more than a 32-bit size can hold, so
  // the size calculation must not wrap round to something small that succeeds.
  Bitmap huge(60000, 60000, PixelFormat32bppARGB);
  EXPECT_NE(huge.GetLastStatus(), Ok);
  BYTE buf[64];
  // Four 32-bit pixels need 16 bytes a row, so a stride of 6 would make rows overlap. The buffer
  // itself is large enough (4 rows of 16 bytes), which leaves the stride as the only reason to
  // refuse.
  Bitmap badStride(4, 4, 6, PixelFormat32bppARGB, buf);
  EXPECT_EQ(badStride.GetLastStatus(), InvalidParameter);
  Color c;
  EXPECT_EQ(zero.GetPixel(0, 0, &c), InvalidParameter);
  EXPECT_EQ(zero.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, nullptr), InvalidParameter);
}

// Large pictures hand their pixels on to the next picture of the same size: each new picture is
// all zero however the one before was painted, in every size and format, and their pixels do not
// overlap while they live.
TEST(Bitmap, NewLargePicturesAreClearWhateverWasFreedBefore) {
  struct Case {
    INT w, h;
    PixelFormat format;
  } cases[] = {{1920, 1080, PixelFormat24bppRGB}, {1920, 1080, PixelFormat32bppARGB}, {1280, 720, PixelFormat24bppRGB}};
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      // The three pictures of a case stay alive together and are freed when this vector goes out
      // of scope, so the next case or round can be given pixels that were painted here.
      std::vector<std::unique_ptr<Bitmap>> live;
      for (int i = 0; i < 3; ++i) {
        live.push_back(std::make_unique<Bitmap>(c.w, c.h, c.format));
        Bitmap& b = *live.back();
        ASSERT_EQ(b.GetLastStatus(), Ok);
        BitmapData d{};
        Rect all(0, 0, c.w, c.h);
        ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, c.format, &d), Ok);
        // Bytes that hold pixels, without any padding at the row's end: 1920 pixels of 24 bits
        // give 5760. Only these are checked and painted.
        const size_t rowBytes = static_cast<size_t>(c.w) * GetPixelFormatSize(c.format) / 8;
        for (INT y = 0; y < c.h; y += 7) {
          const auto* row = static_cast<const BYTE*>(d.Scan0) + static_cast<ptrdiff_t>(y) * d.Stride;
          ASSERT_EQ(std::count(row, row + rowBytes, 0), static_cast<ptrdiff_t>(rowBytes)) << round << " row " << y;
        }
        // Painted all over before it goes, with a value of its own.
        for (INT y = 0; y < c.h; ++y)
          std::memset(static_cast<BYTE*>(d.Scan0) + static_cast<ptrdiff_t>(y) * d.Stride, 0x40 + i, rowBytes);
        b.UnlockBits(&d);
      }
      // The low byte is blue, and each picture was filled with its own value: 0x40, 0x41 and 0x42.
      // If two living pictures shared memory, the later fill would show up in the earlier picture.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Px(*live[i], c.w / 2, c.h / 2) & 0xFF, 0x40u + i);
    }
  }
}

TEST(Bitmap, StraightAlphaSurvivesLockBitsAndPixels) {
  Bitmap b(4, 2, PixelFormat32bppARGB);
  ASSERT_EQ(b.SetPixel(1, 1, Color(100, 200, 40, 10)), Ok);
  EXPECT_EQ(Px(b, 1, 1), Color::MakeARGB(100, 200, 40, 10));  // not premultiplied

  BitmapData data;
  Rect all(0, 0, 4, 2);
  ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  // One stride past Scan0 is the second row, so row[1] is pixel (1, 1) and row[2] is pixel (2, 1).
  auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + data.Stride);
  EXPECT_EQ(row[1], Color::MakeARGB(100, 200, 40, 10));
  row[2] = Color::MakeARGB(1, 255, 128, 3);
  // A picture holds one lock at a time. The refused call is given the same BitmapData, which the
  // UnlockBits below still uses, so a refusal must leave the first lock working.
  EXPECT_EQ(b.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  EXPECT_EQ(Px(b, 2, 1), Color::MakeARGB(1, 255, 128, 3));
  EXPECT_EQ(b.UnlockBits(&data), WrongState);

  // Through the premultiplied format and back: what premultiplying keeps, comes back.
  ASSERT_EQ(b.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
  // Premultiplying scales each colour by alpha / 255: 200 * 100 / 255 is about 78, 40 becomes 16
  // and 10 becomes 4.
  auto* prow = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + data.Stride);
  EXPECT_TRUE(Near(prow[1], Color::MakeARGB(100, 78, 16, 4), 1));
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  // Rounding loses a little on the way back: 78 * 255 / 100 is about 199 where 200 went in, hence
  // the tolerance of 2.
  EXPECT_TRUE(Near(Px(b, 1, 1), Color::MakeARGB(100, 200, 40, 10), 2));
}

TEST(Bitmap, LockBitsConvertsFormatsBothWays) {
  Bitmap b(3, 2, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(255, 10, 20, 30));
  b.SetPixel(2, 1, Color(128, 40, 50, 60));
  BitmapData data;
  Rect r(0, 0, 3, 2);
  ASSERT_EQ(b.LockBits(&r, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data), Ok);
  // Three pixels take 9 bytes, rounded up to 12. Within a pixel the bytes run blue, green, red, so
  // the colour (10, 20, 30) reads as 30, 20, 10.
  EXPECT_EQ(data.Stride, 12);  // whole 32-bit words
  BYTE* p = static_cast<BYTE*>(data.Scan0);
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  p[3] = 99;  // pixel (1, 0) blue
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  EXPECT_EQ(Px(b, 1, 0), Color::MakeARGB(255, 0, 0, 99));  // a 24-bit write makes the pixel opaque

  // A caller's buffer, with a sub-rectangle.
  std::vector<uint32_t> mine(4, 0xDEADBEEF);
  BitmapData user;
  // With ImageLockModeUserInputBuf the caller fills in Scan0 and Stride before locking, and the
  // pixels are delivered there. Two 32-bit pixels make a row of 8 bytes, and the vector must
  // outlive the lock.
  user.Scan0 = mine.data();
  user.Stride = 8;
  Rect sub(1, 0, 2, 2);
  ASSERT_EQ(b.LockBits(&sub, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppRGB, &user), Ok);
  ASSERT_EQ(b.UnlockBits(&user), Ok);
  // The buffer starts at the sub-rectangle's corner: mine[0] is picture pixel (1, 0), with the
  // blue 99 (0x63) written above, and mine[3] is pixel (2, 1), whose 40, 50, 60 are 0x28, 0x32,
  // 0x3C.
  EXPECT_EQ(mine[0], 0xFF000063u);
  EXPECT_EQ(mine[3], 0xFF28323Cu);  // alpha dropped by the RGB format
  Rect outside(2, 1, 5, 5);
  // A rectangle that runs past the 3x2 picture is refused, not cut to fit, and so is a mode that
  // asks for neither reading nor writing.
  EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
  EXPECT_EQ(b.LockBits(&r, 0, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST(Bitmap, CallerBufferIsThePicture) {
  // The picture uses this memory directly, so the vector must outlive it and must not reallocate.
  // A row is 3 pixels of 4 bytes, 12 in all, which makes pixels[4] the pixel (1, 1).
  std::vector<uint32_t> pixels(6, 0xFF0000FF);
  Bitmap b(3, 2, 12, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(pixels.data()));
  ASSERT_EQ(b.GetLastStatus(), Ok);
  pixels[4] = 0xFF00FF00;
  EXPECT_EQ(Px(b, 1, 1), 0xFF00FF00u);
  Graphics g(&b);
  SolidBrush red(Color(255, 255, 0, 0));
  g.FillRectangle(&red, 0, 0, 1, 1);
  // The top byte has no meaning in the 32-bit RGB format, so it is masked off before comparing.
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);

  // Bottom-up buffers have a negative stride and point at the top row.
  std::vector<uint32_t> up = {1, 2, 3, 4};
  // Scan0 points at element 2 and each further row lies 8 bytes earlier, so the top row is {3, 4}
  // and the second is {1, 2}.
  Bitmap flip(2, 2, -8, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(up.data() + 2));
  EXPECT_EQ(Px(flip, 0, 0) & 0xFFFFFF, 3u);
  EXPECT_EQ(Px(flip, 1, 1) & 0xFFFFFF, 2u);
}

TEST(Bitmap, RotateFlipTypes) {
  // A 3x2 picture with distinct pixels, turned every way.
  auto make = [] {
    auto* b = new Bitmap(3, 2, PixelFormat24bppRGB);
    // The red value names the pixel's original place as column * 10 + row: the top row is 0, 10,
    // 20 and the bottom row 1, 11, 21. The caller owns the returned picture.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) b->SetPixel(x, y, Color(255, BYTE(x * 10 + y), 0, 0));
    return b;
  };
  auto id = [](Bitmap& b, int x, int y) { return int((Px(b, x, y) >> 16) & 0xff); };
  // The corner values are the original names of the pixels that end up there. A quarter turn
  // clockwise brings the bottom-left pixel (1) to the top left and the old top left (0) to the top
  // right. Rotate90FlipX then mirrors that to 0, 1, so the turn comes before the flip.
  struct Case {
    RotateFlipType type;
    UINT w, h;
    int topLeft, topRight;
  } cases[] = {
      {RotateNoneFlipNone, 3, 2, 0, 20}, {Rotate90FlipNone, 2, 3, 1, 0}, {Rotate180FlipNone, 3, 2, 21, 1},
      {Rotate270FlipNone, 2, 3, 20, 21}, {RotateNoneFlipX, 3, 2, 20, 0}, {RotateNoneFlipY, 3, 2, 1, 21},
      {Rotate90FlipX, 2, 3, 0, 1},       {Rotate270FlipX, 2, 3, 21, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    std::unique_ptr<Bitmap> b(make());
    ASSERT_EQ(b->RotateFlip(c.type), Ok);
    ASSERT_EQ(b->GetWidth(), c.w);
    ASSERT_EQ(b->GetHeight(), c.h);
    EXPECT_EQ(id(*b, 0, 0), c.topLeft);
    EXPECT_EQ(id(*b, int(c.w) - 1, 0), c.topRight);
  }
  std::unique_ptr<Bitmap> b(make());
  EXPECT_EQ(b->RotateFlip(static_cast<RotateFlipType>(9)), InvalidParameter);
}

TEST(Bitmap, CloneWholeAndPartInAnyFormat) {
  Bitmap b(4, 4, PixelFormat32bppARGB);
  b.SetPixel(2, 3, Color(200, 1, 2, 3));
  // The part starts at (2, 2), so source pixel (2, 3) becomes (0, 1) in the clone. The caller owns
  // what Clone returns.
  std::unique_ptr<Bitmap> part(b.Clone(Rect(2, 2, 2, 2), PixelFormat32bppARGB));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetWidth(), 2u);
  EXPECT_EQ(Px(*part, 0, 1), Color::MakeARGB(200, 1, 2, 3));
  std::unique_ptr<Bitmap> rgb(b.Clone(Rect(0, 0, 4, 4), PixelFormat24bppRGB));
  EXPECT_EQ(rgb->GetPixelFormat(), PixelFormat24bppRGB);
  EXPECT_EQ(Px(*rgb, 2, 3), Color::MakeARGB(255, 1, 2, 3));
  std::unique_ptr<Image> whole(b.Clone());
  EXPECT_EQ(whole->GetPixelFormat(), PixelFormat32bppARGB);
  // The rectangle would reach column 5 of a 4-wide picture. The result is null, and the reason is
  // left in the status of the picture being cloned.
  EXPECT_EQ(b.Clone(Rect(3, 3, 2, 2), PixelFormat32bppARGB), nullptr);
  EXPECT_EQ(b.GetLastStatus(), InvalidParameter);

  // Indexed pictures keep their palette.
  Bitmap idx(2, 1, PixelFormat8bppIndexed);
  // A ColorPalette is a header followed by as many entries as the format has, so its memory is
  // allocated by GetPaletteSize and not by sizeof.
  ColorPalette* pal = static_cast<ColorPalette*>(malloc(idx.GetPaletteSize()));
  idx.GetPalette(pal, idx.GetPaletteSize());
  EXPECT_EQ(pal->Count, 256u);
  pal->Entries[0] = 0xFF123456;
  idx.SetPalette(pal);
  // The block is freed before the colours are looked up, so the picture has to hold its own copy
  // of the palette.
  free(pal);
  std::unique_ptr<Bitmap> idxCopy(idx.Clone(Rect(0, 0, 2, 1), PixelFormat8bppIndexed));
  // Nothing has been written to the pixels, which stand at index 0, so changing entry 0 recolours
  // them.
  EXPECT_EQ(Px(*idxCopy, 1, 0), 0xFF123456u);
  EXPECT_EQ(idx.SetPixel(0, 0, Color(1, 2, 3)), InvalidParameter);
}

TEST(Bitmap, ThumbnailScalesAndCopies) {
  Bitmap b(40, 20, PixelFormat32bppRGB);
  Graphics g(&b);
  SolidBrush blue(Color(255, 0, 0, 255));
  g.FillRectangle(&blue, 0, 0, 40, 20);
  // The requested size is used as given: a 40x20 picture becomes 10x10 without keeping its
  // proportions.
  std::unique_ptr<Image> t(b.GetThumbnailImage(10, 10));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetWidth(), 10u);
  EXPECT_EQ(t->GetHeight(), 10u);
  EXPECT_EQ(Px(*static_cast<Bitmap*>(t.get()), 5, 5), 0xFF0000FFu);
  // Asking for the picture's own size must still give a separate image, as the caller owns and
  // deletes the result.
  std::unique_ptr<Image> same(b.GetThumbnailImage(40, 20));
  EXPECT_EQ(Px(*static_cast<Bitmap*>(same.get()), 39, 19), 0xFF0000FFu);
  EXPECT_EQ(b.GetThumbnailImage(0, 5), nullptr);
}
