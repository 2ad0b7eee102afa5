// Icons and cursors: icon, cursor and animated cursor files made here and read back (every colour
// depth, PNG pictures, several sizes, hot spots, steps and rates), their drawing through the mask
// and with alpha, icons made from bitmaps and their bitmaps handed back, icons and cursors of
// resource modules, the current cursor and the window icon, and damaged files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "IconFiles.h"
#include "TempFolder.h"
#include "platform/gdi/Screen.h"
#include "platform/gdi/WinGdi.h"
#include "platform/res/Resources.h"
#include "platform/user/IconFile.h"
#include "platform/user/WinUser.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;
using iconfiles::Picture;

namespace {

// Builds icon and cursor files in memory, writes them to a temporary folder, loads them through
// the Win32 calls and checks the pixels they draw on a canvas of a known colour. HalfPicture and
// PngBytes supply pictures, the iconfiles helpers wrap them into files, and Read hands bytes
// straight to the file reader without the disk. Most tests compare a pixel inside the shape with
// one in its transparent part or outside it. Loaded icons, and the bitmaps that GetIconInfo
// returns, belong to the test, which frees them.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kClear = 0;

// A 64 x 64 canvas filled with `back`.
struct Target : Canvas {
  explicit Target(COLORREF back) : Canvas(64, 64, back) {}
};

// An 8 x 8 picture: the left half `color`, the right half transparent.
Picture HalfPicture(uint32_t color, int bpp = 32) {
  // The colour is stored as given, so for palette depths the caller passes an index and fills the
  // palette itself. The transparent half gets 0, and the mask is left for the caller to set where
  // a test needs one.
  Picture p;
  p.width = p.height = 8;
  p.bitsPerPixel = bpp;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.argb.push_back(x < 4 ? color : kClear);
  return p;
}

// Uses libpng's simplified interface, which writes in two passes: with no buffer it only reports
// the size, and the second call fills a buffer of that size. BGRA byte order matches 0xAARRGGBB
// values in little-endian memory.
std::string PngBytes(int w, int h, const std::vector<uint32_t>& argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, argb.data(), 0, nullptr));
  // The second pass sets size to the bytes actually written, so anything beyond them is cut off.
  out.resize(size);
  return out;
}

// The picture comes back even when reading fails, so a caller that expects damage has to look at
// ok and not at the result.
user::IconPicture Read(const std::string& bytes, int cx = 0, int cy = 0, bool scale = false, bool* ok = nullptr) {
  user::IconPicture p;
  const bool read = user::ReadIconFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cx, cy, scale, &p);
  if (ok) *ok = read;
  return p;
}

class Icons : public UserTest {
 protected:
  TempFolder folder;
};

