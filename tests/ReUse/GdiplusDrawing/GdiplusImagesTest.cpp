/*
 * Runs the picture helpers of CGdiplusDrawing on small bitmaps whose pixels are known beforehand,
 * then reads single pixels, sizes or raw bytes back and compares them with values worked out by
 * hand. Files go into a temporary folder, so a picture can be saved, converted and loaded again
 * within one test. Output pointers are often preset to a marker such as 0x1, to tell "left alone"
 * from "set to null". Images, pixel blocks and point arrays that a helper hands back belong to the
 * test, which deletes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Helpers.h"
#include "ReUse/GdiplusDrawing.h"

using namespace Gdiplus;
using gptest::Px;
using gptest::TempDir;

namespace {

// A 640 x 480 picture whose pixels tell their position: red = x / 3, green = y / 2.
std::unique_ptr<Bitmap> Positions() {
  // The largest values are 639 / 3 = 213 and 479 / 2 = 239, so both fit a byte without wrapping
  // and a pixel still tells where it came from after a crop or a resize.
  auto b = std::make_unique<Bitmap>(640, 480, PixelFormat32bppRGB);
  BitmapData d;
  Rect all(0, 0, 640, 480);
  b->LockBits(&all, ImageLockModeWrite, PixelFormat32bppRGB, &d);
  for (int y = 0; y < 480; ++y) {
    // Stride counts bytes, so the row address is worked out on a byte pointer before it is cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(d.Scan0) + y * d.Stride);
    for (int x = 0; x < 640; ++x) row[x] = Color::MakeARGB(255, BYTE(x / 3), BYTE(y / 2), 0);
  }
  // The lock must end before the bitmap is returned; while it is held, other calls on the bitmap
  // fail.
  b->UnlockBits(&d);
  return b;
}

}  // namespace

TEST(GdiplusImages, EncoderLookup) {
  // The char array form writes into its argument, so it needs a writable buffer and not a literal.
  char alias[] = "IMAGE/JPG";
  CLSID jpeg = CGdiplusDrawing::GetEncoderClsidForMime(alias);
  EXPECT_STREQ(alias, "image/jpg");  // lower-cased in the caller's buffer; the alias stays
  char mixed[] = "Image/Png";
  char png[] = "image/png";
  EXPECT_TRUE(
      IsEqualGUID(CGdiplusDrawing::GetEncoderClsidForMime(mixed), CGdiplusDrawing::GetEncoderClsidForMime(png)));
  EXPECT_STREQ(mixed, "image/png");
  // A constant text is matched through a copy.
  EXPECT_TRUE(IsEqualGUID(CGdiplusDrawing::GetEncoderClsidForMime("IMAGE/JPEG"), jpeg));
  CLSID exact;
  ASSERT_EQ(CGdiplusDrawing::FindEncoderClsid(L"image/jpeg", &exact), 1);
  EXPECT_TRUE(IsEqualGUID(jpeg, exact));
  // The marker 42 proves that a failed search leaves the output alone. This search is
  // case-sensitive, so "image/JPEG" finds nothing and gives -1.
  CLSID untouched{};
  untouched.Data1 = 42;
  EXPECT_EQ(CGdiplusDrawing::FindEncoderClsid(L"image/JPEG", &untouched), -1);
  EXPECT_EQ(untouched.Data1, 42u);
  // The result is the encoder's index in the installed list, 1 for JPEG and 4 for PNG. The CLSID
  // pointer may be null when only the index is wanted.
  EXPECT_EQ(CGdiplusDrawing::FindEncoderClsid(L"image/png", nullptr), 4);
  // An unknown type gives a CLSID of zeros, and the null name on the next line returns -1 without
  // changing it.
  CLSID none = CGdiplusDrawing::GetEncoderClsidForMime("image/webp");
  EXPECT_EQ(CGdiplusDrawing::FindEncoderClsid(nullptr, &none), -1);
  EXPECT_TRUE(IsEqualGUID(none, CLSID{}));
}

TEST(GdiplusImages, SaveAndLoad) {
  TempDir dir;
  auto b = Positions();
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(b.get(), "image/png", CString(dir.File("a.png").c_str())), 1);
  ASSERT_EQ(CGdiplusDrawing2::SaveImageAs(b.get(), "image/jpg", dir.File("a.jpg").c_str()), 1);
  std::unique_ptr<Image> png(CGdiplusDrawing::LoadImageFile(dir.File("a.png").c_str()));
  ASSERT_EQ(png->GetLastStatus(), Ok);
  EXPECT_EQ(png->GetWidth(), 640u);
  // PNG is lossless, so the pixel is exact: 300 / 3 = 100 and 200 / 2 = 100. JPEG is lossy, so
  // only its size is compared below.
  EXPECT_EQ(Px(*static_cast<Bitmap*>(png.get()), 300, 200), Color::MakeARGB(255, 100, 100, 0));
  std::unique_ptr<Image> jpg(CGdiplusDrawing::LoadImageFile(dir.File("a.jpg").c_str()));
  EXPECT_EQ(jpg->GetHeight(), 480u);

  // Failures are reported and write nothing.
  EXPECT_EQ(CGdiplusDrawing::SaveImageAs(b.get(), "image/png", CString(dir.File("no/such/dir/a.png").c_str())), 0);
  // No encoder exists for this type, and the call gives up without leaving an empty file behind.
  EXPECT_EQ(CGdiplusDrawing::SaveImageAs(b.get(), "image/webp", dir.File("b.webp").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.webp")));
  EXPECT_EQ(CGdiplusDrawing::SaveImageAs(nullptr, "image/png", dir.File("c.png").c_str()), 0);

  // A file that can't be loaded still yields an Image object to delete. Callers must look at its
  // status, since a null test would not notice the failure.
  std::unique_ptr<Image> missing(CGdiplusDrawing::LoadImageFile(dir.File("missing.png").c_str()));
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(missing->GetLastStatus(), Ok);
  EXPECT_EQ(missing->GetWidth(), 0u);
  EXPECT_EQ(missing->GetHeight(), 0u);
}

TEST(GdiplusImages, ConvertKeepsTheBottomRightPart) {
  TempDir dir;
  auto b = Positions();
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(b.get(), "image/png", dir.File("src.png").c_str()), 1);
  std::string src = dir.File("src.png");
  // The part is taken from the bottom right corner: its origin is (640 - 100, 480 - 50) = (540,
  // 430), so its first pixel has red 180 and green 215.
  ASSERT_EQ(CGdiplusDrawing::ConvertImageFile(src.c_str(), dir.File("part.png").c_str(), "image/png", 100, 50), 1);
  Bitmap part(CString(dir.File("part.png").c_str()).ToWide().c_str());
  ASSERT_EQ(part.GetWidth(), 100u);
  ASSERT_EQ(part.GetHeight(), 50u);
  EXPECT_EQ(Px(part, 0, 0), Color::MakeARGB(255, 540 / 3, 430 / 2, 0));
  // Zero for both sizes means the whole picture. A single zero, as in the next conversion, is
  // refused and writes no file.
  ASSERT_EQ(CGdiplusDrawing::ConvertImageFile(src.c_str(), dir.File("whole.bmp").c_str(), "IMAGE/BMP", 0, 0), 1);
  Bitmap whole(CString(dir.File("whole.bmp").c_str()).ToWide().c_str());
  EXPECT_EQ(whole.GetWidth(), 640u);
  EXPECT_EQ(CGdiplusDrawing::ConvertImageFile(src.c_str(), dir.File("none.png").c_str(), "image/png", 0, 50), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.png")));
  EXPECT_EQ(
      CGdiplusDrawing::ConvertImageFile(dir.File("gone.png").c_str(), dir.File("x.png").c_str(), "image/png", 0, 0), 0);
  // A part wider than the source (700 against 640) is refused, not clamped.
  EXPECT_EQ(CGdiplusDrawing::ConvertImageFile(src.c_str(), dir.File("big.png").c_str(), "image/png", 700, 10), 0);
}

TEST(GdiplusImages, RotateAboutTheCentreLeavesBlackBands) {
  Bitmap b(200, 100, PixelFormat32bppARGB);
  {
    // The scope ends the Graphics before the helper draws on the same bitmap.
    Graphics g(&b);
    g.Clear(Color(255, 255, 255, 255));
  }
  // Turned by 90 degrees about (100, 50), the 200 x 100 picture covers x from 50 to 150. The
  // bitmap keeps its size, so columns 20 and 180 are left black while (60, 5) is still covered.
  CGdiplusDrawing::RotateBitmap(&b, 100, 50, 90);
  EXPECT_EQ(b.GetWidth(), 200u);
  EXPECT_EQ(Px(b, 20, 50), 0xFF000000u);
  EXPECT_EQ(Px(b, 180, 50), 0xFF000000u);
  EXPECT_EQ(Px(b, 100, 50), 0xFFFFFFFFu);
  EXPECT_EQ(Px(b, 60, 5), 0xFFFFFFFFu);

  // Angles outside one turn wrap: 450 draws as 90, -450 as 270.
  Bitmap c(20, 10, PixelFormat32bppRGB), d(20, 10, PixelFormat32bppRGB);
  // The two halves differ in colour, so an angle that was dropped or reversed would change the
  // result.
  for (Bitmap* p : {&c, &d}) {
    Graphics g(p);
    g.Clear(Color(255, 0, 0, 255));
    SolidBrush red{Color(255, 255, 0, 0)};
    g.FillRectangle(&red, 10, 0, 10, 10);
  }
  CGdiplusDrawing::RotateBitmap(&c, 10, 5, 450);
  CGdiplusDrawing::RotateBitmap(&d, 10, 5, 90);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(Px(c, x, y), Px(d, x, y)) << x << "," << y;
}

TEST(GdiplusImages, ResizeMakesANewBitmap) {
  auto b = Positions();
  // With a null source the helper returns before it touches the output, so the marker survives. A
  // zero width, at the end, sets the output to null instead.
  Bitmap* out = reinterpret_cast<Bitmap*>(0x1);
  CGdiplusDrawing::ResizeImage(nullptr, 10, 10, &out);
  EXPECT_EQ(out, reinterpret_cast<Bitmap*>(0x1));
  CGdiplusDrawing2::ResizeImage(b.get(), 64, 48, &out);
  ASSERT_NE(out, nullptr);
  std::unique_ptr<Bitmap> owned(out);
  EXPECT_EQ(out->GetWidth(), 64u);
  EXPECT_EQ(out->GetHeight(), 48u);
  // Pixel (32, 24) of the tenth-size copy stands for (320, 240) in the source. The tolerance of 4
  // allows for interpolation between neighbours.
  ARGB mid = Px(*out, 32, 24);
  EXPECT_NEAR(int((mid >> 16) & 0xff), 320 / 3, 4);
  EXPECT_NEAR(int((mid >> 8) & 0xff), 240 / 2, 4);
  EXPECT_EQ(mid >> 24, 255u);
  CGdiplusDrawing::ResizeImage(b.get(), 0, 10, &out);
  EXPECT_EQ(out, nullptr);
}

TEST(GdiplusImages, TransparencyFadesOpaquePixelsOnce) {
  Bitmap b(2, 1, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(255, 10, 20, 30));
  b.SetPixel(1, 0, Color(200, 10, 20, 30));
  // Half of 255 is cut to 127, and alpha 200 is not opaque enough to be touched. After this call
  // no opaque pixel is left, so the second one changes nothing.
  CGdiplusDrawing::SetBitmapTransparency(&b, 50);
  EXPECT_EQ(Px(b, 0, 0), Color::MakeARGB(127, 10, 20, 30));
  EXPECT_EQ(Px(b, 1, 0), Color::MakeARGB(200, 10, 20, 30));
  CGdiplusDrawing::SetBitmapTransparency(&b, 80);
  EXPECT_EQ(Px(b, 0, 0), Color::MakeARGB(127, 10, 20, 30));
  Bitmap c(1, 1, PixelFormat32bppARGB);
  c.SetPixel(0, 0, Color(254, 1, 2, 3));
  // Alpha 254 still counts as opaque. Zero percent lifts it to 255, which keeps it eligible for
  // the call with 100 that takes it to 0.
  CGdiplusDrawing::SetBitmapTransparency(&c, 0);
  EXPECT_EQ(Px(c, 0, 0) >> 24, 255u);
  CGdiplusDrawing::SetBitmapTransparency(&c, 100);
  EXPECT_EQ(Px(c, 0, 0) >> 24, 0u);
}

TEST(GdiplusImages, BrightnessAddsAndClamps) {
  Bitmap b(1, 1, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(77, 200, 50, 95));
  // The arguments are the amount to add, then the lower and upper limit. 200 + 160 is clamped to
  // 255, 50 becomes 210, 95 reaches 255 exactly, and alpha stays 77.
  CGdiplusDrawing::AdjustBitmapBrightness(&b, 160, 0, 255);
  EXPECT_EQ(Px(b, 0, 0), Color::MakeARGB(77, 255, 210, 255));
  // 255 - 100 gives 155, while 210 - 100 = 110 is raised to the lower limit of 120.
  CGdiplusDrawing::AdjustBitmapBrightness(&b, -100, 120, 255);
  EXPECT_EQ(Px(b, 0, 0), Color::MakeARGB(77, 155, 120, 155));
}

TEST(GdiplusImages, CopyPixelsPadsRowsAndReportsFailure) {
  Bitmap b(10, 2, PixelFormat32bppARGB);
  b.SetPixel(9, 1, Color(255, 1, 2, 3));
  BitmapData data;
  // The helper allocates the block here, and the caller frees it with delete[]. A row of 10 pixels
  // takes 30 bytes, padded to 32; pixel (9, 1) starts at 32 + 27 and is stored blue, green, red.
  ASSERT_EQ(CGdiplusDrawing::CopyBitmapPixels(&b, PixelFormat24bppRGB, &data), 1);
  EXPECT_EQ(data.Stride, 32);
  ASSERT_NE(data.Scan0, nullptr);
  BYTE* p = static_cast<BYTE*>(data.Scan0);
  EXPECT_EQ(p[32 + 27], 3);
  EXPECT_EQ(p[32 + 29], 1);
  delete[] p;

  std::vector<uint32_t> mine(20, 0);
  BitmapData own;
  // A block supplied in Scan0 is filled in place and stays the caller's. It must hold all rows: 10
  // x 2 pixels here, with (9, 1) at index 19.
  own.Scan0 = mine.data();
  ASSERT_EQ(CGdiplusDrawing::CopyBitmapPixels(&b, PixelFormat32bppRGB, &own), 1);
  EXPECT_EQ(own.Scan0, mine.data());
  EXPECT_EQ(mine[19], 0xFF010203u);

  // A bitmap that is locked cannot be read: failure, and no block left behind.
  BitmapData lock;
  Rect all(0, 0, 10, 2);
  ASSERT_EQ(b.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &lock), Ok);
  BitmapData fresh;
  EXPECT_EQ(CGdiplusDrawing::CopyBitmapPixels(&b, PixelFormat32bppRGB, &fresh), 0);
  EXPECT_EQ(fresh.Scan0, nullptr);
  b.UnlockBits(&lock);
  Bitmap failed(L"/nonexistent/file.png");
  EXPECT_EQ(CGdiplusDrawing::CopyBitmapPixels(&failed, PixelFormat32bppRGB, &fresh), 0);
}

TEST(GdiplusImages, ComparePixels) {
  Bitmap b(4, 2, PixelFormat24bppRGB);
  b.SetPixel(1, 1, Color(255, 9, 8, 7));
  std::vector<BYTE> same(24, 0);
  // Rows of 12 bytes (no padding at this width): pixel (1, 1) starts at byte 15.
  same[15] = 7;
  same[16] = 8;
  same[17] = 9;
  EXPECT_EQ(CGdiplusDrawing::CompareBitmapPixels(&b, same.data()), 0);
  same[16] = 0;
  // The sign follows memcmp with the caller's bytes on the left: 0 against the bitmap's 8 gives a
  // negative result.
  EXPECT_LT(CGdiplusDrawing::CompareBitmapPixels(&b, same.data()), 0);
}

TEST(GdiplusImages, ParsePointLists) {
  // Mode 0 adds (dx, dy) to each point. In mode 1 only the first point is offset and later ones
  // are relative to the one before: (1, 2) becomes (11, 12), then (3, 4) gives (14, 16). A missing
  // last y counts as 0, but a lone number serves as both coordinates, so "5" with offset 1 is (6,
  // 6).
  struct Case {
    const char* text;
    float dx, dy;
    int mode;
    int count;
    float pts[4];
  } cases[] = {
      {" 1 2 3 4 ", 10, 20, 0, 2, {11, 22, 13, 24}},
      {"1 2 3", 0, 0, 0, 2, {1, 2, 3, 0}},
      {"5", 1, 1, 0, 1, {6, 6, 0, 0}},
      {"1 2 3 4", 10, 10, 1, 2, {11, 12, 14, 16}},
      {"1  2", 0, 0, 0, 1, {1, 2, 0, 0}},
      {"1.5 -2 3 4", 0, 0, 2, 2, {1.5f, -2, 4.5f, 2}},
      {"   ", 0, 0, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PointF* pts = nullptr;
    int count = -1;
    CGdiplusDrawing::ParsePointList(c.text, " ", c.dx, c.dy, c.mode, &pts, &count);
    // An array is handed out even when no point was found, so it must be deleted whatever the
    // count.
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(count, c.count);
    for (int i = 0; i < c.count && i < 2; ++i) {
      EXPECT_FLOAT_EQ(pts[i].X, c.pts[2 * i]);
      EXPECT_FLOAT_EQ(pts[i].Y, c.pts[2 * i + 1]);
    }
    delete[] pts;
  }
  // A text that ends in its separator.
  PointF* pts = nullptr;
  int count = 0;
  CGdiplusDrawing::ParsePointList("1,2,", ",", 0, 0, 0, &pts, &count);
  EXPECT_EQ(count, 1);
  delete[] pts;
}

TEST(GdiplusImages, UncalledHelpers) {
  Bitmap b(4, 4, PixelFormat32bppARGB);
  b.SetPixel(0, 0, Color(255, 10, 20, 30));
  b.SetPixel(1, 0, Color(100, 10, 20, 30));
  CGdiplusDrawing::DrawBitmapOverItself(&b, 50);
  EXPECT_EQ(Px(b, 0, 0), Color::MakeARGB(255, 10, 20, 30));  // opaque pixels come out unchanged
  Bitmap target(4, 4, PixelFormat32bppARGB);
  Graphics g(&target);
  EXPECT_EQ(CGdiplusDrawing::DrawImageOnGraphics(&g, &b, 0, 0, 4, 4), Ok);
  // A null picture is reported through the status and not drawn.
  EXPECT_EQ(CGdiplusDrawing::DrawImageOnGraphics(&g, nullptr, 0, 0, 4, 4), InvalidParameter);
  EXPECT_EQ(CGdiplusDrawing::RotateImageToFit(new Bitmap(10, 4, PixelFormat32bppARGB), 30), 0);
}
