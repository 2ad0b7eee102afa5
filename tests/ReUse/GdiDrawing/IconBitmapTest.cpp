// Icons turned into bitmaps and .bmp bytes, and the scissors glyph.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "GdiTestSupport.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/ShapeMaker.h"
#include "platform/user/WinUser.h"

namespace {

// An 8 x 8 icon: the left half blue, the right half transparent.
HICON HalfBlueIcon() {
  Canvas color(8, 8, RGB(0, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) color.bits[y * 8 + x] = 0x000000FF;
  std::vector<BYTE> mask(16, 0);
  for (int y = 0; y < 8; ++y) mask[static_cast<size_t>(y) * 2] = 0x0F;
  HBITMAP maskBitmap = CreateBitmap(8, 8, 1, 1, mask.data());
  ICONINFO info{TRUE, 0, 0, maskBitmap, color.bm};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(maskBitmap);
  return icon;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST(GdiDrawingIcons, IconToBitmapLeavesTransparentPartsBlack) {
  HICON icon = HalfBlueIcon();
  ASSERT_TRUE(icon);
  HBITMAP bitmap = CGdiDrawing::IconToBitmap(icon);
  ASSERT_TRUE(bitmap);
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 8);
  EXPECT_EQ(PixelOf(bitmap, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(bitmap, 6, 6), RGB(0, 0, 0));
  DeleteObject(bitmap);
  DestroyIcon(icon);

  // A monochrome icon: its XOR rows (the mask's lower half) are what shows.
  std::vector<BYTE> mono(32, 0);
  for (int y = 0; y < 8; ++y) mono[static_cast<size_t>(y) * 2] = 0xF0;
  for (int y = 8; y < 16; ++y) mono[static_cast<size_t>(y) * 2] = 0x0F;
  HBITMAP both = CreateBitmap(8, 16, 1, 1, mono.data());
  ICONINFO info{TRUE, 0, 0, both, nullptr};
  HICON monochrome = CreateIconIndirect(&info);
  DeleteObject(both);
  bitmap = CGdiDrawing::IconToBitmap(monochrome);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(PixelOf(bitmap, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(PixelOf(bitmap, 6, 1), RGB(255, 255, 255));
  DeleteObject(bitmap);
  DestroyIcon(monochrome);

  EXPECT_EQ(CGdiDrawing::IconToBitmap(nullptr), nullptr);
}

TEST(GdiDrawingIcons, IconToBmpBytesIsABmpOnWhiteCutToTheBuffer) {
  HICON icon = HalfBlueIcon();
  std::vector<BYTE> bytes(1000, 0xAA);
  int size = static_cast<int>(bytes.size());
  ASSERT_EQ(CGdiDrawing::IconToBmpBytes(icon, &size, bytes.data()), 1);
  // 24 bits per pixel on this display: rows of 24 bytes.
  ASSERT_EQ(size, 54 + 8 * 24);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(bytes[28], 24);
  EXPECT_EQ(bytes[size], 0xAA);  // nothing written past what was copied
  // The bottom row first: blue, then white where the icon is transparent.
  EXPECT_EQ(bytes[54], 0xFF);
  EXPECT_EQ(bytes[55], 0x00);
  EXPECT_EQ(bytes[56], 0x00);
  EXPECT_EQ(bytes[54 + 7 * 3], 0xFF);
  EXPECT_EQ(bytes[54 + 7 * 3 + 1], 0xFF);
  EXPECT_EQ(bytes[54 + 7 * 3 + 2], 0xFF);
  // A smaller buffer takes the start of the file.
  std::vector<BYTE> head(10, 0);
  int headSize = 10;
  ASSERT_EQ(CGdiDrawing::IconToBmpBytes(icon, &headSize, head.data()), 1);
  EXPECT_EQ(headSize, 10);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  int none = 10;
  EXPECT_EQ(CGdiDrawing::IconToBmpBytes(nullptr, &none, head.data()), 0);
  EXPECT_EQ(CGdiDrawing::IconToBmpBytes(icon, nullptr, head.data()), 0);

  // The same bytes into the debug file beside the program.
  ASSERT_EQ(CGdiDrawing::DumpIconToFile(icon), 1);
  char module[MAX_PATH] = {};
  GetModuleFileName(nullptr, module, MAX_PATH);
  const std::filesystem::path dump = std::filesystem::path(module).parent_path() / "IconDump.bmp";
  std::ifstream in(dump, std::ios::binary);
  std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::filesystem::remove(dump);
  EXPECT_EQ(file, std::vector<BYTE>(bytes.begin(), bytes.begin() + size));
  EXPECT_EQ(CGdiDrawing::DumpIconToFile(nullptr), 0);
  DestroyIcon(icon);
}

TEST(ShapeMaker, ScissorsGlyph) {
  Canvas cv(40, 40);
  HDC dc = cv.dc;
  CShapeMaker maker;
  maker.m_glyphColor = 0xFF0000FF;  // opaque blue
  // Inner rectangle (4, 10) to (36, 32): the blades cross at (20, 21), the rings sit at (9, 27)
  // and (31, 27), the upper ends at (34, 12) and (6, 12).
  maker.DrawCutGlyph(&dc, 0, 0, 40, 30);
  const COLORREF blue = RGB(0, 0, 255);
  EXPECT_EQ(cv.At(20, 21), blue);
  EXPECT_EQ(cv.At(27, 16), blue);  // towards the upper right end
  EXPECT_EQ(cv.At(13, 16), blue);  // towards the upper left end
  EXPECT_EQ(cv.At(9, 24), blue);   // the left ring's top
  EXPECT_EQ(cv.At(31, 30), blue);  // the right ring's bottom
  EXPECT_EQ(cv.At(20, 5), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(20, 30), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(38, 38), RGB(255, 255, 255));
}

}  // namespace