TEST_F(Icons, EveryColourDepthDrawsThroughItsMask) {
  // The same half-red picture at four depths: the first two store the colour itself, the others an
  // index, where 3 and 1 both point at red in their palettes.
  struct Case {
    int bpp;
    std::vector<uint32_t> palette;
    uint32_t stored;  // the left half's value as stored: a colour, or an index into the palette
  } cases[] = {
      {32, {}, kRed},
      {24, {}, 0xFF0000u},
      {4, {0x000000, 0x00FF00, 0x0000FF, 0xFF0000}, 3},
      {1, {0x000000, 0xFF0000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    Picture p = HalfPicture(c.stored, c.bpp);
    p.palette = c.palette;
    p.mask.assign(64, 0);
    // A mask value of 1 keeps the target's pixel, so the right half stays see-through at depths
    // that carry no alpha.
    for (int y = 0; y < 8; ++y)
      for (int x = 4; x < 8; ++x) p.mask[static_cast<size_t>(y) * 8 + x] = 1;
    // Transparent pixels keep a black colour, so that the XOR leaves the target alone.
    for (int y = 0; y < 8; ++y)
      for (int x = 4; x < 8; ++x) p.argb[static_cast<size_t>(y) * 8 + x] = 0;
    const std::string path = folder.Write("depth.ico", iconfiles::Directory({p}, false));
    HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_TRUE(icon);
    int cx = 0, cy = 0;
    EXPECT_TRUE(GetIconSize(icon, &cx, &cy));
    EXPECT_EQ(cx, 8);
    EXPECT_EQ(cy, 8);
    Target t(RGB(9, 9, 9));
    // Drawn at 2,2 in its own size, the picture covers 2 to 9. Its red half ends at 5, so the
    // pixel at 8,3 lies in the masked half and 0,0 outside the picture.
    EXPECT_TRUE(DrawIconEx(t.dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(t.At(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(t.At(8, 3), RGB(9, 9, 9));
    EXPECT_EQ(t.At(0, 0), RGB(9, 9, 9));
    // Twice the size: every pixel doubled.
    Target big(RGB(9, 9, 9));
    EXPECT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
    // At double size the red half covers columns 0 to 7; columns 7 and 8 are checked to catch an
    // edge that is off by one.
    EXPECT_EQ(big.At(7, 15), RGB(255, 0, 0));
    EXPECT_EQ(big.At(8, 0), RGB(9, 9, 9));
    EXPECT_TRUE(DestroyIcon(icon));
  }
}

TEST_F(Icons, AMaskedPixelWithAColourInvertsTheTarget) {
  Picture p = iconfiles::Solid(8, 0xFFFFFFu);
  p.bitsPerPixel = 1;
  p.palette = {0x000000, 0xFFFFFF};
  // These are palette indices, and entry 1 is white.
  p.argb.assign(64, 1);  // white everywhere
  p.mask.assign(64, 1);  // masked everywhere: the screen is inverted
  p.mask[0] = 0;         // but the top-left pixel is plain white
  const std::string path = folder.Write("invert.cur", iconfiles::Directory({p}, true));
  HCURSOR cursor = static_cast<HCURSOR>(LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_TRUE(cursor);
  Target t(RGB(9, 20, 30));
  EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(t.At(0, 0), RGB(255, 255, 255));
  // The mask keeps the target and the white picture is then XORed onto it, so each channel becomes
  // 255 less its old value: 9, 20, 30 turn into 246, 235, 225. At 0,0 the mask first clears the
  // target to black, which leaves plain white.
  EXPECT_EQ(t.At(3, 3), RGB(246, 235, 225));
  // The mask alone, and the picture alone.
  Target mask(RGB(9, 20, 30));
  EXPECT_TRUE(DrawIconEx(mask.dc, 0, 0, cursor, 0, 0, 0, nullptr, DI_MASK));
  // DI_MASK draws the mask as black for 0 and white for 1, whatever the target held.
  EXPECT_EQ(mask.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(mask.At(3, 3), RGB(255, 255, 255));
  EXPECT_TRUE(DestroyCursor(cursor));
}

TEST_F(Icons, PicturesWithAlphaAreBlended) {
  std::vector<uint32_t> pixels(16 * 16, 0x80FF0000u);  // half-transparent red
  pixels[0] = kClear;
  Picture p;
  p.width = p.height = 16;
  p.png = PngBytes(16, 16, pixels);
  // The same PNG is loaded twice, once wrapped in an icon directory and once as a bare file, and
  // both have to give the same result.
  for (const std::string& name : {std::string("png.ico"), std::string("plain.png")}) {
    SCOPED_TRACE(name);
    const std::string bytes = name == "png.ico" ? iconfiles::Directory({p}, false) : p.png;
    const std::string path = folder.Write(name, bytes);
    HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_TRUE(icon);
    Target t(RGB(0, 0, 255));
    EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    const COLORREF c = t.At(5, 5);
    // An alpha of 0x80 is 128 of 255, so red comes to about 128 and the blue behind it keeps about
    // 127. The margin of 2 allows for rounding.
    EXPECT_NEAR(GetRValue(c), 128, 2);
    EXPECT_EQ(GetGValue(c), 0);
    EXPECT_NEAR(GetBValue(c), 127, 2);
    EXPECT_EQ(t.At(0, 0), RGB(0, 0, 255));
    // Its colour bitmap keeps the alpha.
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    uint32_t px[16 * 16] = {};
    BITMAPINFO bmi{};
    // The negative height asks for rows from the top down, so row 5, column 5 is found at 5 * 16 +
    // 5.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, info.hbmColor, 0, 16, px, &bmi, DIB_RGB_COLORS), 16);
    DeleteDC(dc);
    EXPECT_EQ(px[5 * 16 + 5] >> 24, 0x80u);
    // GetIconInfo hands out new bitmaps that the caller has to delete; destroying the icon does
    // not free them.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);
  }
}

TEST_F(Icons, TheClosestSizeIsTakenAndScaledWhenAsked) {
  // The sizes are stored out of order, so taking the first or the last picture would not pass.
  // Each size has its own colour, which shows the picture that was chosen.
  const std::string path = folder.Write(
      "sizes.ico", iconfiles::Directory(
                       {iconfiles::Solid(16, kBlue), iconfiles::Solid(48, kRed), iconfiles::Solid(32, kGreen)}, false));
  // For 20, the 16 picture is 4 away and the 32 picture 12, so blue is taken and scaled up. For
  // 64, the nearest is 48, which gives red.
  struct Case {
    int cx, cy;
    UINT flags;
    int side;
    COLORREF color;
  } cases[] = {
      {0, 0, LR_LOADFROMFILE, 32, RGB(0, 255, 0)},  // the system size's picture, as it is
      {16, 16, LR_LOADFROMFILE, 16, RGB(0, 0, 255)},
      {20, 20, LR_LOADFROMFILE, 20, RGB(0, 0, 255)},  // 16 is closest, scaled up
      {64, 64, LR_LOADFROMFILE, 64, RGB(255, 0, 0)},
      {0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE, 32, RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, c.cx, c.cy, c.flags));
    ASSERT_TRUE(icon);
    int cx = 0, cy = 0;
    GetIconSize(icon, &cx, &cy);
    EXPECT_EQ(cx, c.side);
    EXPECT_EQ(cy, c.side);
    Target t(RGB(9, 9, 9));
    DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // The far corner is checked because it is coloured only if the picture fills the whole
    // requested side.
    EXPECT_EQ(t.At(c.side - 1, c.side - 1), c.color);
    DestroyIcon(icon);
  }
  // DrawIcon draws at the system icon size.
  HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  // The icon was loaded at 16, yet DrawIcon stretches it to 32: pixel 31,31 is the last one
  // covered and 32,32 is untouched.
  Target t(RGB(9, 9, 9));
  EXPECT_TRUE(DrawIcon(t.dc, 0, 0, icon));
  EXPECT_EQ(t.At(31, 31), RGB(0, 0, 255));
  EXPECT_EQ(t.At(32, 32), RGB(9, 9, 9));
  DestroyIcon(icon);
}

TEST_F(Icons, CursorsKeepTheirHotSpotAndBecomeTheCurrentCursor) {
  Picture p = HalfPicture(kRed);
  p.width = p.height = 8;
  p.hotX = 2;
  p.hotY = 6;
  const std::string path = folder.Write("point.cur", iconfiles::Directory({p}, true));
  // At the system cursor size: scaled from 8 to 32, the hot spot with it.
  HCURSOR cursor = LoadCursorFromFile(path.c_str());
  ASSERT_TRUE(cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  EXPECT_FALSE(info.fIcon);
  // Scaling from 8 to 32 multiplies by 4, so the hot spot 2,6 becomes 8,24.
  EXPECT_EQ(info.xHotspot, 8u);
  EXPECT_EQ(info.yHotspot, 24u);
  BITMAP bm{};
  GetObject(info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // As the current cursor, it is what screen pictures show.
  HWND top = MakeTop(RECT{0, 0, 100, 100});
  ASSERT_TRUE(top);
  HCURSOR old = SetCursor(cursor);
  EXPECT_EQ(GetCursor(), cursor);
  Target t(RGB(9, 9, 9));
  EXPECT_TRUE(gdi::PaintScreenCursor(t.dc, 0, 0));
  EXPECT_EQ(t.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(t.At(20, 3), RGB(9, 9, 9));
  // The earlier cursor is put back first, so that the cursor is no longer the current one when it
  // is destroyed.
  SetCursor(old);
  EXPECT_TRUE(DestroyCursor(cursor));
  // An icon file serves as a cursor that points with its centre.
  const std::string ico = folder.Write("point.ico", iconfiles::Directory({HalfPicture(kRed)}, false));
  HCURSOR fromIcon = LoadCursorFromFile(ico.c_str());
  ASSERT_TRUE(fromIcon);
  ASSERT_TRUE(GetIconInfo(fromIcon, &info));
  // An icon file stores no hot spot, so the centre of the scaled picture is used: 32 / 2 = 16.
  EXPECT_EQ(info.xHotspot, 16u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  DestroyCursor(fromIcon);
}

TEST_F(Icons, AnimatedCursorsStepThroughTheirFramesAtTheirRates) {
  const std::vector<Picture> frames = {iconfiles::Solid(8, kRed), iconfiles::Solid(8, kGreen),
                                       iconfiles::Solid(8, kBlue)};
  // Three frames make four steps: the last list names the frame that each step shows, the list
  // before it how long the step lasts. The 10 is the header's rate, which the listed rates
  // override.
  const std::string bytes = iconfiles::Animated(frames, 10, {6, 12, 6, 3}, {2, 0, 1, 0});
  bool ok = false;
  user::IconPicture read = Read(bytes, 0, 0, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(read.cursor);
  EXPECT_EQ(read.frames.size(), 3u);
  EXPECT_EQ(read.StepCount(), 4);
  // Rates count sixtieths of a second: 6 gives 100 ms, 12 gives 200 and 3 gives 50.
  EXPECT_EQ(read.StepMs(0), 100);
  EXPECT_EQ(read.StepMs(1), 200);
  EXPECT_EQ(read.StepMs(3), 50);
  // Without rates, the header's rate holds for every step; without a sequence, frame i is step i.
  user::IconPicture plain = Read(iconfiles::Animated(frames, 10, {}, {}));
  EXPECT_EQ(plain.StepCount(), 3);
  // The header's 10 sixtieths are 166.67 ms, and the fraction is dropped.
  EXPECT_EQ(plain.StepMs(2), 166);
  EXPECT_EQ(plain.FrameAt(2)->argb[0], kBlue);

  const std::string path = folder.Write("busy.ani", bytes);
  HCURSOR cursor = LoadCursorFromFile(path.c_str());
  ASSERT_TRUE(cursor);
  // The sequence 2, 0, 1, 0 picks blue, red, green and red again. Checking pixel 31,31 also shows
  // that the frames were scaled from 8 to 32.
  const COLORREF expected[] = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 0, 0)};
  for (UINT step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    Target t(RGB(9, 9, 9));
    EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, cursor, 0, 0, step, nullptr, DI_NORMAL));
    EXPECT_EQ(t.At(31, 31), expected[step]);
  }
  Target t(RGB(9, 9, 9));
  // Steps count from 0, so with four of them step 4 is one too many and the drawing is refused.
  EXPECT_FALSE(DrawIconEx(t.dc, 0, 0, cursor, 0, 0, 4, nullptr, DI_NORMAL));
  // A brush fills the area first.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, cursor, 40, 40, 0, white, DI_MASK));
  // The frame's mask is drawn black over the brush and reaches the last pixel of the 40 x 40 area.
  EXPECT_EQ(t.At(39, 39), RGB(0, 0, 0));
  EXPECT_EQ(t.At(40, 40), RGB(9, 9, 9));
  // Shown as the current cursor without a screen that animates it.
  HCURSOR old = SetCursor(cursor);
  EXPECT_EQ(GetCursor(), cursor);
  SetCursor(old);
  DestroyCursor(cursor);
}

TEST_F(Icons, IconsMadeFromBitmapsAndTheirBitmapsHandedBack) {
  // A colour picture with a mask: blue, its right half transparent.
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  // CreateBitmap takes rows padded to two bytes, so each 8-pixel row is one byte of mask and one
  // of padding. 0x0F sets the right four pixels, which makes them transparent.
  const std::vector<BYTE> maskBits = {0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, maskBits.data());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, color);
  RECT left{0, 0, 4, 8};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &left, blue);
  DeleteObject(blue);
  // A bitmap can be selected into only one device context at a time, so it is taken out before the
  // icon is made from it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO made{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&made);
  ASSERT_TRUE(icon);
  Target t(RGB(9, 9, 9));
  EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(t.At(1, 1), RGB(0, 0, 255));
  EXPECT_EQ(t.At(6, 6), RGB(9, 9, 9));
  // The bitmaps are the caller's still, and the icon's own copies come back.
  DeleteObject(mask);
  // Both source bitmaps are gone before GetIconInfo is called, so what it returns has to come from
  // copies that the icon made.
  DeleteObject(color);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_TRUE(back.fIcon);
  // For an icon the hot spot passed in, 0,0, is ignored and the centre is reported: 8 / 2 = 4.
  EXPECT_EQ(back.xHotspot, 4u);
  HDC probe = CreateCompatibleDC(nullptr);
  HGDIOBJ was = SelectObject(probe, back.hbmMask);
  EXPECT_EQ(GetPixel(probe, 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(probe, 6, 6), RGB(255, 255, 255));
  SelectObject(probe, back.hbmColor);
  EXPECT_EQ(GetPixel(probe, 1, 1), RGB(0, 0, 255));
  // Selecting the old bitmap back releases the colour bitmap, since a bitmap that is still
  // selected cannot be deleted.
  SelectObject(probe, was);
  DeleteDC(probe);
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  // A copy outlives the original.
  HICON copy = CopyIcon(icon);
  EXPECT_TRUE(DestroyIcon(icon));
  // The handle is stale after DestroyIcon; drawing and querying it have to fail, while the copy
  // still draws.
  EXPECT_FALSE(DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_FALSE(GetIconInfo(icon, &back));
  EXPECT_TRUE(DrawIconEx(t.dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DestroyIcon(copy));

  // A monochrome cursor: the AND mask above, the XOR rows below.
  std::vector<BYTE> mono(16 * 2, 0);
  // Two bytes per row again, so row y starts at y * 2. On the left the mask is 1 and the XOR bit
  // 0, which keeps the target; on the right the mask is 0 and the XOR bit 1, which gives white.
  for (int y = 0; y < 8; ++y) mono[static_cast<size_t>(y) * 2] = 0xF0;   // mask: left half set
  for (int y = 8; y < 16; ++y) mono[static_cast<size_t>(y) * 2] = 0x0F;  // XOR: right half white
  // Without a colour bitmap, the one bitmap holds both halves, so a height of 16 makes a cursor 8
  // high.
  HBITMAP both = CreateBitmap(8, 16, 1, 1, mono.data());
  ICONINFO monochrome{FALSE, 7, 1, both, nullptr};
  HCURSOR cursor = CreateIconIndirect(&monochrome);
  DeleteObject(both);
  ASSERT_TRUE(cursor);
  Target m(RGB(9, 9, 9));
  EXPECT_TRUE(DrawIconEx(m.dc, 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(m.At(1, 1), RGB(9, 9, 9));        // transparent
  EXPECT_EQ(m.At(6, 1), RGB(255, 255, 255));  // white
  ASSERT_TRUE(GetIconInfo(cursor, &back));
  EXPECT_FALSE(back.fIcon);
  // A cursor keeps the hot spot it was given, unlike the icon above, which reported its centre.
  EXPECT_EQ(back.xHotspot, 7u);
  EXPECT_EQ(back.yHotspot, 1u);
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  DestroyCursor(cursor);
  // No mask, or bitmaps of two sizes, make no icon.
  ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_FALSE(CreateIconIndirect(&none));
  EXPECT_FALSE(CreateIconIndirect(nullptr));
}

TEST_F(Icons, IconsAndCursorsOfAResourceModule) {
  folder.Write("icon.ico", iconfiles::Directory({iconfiles::Solid(16, kGreen), iconfiles::Solid(32, kRed)}, false));
  Picture arrow = iconfiles::Solid(32, kBlue);
  arrow.hotX = 1;
  arrow.hotY = 2;
  folder.Write("arrow.cur", iconfiles::Directory({arrow}, true));
  // Each line gives an id, a kind and a file, here in the same folder as the script. The missing
  // file of id 7 does not stop the module from loading; it shows only when that icon is asked for.
  const std::string script =
      folder.Write("module.dat", "5 ICON \"icon.ico\"\n6 CURSOR \"arrow.cur\"\n7 ICON \"missing.ico\"\n");
  HINSTANCE module = res::LoadModule(script.c_str());
  ASSERT_TRUE(module) << res::LastLoadError();
  HICON icon = LoadIcon(module, MAKEINTRESOURCE(5));
  ASSERT_TRUE(icon);
  Target t(RGB(9, 9, 9));
  DrawIconEx(t.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  // LoadIcon takes the system size of 32 and so finds the red picture; asking for 16 below finds
  // the green one under the same id.
  EXPECT_EQ(t.At(31, 31), RGB(255, 0, 0));
  HICON small = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(5), IMAGE_ICON, 16, 16, 0));
  ASSERT_TRUE(small);
  DrawIconEx(t.dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(t.At(15, 15), RGB(0, 255, 0));
  HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(6));
  ASSERT_TRUE(cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  // The cursor is already 32 wide, so nothing is scaled and the hot spot stays as stored.
  EXPECT_EQ(info.yHotspot, 2u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  EXPECT_FALSE(LoadIcon(module, MAKEINTRESOURCE(7)));  // its file is missing
  EXPECT_FALSE(LoadIcon(module, MAKEINTRESOURCE(8)));  // no such image
  EXPECT_FALSE(LoadIcon(module, MAKEINTRESOURCE(6)));  // a cursor, not an icon
  EXPECT_FALSE(LoadIcon(nullptr, IDI_APPLICATION));    // the system's icons are not provided
  EXPECT_TRUE(LoadCursor(nullptr, IDC_ARROW));         // its cursors are
  DestroyIcon(icon);
  DestroyIcon(small);
  DestroyCursor(cursor);
  res::FreeModule(module);
}

TEST_F(Icons, AWindowKeepsItsBigAndSmallIcon) {
  HWND top = MakeTop(RECT{0, 0, 100, 100});
  const std::string path = folder.Write("window.ico", iconfiles::Directory({iconfiles::Solid(32, kRed)}, false));
  HICON big = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  HICON small = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  // WM_SETICON returns the icon it replaces: none on the first call, and the big one further down,
  // where a null icon takes it away.
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
  EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_GETICON, ICON_BIG, 0)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_GETICON, ICON_SMALL, 0)), small);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_SETICON, ICON_BIG, 0)), big);
  DestroyWindow(top);
  // The window does not own its icons, so they are destroyed here, after the window that used
  // them.
  DestroyIcon(big);
  DestroyIcon(small);
}

TEST_F(Icons, DamagedFilesGiveNoIcon) {
  const std::string good = iconfiles::Directory({HalfPicture(kRed)}, false);
  const std::string ani = iconfiles::Animated({iconfiles::Solid(8, kRed)}, 6, {}, {});
  // Overwrites bytes in place without changing the length. The replacements are built with an
  // explicit length because a plain literal would end at its first zero byte.
  auto patched = [](std::string s, size_t at, const std::string& bytes) { return s.replace(at, bytes.size(), bytes); };
  std::string noMaskNoAlpha = good;
  // The AND mask has 8 rows of 8 bits, each padded to 4 bytes, which makes 32 bytes at the end of
  // the file.
  noMaskNoAlpha.resize(good.size() - 32);  // the AND mask cut off a picture without alpha
  // There is one frame, and the second step asks for frame 5.
  std::string seqOutOfRange = iconfiles::Animated({iconfiles::Solid(8, kRed)}, 6, {}, {0, 5});
  std::string notIcons = ani;
  // The RIFF header takes 12 bytes and the chunk's own head 8; the flags lie 32 bytes into the
  // anih data.
  notIcons[12 + 8 + 32] = 0;  // the anih flag that says the frames are icon files
  // The offsets follow the icon layout: a 6-byte header with the type at 2 and the count at 4,
  // then a 16-byte entry with the picture's length at 14 and its position at 18. The bitmap header
  // starts at 22, with the width 4 bytes in, the bit depth 14 and the compression 16. Cutting the
  // rows keeps 100 of their 8 * 8 * 4 = 256 bytes.
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a header only", good.substr(0, 6)},
      {"entries cut off", good.substr(0, 12)},
      {"no pictures", patched(good, 4, std::string("\0\0", 2))},
      {"an unknown type", patched(good, 2, std::string("\3\0", 2))},
      {"a picture past the end", patched(good, 18, std::string("\xF0\xFF\0\0", 4))},
      {"a picture longer than the file", patched(good, 14, std::string("\xFF\xFF\xFF\x7F", 4))},
      {"the rows cut off", good.substr(0, 6 + 16 + 40 + 100)},
      {"no AND mask", noMaskNoAlpha},
      {"a zero width", patched(good, 22 + 4, std::string("\0\0\0\0", 4))},
      {"a huge width", patched(good, 22 + 4, std::string("\0\0\0\x40", 4))},
      {"seven bits per pixel", patched(good, 22 + 14, std::string("\7\0", 2))},
      {"compressed rows", patched(good, 22 + 16, std::string("\1\0\0\0", 4))},
      {"a bitmap header too long", patched(good, 22, std::string("\xFF\xFF\0\0", 4))},
      {"a RIFF without anih", iconfiles::Chunk("RIFF", "ACON")},
      {"a RIFF of another kind", patched(ani, 8, "WAVE")},
      {"frames that are no icon files", notIcons},
      {"a step of a missing frame", seqOutOfRange},
      {"a chunk longer than the file", patched(ani, 16, std::string("\xFF\xFF\xFF\x0F", 4))},
      {"a PNG cut off", PngBytes(4, 4, std::vector<uint32_t>(16, kRed)).substr(0, 40)},
      {"a BMP header only", std::string("BM") + std::string(60, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = true;
    Read(c.bytes, 0, 0, false, &ok);
    EXPECT_FALSE(ok);
    // Each case overwrites the same file, and the damage has to be refused by the reader itself,
    // as a cursor and as an icon.
    const std::string path = folder.Write("bad.cur", c.bytes);
    EXPECT_FALSE(LoadCursorFromFile(path.c_str()));
    EXPECT_FALSE(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
  }
  EXPECT_FALSE(LoadCursorFromFile((folder / "missing.cur").c_str()));
  EXPECT_FALSE(LoadCursorFromFile(folder.path().c_str()));  // a folder
  EXPECT_FALSE(LoadCursorFromFile(nullptr));
  // The file is sound, so what is refused here is the size asked for. This line also writes
  // ok.ico, which the next one loads as the wrong kind of image.
  EXPECT_FALSE(LoadImage(nullptr, folder.Write("ok.ico", good).c_str(), IMAGE_ICON, 5000, 5000, LR_LOADFROMFILE));
  EXPECT_FALSE(LoadImage(nullptr, (folder / "ok.ico").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));

  // Random damage to good files never reads outside them (the sanitizers watch) and never hangs.
  std::mt19937 random(7);
  for (const std::string& base : {good, ani}) {
    for (int i = 0; i < 3000; ++i) {
      std::string bytes = base;
      // One to four bytes are overwritten, and about one file in eight is then cut short, possibly
      // to nothing. The cut comes last because picking a byte needs a length above zero.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = static_cast<char>(random());
      if (random() % 8 == 0) bytes.resize(random() % bytes.size());
      user::IconPicture p;
      // Some damage leaves a readable file, so success is allowed; the result then has to hold at
      // least one frame, and each frame exactly width times height pixels, which drawing code can
      // index by row and column.
      if (user::ReadIconFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, 0, false, &p)) {
        ASSERT_FALSE(p.frames.empty());
        for (const user::IconFrame& f : p.frames) ASSERT_EQ(f.argb.size(), static_cast<size_t>(f.width) * f.height);
      }
    }
  }
}

}  // namespace
