/*
 * Draws into small in-memory canvases with known backgrounds and compares what comes out: single
 * pixels, changed rectangles, return codes, object counts and file bytes. A test wraps or passes
 * the canvas's device context, calls the drawing code, then reads pixels back through the canvas
 * or through a memory DC. The helpers make solid bitmaps, read whole files and keep a scratch
 * folder for the file tests. The screen and cursor sources and the object count are shared by the
 * whole process, so tests that change the sources must put them back.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GdiTestSupport.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/ShapeMaker.h"

namespace {

const COLORREF kInk = RGB(200, 0, 0);

// Gives an empty vector when the file can't be opened, so check the size before indexing into the
// result.
std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}

// Reads four bytes, lowest first: 78, 0, 0, 0 gives 78. There is no bounds check, so the caller
// must know that at + 3 lies inside the vector.
uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The process id in the name keeps parallel runs apart. Two objects alive at once in one process
// would share the folder, and the first one destroyed would empty it for both.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("gdidrawing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const char* name) const { return (path / name).string(); }
};

TEST(GdiDrawingShapes, ChangedRectanglesAndNothingLeftBehind) {
  // DrawShape may change the rectangle it is given. Kind 17, for example, pulls the right edge in
  // to left + 6, so 100..160 becomes 100..106. Kinds 25 and -1 lie outside the loop's range below
  // and leave the rectangle alone.
  struct Case {
    int kind;
    CRect in, out;
  } cases[] = {
      {0, CRect(2, 2, 20, 12), CRect(2, 2, 20, 12)},   {2, CRect(0, 0, 20, 10), CRect(0, 1, 20, 9)},
      {2, CRect(0, 0, 20, 11), CRect(0, 3, 20, 8)},    {13, CRect(0, 0, 20, 11), CRect(0, 3, 20, 8)},
      {14, CRect(2, 2, 30, 30), CRect(6, 6, 26, 26)},  {17, CRect(100, 50, 160, 80), CRect(100, 50, 106, 80)},
      {18, CRect(0, 0, 30, 20), CRect(24, 0, 30, 20)}, {19, CRect(0, 0, 30, 20), CRect(0, 0, 30, 6)},
      {20, CRect(0, 0, 30, 20), CRect(0, 14, 30, 20)}, {25, CRect(1, 1, 9, 9), CRect(1, 1, 9, 9)},
      {-1, CRect(1, 1, 9, 9), CRect(1, 1, 9, 9)},
  };
  Canvas cv(200, 100);
  CDC dc(cv.dc);
  HGDIOBJ pen = GetCurrentObject(cv.dc, OBJ_PEN), brush = GetCurrentObject(cv.dc, OBJ_BRUSH);
  // Counted after the canvas and its wrapper exist, so that their own objects belong to the
  // baseline.
  size_t live = gdi::LiveObjectCount();
  for (int kind = 0; kind < 25; ++kind) {
    // A new rectangle for each kind, as the previous call may have shrunk the last one.
    CRect r(10, 10, 50, 40);
    CGdiDrawing::DrawShape(&dc, kInk, kInk, kind, &r);
  }
  for (const auto& c : cases) {
    CRect r = c.in;
    CGdiDrawing::DrawShape(&dc, kInk, kInk, c.kind, &r);
    EXPECT_EQ(r, c.out) << "kind " << c.kind;
  }
  EXPECT_EQ(gdi::LiveObjectCount(), live);
  // The same handles as at the start: a shape must select the old pen and brush back before it
  // deletes its own.
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_BRUSH), brush);
  // The wrapper is destroyed before the canvas. Detaching first leaves its destructor no handle to
  // act on while cv still uses the DC.
  dc.Detach();
}

TEST(GdiDrawingShapes, ShapePixels) {
  Canvas cv(200, 100);
  CDC dc(cv.dc);
  // Kind 17: shaft (103,60)-(160,70) and a head pointing left at (100,65).
  CRect r(100, 50, 160, 80);
  CGdiDrawing::DrawShape(&dc, kInk, kInk, 17, &r);
  EXPECT_EQ(cv.At(150, 65), kInk);
  // Rows 59 and 70 lie just outside the shaft, whose bottom edge is exclusive.
  EXPECT_EQ(cv.At(150, 59), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(150, 70), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(101, 65), kInk);
  EXPECT_EQ(cv.At(101, 52), RGB(255, 255, 255));
  // Kind 14 leaves the inside of its rings unpainted.
  CRect rings(0, 0, 40, 40);
  CGdiDrawing::DrawShape(&dc, kInk, kInk, 14, &rings);
  EXPECT_EQ(cv.At(20, 20), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(20, 0), kInk);
  // Kind 12: the ellipse fills its rectangle's middle but not its corners.
  CRect e(50, 0, 90, 30);
  // The first colour draws the outline and the second fills: (70, 15) is the centre, (70, 0) the
  // top of the edge.
  CGdiDrawing::DrawShape(&dc, kInk, RGB(0, 0, 200), 12, &e);
  EXPECT_EQ(cv.At(70, 15), RGB(0, 0, 200));
  EXPECT_EQ(cv.At(50, 0), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(70, 0), kInk);
  dc.Detach();
}

TEST(GdiDrawingFills, ShadedStrips) {
  // Wider than the rectangle and in a colour the fills don't produce, so a strip painted too far
  // shows up.
  Canvas cv(14, 20, RGB(1, 1, 1));
  CDC dc(cv.dc);
  CRect r(0, 0, 10, 20);
  CGdiDrawing::DrawShadedRectWithFloor(&dc, &r, 0, 200, 200, 200, 30, 100, 100, 100);
  // Start 200, step 30: 200, 170, 140, 110, then 80 is raised to the floor of 100. Column 10 is
  // painted too, although the rectangle's right edge is 10.
  const int want[] = {200, 170, 140, 110, 100, 100, 100, 100, 100, 100, 100};
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(cv.At(x, 5), RGB(want[x], want[x], want[x])) << x;
  EXPECT_EQ(cv.At(11, 5), RGB(1, 1, 1));
  // Start values come in the order red, blue, green.
  CGdiDrawing::DrawShadedRect(&dc, &r, 2, 10, 20, 30, 0);
  EXPECT_EQ(cv.At(3, 3), RGB(10, 30, 20));
  // Directions 4 to 7 ignore the floors; other directions paint nothing.
  cv.Fill(RGB(1, 1, 1));
  CRect half(0, 0, 8, 4);
  CGdiDrawing::DrawShadedRectWithFloor(&dc, &half, 4, 60, 60, 60, 20, 50, 50, 50);
  // The middle column keeps the start value 60, while the edge column has run down to 0, well
  // below the floor of 50.
  EXPECT_EQ(cv.At(4, 1), RGB(60, 60, 60));
  EXPECT_EQ(cv.At(0, 1), RGB(0, 0, 0));
  cv.Fill(RGB(1, 1, 1));
  CGdiDrawing::DrawShadedRect(&dc, &half, 8, 60, 60, 60, 20);
  CGdiDrawing::DrawShadedRect(&dc, &half, -1, 60, 60, 60, 20);
  EXPECT_EQ(cv.Map(RGB(1, 1, 1)).find('#'), std::string::npos);
  dc.Detach();
}

TEST(GdiDrawingFills, AlphaFillOutlineAndDelete) {
  Canvas cv(10, 10, RGB(0, 0, 0));
  CDC dc(cv.dc);
  CRect r(2, 3, 6, 8);
  CGdiDrawing::FillRectAlpha(&dc, &r, RGB(0, 255, 0), 255);
  EXPECT_EQ(cv.At(2, 3), RGB(0, 255, 0));
  EXPECT_EQ(cv.At(5, 7), RGB(0, 255, 0));
  // Right and bottom are exclusive: (5, 7) is the last pixel filled.
  EXPECT_EQ(cv.At(6, 7), RGB(0, 0, 0));
  EXPECT_EQ(cv.At(1, 3), RGB(0, 0, 0));
  cv.Fill(RGB(0, 0, 0));
  CGdiDrawing::FillRectAlpha(&dc, &r, RGB(0, 255, 0), 0);
  EXPECT_EQ(cv.At(3, 4), RGB(0, 0, 0));
  // Over black the result is the colour scaled by alpha: 255 * 80 / 255 = 80.
  CGdiDrawing::FillRectAlpha(&dc, &r, RGB(0, 255, 0), 80);
  EXPECT_EQ(cv.At(3, 4), RGB(0, 80, 0));

  cv.Fill(RGB(255, 255, 255));
  CRect o(1, 1, 5, 4);
  CGdiDrawing::DrawRectOutline(&dc, &o);
  // Six rows of ten cells plus a newline make 66 characters. The outline includes column 5 and row
  // 4, the rectangle's right and bottom, unlike the alpha fill above.
  EXPECT_EQ(cv.Map().substr(0, 66), "..........\n.#####....\n.#...#....\n.#...#....\n.#####....\n..........\n");

  CArray<HGDIOBJ, HGDIOBJ> objs;
  EXPECT_EQ(CGdiDrawing::DeleteGdiObjects(objs), 0);
  objs.Add(CreateSolidBrush(0));
  objs.Add(CreatePen(PS_SOLID, 1, 0));
  EXPECT_EQ(CGdiDrawing::DeleteGdiObjects(objs), 2);
  // The array keeps its two entries, but they are now dead handles and mustn't be used or deleted
  // again.
  EXPECT_EQ(objs.GetSize(), 2);
  EXPECT_EQ(GetObjectType(objs[0]), 0u);
  dc.Detach();
}

// Compatible with the display, because a new memory DC holds a monochrome bitmap and would yield a
// monochrome one. The caller owns the result and must delete it.
HBITMAP MakeBitmap(int w, int h, COLORREF c) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  DeleteDC(screen);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT r{0, 0, w, h};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(mem, &r, br);
  DeleteObject(br);
  // The bitmap has to leave this DC before it is returned: it can be selected into only one DC at
  // a time, and the callers select it again.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bm;
}

TEST(GdiDrawingBitmaps, DrawBitmapCompletesTheArea) {
  HBITMAP bm = MakeBitmap(40, 30, RGB(0, 0, 255));
  Canvas cv(100, 100);
  CRect none(0, 0, 0, 0);
  CGdiDrawing::DrawBitmap(nullptr, cv.dc, &none, TRUE);
  EXPECT_EQ(none, CRect(0, 0, 0, 0));
  CGdiDrawing::StretchBitmap(bm, cv.dc, &none);
  // With no width or height given, both come from the bitmap, and the rectangle is updated to the
  // area drawn.
  EXPECT_EQ(none, CRect(0, 0, 40, 30));
  EXPECT_EQ(cv.At(39, 29), RGB(0, 0, 255));
  EXPECT_EQ(cv.At(40, 29), RGB(255, 255, 255));
  CRect narrow(10, 10, 10, 50);
  CGdiDrawing::StretchBitmap(bm, cv.dc, &narrow);
  // Only the missing side is filled in: right = 10 + 40, while the height stays 40 instead of the
  // bitmap's 30.
  EXPECT_EQ(narrow, CRect(10, 10, 50, 50));
  EXPECT_EQ(cv.At(49, 49), RGB(0, 0, 255));
  // Black pixels stay transparent, also when scaled.
  HBITMAP keyed = MakeBitmap(4, 4, RGB(0, 255, 0));
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, keyed);
  SetPixel(mem, 0, 0, RGB(0, 0, 0));
  SelectObject(mem, old);
  DeleteDC(mem);
  // Neither black nor green, so a skipped pixel can be told from one painted black.
  Canvas t(20, 20, RGB(9, 9, 9));
  CRect area(0, 0, 8, 8);
  CGdiDrawing::DrawBitmapTransparent(keyed, t.dc, &area);
  EXPECT_EQ(t.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(t.At(1, 1), RGB(9, 9, 9));
  // Doubling from 4 to 8 spreads source pixel (0, 0) over (0, 0) to (1, 1), so (2, 2) is the first
  // one from a green pixel.
  EXPECT_EQ(t.At(2, 2), RGB(0, 255, 0));
  DeleteObject(bm);
  DeleteObject(keyed);
}

TEST(GdiDrawingBitmaps, CopyDcAndCaptureScreen) {
  Canvas cv(50, 40, RGB(10, 20, 30));
  HDC src = cv.dc;
  size_t live = gdi::LiveObjectCount();
  // Several rounds, so that anything left behind by a round shows in the object count after the
  // loop.
  for (int i = 0; i < 3; ++i) {
    // Set afresh each round, since DrawBitmapDimmed paints over this same canvas at the end.
    SetPixel(cv.dc, 5, 6, RGB(1, 2, 3));
    CRect r(5, 6, 25, 16);
    HBITMAP b24 = CGdiDrawing::CopyDCToBitmap(&src, &r, TRUE);
    ASSERT_NE(b24, nullptr);
    DIBSECTION ds{};
    // Only a DIB section fills the whole structure; a plain bitmap would return the smaller BITMAP
    // size.
    ASSERT_EQ(GetObject(b24, sizeof(ds), &ds), int(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_GT(ds.dsBmih.biHeight, 0);
    // Bottom-up: the rectangle's top-left pixel is in the last row of the bits.
    const BYTE* last = static_cast<const BYTE*>(ds.dsBm.bmBits) + ds.dsBm.bmWidthBytes * 9;
    EXPECT_EQ(last[0], 3);
    EXPECT_EQ(last[2], 1);
    int level = 255;
    CGdiDrawing::DrawBitmapDimmed(&src, b24, &level);
    DeleteObject(b24);
  }
  EXPECT_EQ(gdi::LiveObjectCount(), live);

  // The screen stands in as a store of known pixels.
  std::vector<DWORD> screen(200 * 100, 0x00404040);
  // Pixel (20, 10). The store holds red in the third byte, the reverse of a COLORREF, so this
  // reads back as RGB(255, 0, 0).
  screen[10 * 200 + 20] = 0x00FF0000;
  gdi::DcTarget s;
  // Points into the vector, so the store has to be reset before the vector goes away at the end of
  // the test.
  s.bits = reinterpret_cast<BYTE*>(screen.data());
  s.width = 200;
  s.height = 100;
  s.stride = 800;
  gdi::SetScreenStore(s);
  RECT off{-20, -10, 100, 100};
  HBITMAP cap = CGdiDrawing::CaptureScreen(&off, FALSE);
  BITMAP bm{};
  GetObject(cap, sizeof(bm), &bm);
  // The part left of and above the screen is cut off: -20..100 becomes 0..100, and screen pixel
  // (20, 10) keeps its coordinates.
  EXPECT_EQ(bm.bmWidth, 100);
  EXPECT_EQ(bm.bmHeight, 100);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, cap);
  EXPECT_EQ(GetPixel(mem, 20, 10), RGB(255, 0, 0));
  SelectObject(mem, old);
  DeleteObject(cap);
  RECT past{150, 0, 260, 10};
  cap = CGdiDrawing::CaptureScreen(&past, FALSE);
  GetObject(cap, sizeof(bm), &bm);
  // Cut at the screen's right edge: 200 - 150 = 50.
  EXPECT_EQ(bm.bmWidth, 50);
  DeleteObject(cap);
  RECT empty{5, 5, 5, 9};
  EXPECT_EQ(CGdiDrawing::CaptureScreen(&empty, FALSE), nullptr);
  // With a cursor painter the cursor lands at its position minus the rectangle's corner.
  gdi::SetCursorSource(
      [](POINT* p) {
        *p = POINT{30, 40};
        return TRUE;
      },
      [](HDC dc, int x, int y) { return SetPixelV(dc, x, y, RGB(0, 255, 0)); });
  RECT part{10, 20, 60, 60};
  cap = CGdiDrawing::CaptureScreen(&part, TRUE);
  old = SelectObject(mem, cap);
  // 30 - 10 and 40 - 20 both give 20.
  EXPECT_EQ(GetPixel(mem, 20, 20), RGB(0, 255, 0));
  SelectObject(mem, old);
  DeleteObject(cap);
  gdi::SetCursorSource(nullptr, nullptr);
  gdi::SetScreenStore(gdi::DcTarget{});
  DeleteDC(mem);
}

TEST(GdiDrawingFiles, BmpLayoutAndRoundTrip) {
  TempDir dir;
  HBITMAP bm = MakeBitmap(3, 2, RGB(10, 20, 30));
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  SetPixel(mem, 0, 0, RGB(255, 0, 0));  // top-left
  SelectObject(mem, old);
  DeleteDC(mem);
  std::string path = dir.File("a.bmp");
  ASSERT_EQ(CGdiDrawing::SaveBitmapToBmpFile(bm, path.c_str()), 1);
  std::vector<BYTE> f = ReadFile(path);
  // Each row is 3 * 3 = 9 bytes, padded to 12, and two rows after 54 header bytes make 78. Being
  // an ASSERT, it also guards the indexing below.
  ASSERT_EQ(f.size(), 78u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(U32(f, 2), 78u);
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(U32(f, 18), 3u);
  EXPECT_EQ(U32(f, 22), 2u);
  EXPECT_EQ(f[28], 24);
  // Rows bottom-up, 12 bytes each: the top-left pixel opens the second row.
  EXPECT_EQ(f[54 + 12 + 0], 0);
  EXPECT_EQ(f[54 + 12 + 2], 255);
  EXPECT_EQ(f[54 + 0], 30);  // blue of the bottom row
  EXPECT_EQ(f[54 + 9], 0);   // padding

  // Read back through SetDIBits: the same pixels.
  HBITMAP back = CreateBitmap(3, 2, 1, 32, nullptr);
  EXPECT_EQ(SetDIBits(nullptr, back, 0, 2, f.data() + 54, reinterpret_cast<BITMAPINFO*>(f.data() + 14), DIB_RGB_COLORS),
            2);
  mem = CreateCompatibleDC(nullptr);
  old = SelectObject(mem, back);
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 1), RGB(10, 20, 30));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(back);

  // In memory: a top-down DIB in a global block, or in the caller's block.
  BITMAPFILEHEADER fh{};
  BYTE* block = nullptr;
  HGLOBAL h = nullptr;
  // A null block pointer makes the call allocate. The block comes back locked and belongs to the
  // caller, who unlocks and frees it below.
  ASSERT_EQ(CGdiDrawing::BitmapToDib(bm, &fh, &block, &h), 1);
  ASSERT_NE(h, nullptr);
  auto* info = reinterpret_cast<BITMAPINFOHEADER*>(block);
  // The negative height marks top-down rows, unlike the saved file. fh is filled separately, so
  // the block starts with the 40-byte info header.
  EXPECT_EQ(info->biHeight, -2);
  EXPECT_EQ(DWORD{fh.bfSize}, 78u);
  EXPECT_EQ(block[40 + 2], 255);  // top row first
  // Exactly enough: 40 header bytes plus 24 pixel bytes.
  std::vector<BYTE> mine(64, 0xEE);
  BYTE* mp = mine.data();
  // A made-up value that is only compared, to show that the handle isn't written when the caller
  // brings the memory.
  HGLOBAL untouched = reinterpret_cast<HGLOBAL>(uintptr_t(0x1234));
  ASSERT_EQ(CGdiDrawing::BitmapToDib(bm, &fh, &mp, &untouched), 1);
  EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(uintptr_t(0x1234)));
  EXPECT_EQ(mp, mine.data());
  GlobalUnlock(h);
  GlobalFree(h);

  // An 8-bit file: palette of 1024 bytes and rows of 4 bytes.
  std::string p8 = dir.File("b8.bmp");
  ASSERT_EQ(CGdiDrawing::SaveBitmapToBmpFileAtDepth(bm, p8.c_str(), 8), 1);
  // Three one-byte pixels are padded to 4, so two rows take 8 bytes, and the pixels start at 54 +
  // 1024 = 1078.
  EXPECT_EQ(ReadFile(p8).size(), 54u + 1024 + 8);
  EXPECT_EQ(U32(ReadFile(p8), 10), 1078u);

  // Raw pixels, and a header-only file.
  BYTE px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string raw = dir.File("raw.bmp");
  ASSERT_EQ(CGdiDrawing2::WritePixelsToBmpFile(raw.c_str(), 2, 1, 32, px, 8), 1);
  f = ReadFile(raw);
  EXPECT_EQ(f.size(), 62u);
  EXPECT_EQ(f[61], 8);
  std::string zero = dir.File("zero.bmp");
  // A null pixel pointer is accepted together with a length of 0.
  ASSERT_EQ(CGdiDrawing::WritePixelsToBmpFile(zero.c_str(), 0, 0, 24, nullptr, 0), 1);
  f = ReadFile(zero);
  EXPECT_EQ(f.size(), 54u);
  EXPECT_EQ(U32(f, 2), 54u);
  DeleteObject(bm);
}

TEST(GdiDrawingFiles, FailedWritesAreReported) {
  TempDir dir;
  HBITMAP bm = MakeBitmap(3, 2, RGB(1, 2, 3));
  std::string missing = dir.File("no/such/folder/x.bmp");
  EXPECT_EQ(CGdiDrawing::SaveBitmapToBmpFile(bm, missing.c_str()), 0);
  EXPECT_EQ(CGdiDrawing2::SaveBitmapToBmpFile(bm, missing.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(missing));
  BYTE px[4] = {};
  EXPECT_EQ(CGdiDrawing::WritePixelsToBmpFile(missing.c_str(), 1, 1, 32, px, 4), 0);
  EXPECT_EQ(CGdiDrawing::SaveBitmapToBmpFile(nullptr, dir.File("null.bmp").c_str()), 0);
  // A full device: the write fails and says so.
  FILE* full = std::fopen("/dev/full", "wb");
  // Systems without this device skip the check.
  if (full) {
    // Without a buffer the error appears during the write itself. Otherwise it could surface only
    // in fclose, after the result had been returned.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(CGdiDrawing::WriteBitmapToBmpFile(bm, full), 0);
    std::fclose(full);
  }
  // A failed save leaves the old file as it was.
  std::string keep = dir.File("keep.bmp");
  ASSERT_EQ(CGdiDrawing::SaveBitmapToBmpFile(bm, keep.c_str()), 1);
  std::vector<BYTE> before = ReadFile(keep);
  // This handle came from no create call. Opening the target for writing before the bitmap has
  // proved readable would truncate keep.bmp and fail the comparison below.
  EXPECT_EQ(CGdiDrawing::SaveBitmapToBmpFile(reinterpret_cast<HBITMAP>(uintptr_t(0x777777)), keep.c_str()), 0);
  EXPECT_EQ(ReadFile(keep), before);
  DeleteObject(bm);
}

TEST(GdiDrawingBitmaps, FadeAndDim) {
  HBITMAP bm = MakeBitmap(4, 2, RGB(255, 100, 0));
  Canvas cv(4, 2, RGB(7, 7, 7));
  HDC dc = cv.dc;
  int level = 128;
  CGdiDrawing::DrawBitmapDimmed(&dc, bm, &level);
  // Each channel is scaled by level / 255: 255 becomes 128, 100 becomes 50.
  EXPECT_EQ(cv.At(0, 0), RGB(128, 50, 0));
  level = 0;
  CGdiDrawing::DrawBitmapDimmed(&dc, bm, &level);
  EXPECT_EQ(cv.At(3, 1), RGB(0, 0, 0));
  EXPECT_EQ(CGdiDrawing::FadeBitmap(&dc, bm, TRUE, 0, 5.0f), 1);
  // Fading in ends at the bitmap's full colours, fading out at black.
  EXPECT_EQ(cv.At(0, 0), RGB(255, 100, 0));
  EXPECT_EQ(CGdiDrawing::FadeBitmap(&dc, bm, FALSE, 0, 5.0f), 1);
  EXPECT_EQ(cv.At(0, 0), RGB(0, 0, 0));
  // A step that cannot move the level returns at once instead of running for ever.
  EXPECT_EQ(CGdiDrawing::FadeBitmap(&dc, bm, TRUE, 0, 0.5f), 0);
  EXPECT_EQ(CGdiDrawing::FadeBitmap(&dc, bm, FALSE, 0, -1.0f), 0);
  DeleteObject(bm);
}

TEST(GdiDrawingBitmaps, DrawTransparentKeepsTheKeyColour) {
  Canvas src(3, 1), dst(3, 1, RGB(9, 9, 9));
  src.bits[0] = 0x00FF00FF;  // magenta: the transparent colour
  // Stored as red, green, blue from the high byte down, so this is RGB(0x11, 0x22, 0x33).
  src.bits[1] = 0x00112233;
  src.bits[2] = 0x00FF00FF;
  CGdiDrawing::DrawTransparent(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, RGB(255, 0, 255));
  EXPECT_EQ(dst.At(0, 0), RGB(9, 9, 9));
  EXPECT_EQ(dst.At(1, 0), RGB(0x11, 0x22, 0x33));
  // White background and black text are a DC's defaults; the call must leave them in place.
  EXPECT_EQ(GetBkColor(dst.dc), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dst.dc), RGB(0, 0, 0));
}

TEST(ShapeMaker, Glyphs) {
  Canvas cv(60, 40);
  HDC dc = cv.dc;
  CShapeMaker maker;
  CRect r(0, 0, 20, 20);
  maker.DrawCloseGlyph(&dc, &r);
  EXPECT_EQ(cv.At(10, 10), RGB(0, 0, 0));
  // The cross reaches (4, 4) on the diagonal but stops short of (2, 2), so it keeps a margin.
  EXPECT_EQ(cv.At(4, 4), RGB(0, 0, 0));
  EXPECT_EQ(cv.At(2, 2), RGB(255, 255, 255));
  cv.Fill(RGB(255, 255, 255));
  CRect m(0, 0, 20, 21);
  maker.m_glyphColor = 0x00B0C4DE;  // alpha plays no part in the GDI glyphs
  maker.DrawMinimizeGlyph(&dc, &m);
  // The middle row of a height of 21 is row 10.
  EXPECT_EQ(cv.At(8, 10), RGB(0xB0, 0xC4, 0xDE));
  EXPECT_EQ(cv.At(8, 7), RGB(255, 255, 255));
  cv.Fill(RGB(255, 255, 255));
  maker.m_glyphColor = 0xFF000000;
  maker.DrawMenuGlyph(&dc, 10, 0, 40, 30);
  for (int y : {12, 18, 24}) {
    EXPECT_EQ(cv.At(16, y), RGB(0, 0, 0)) << y;
    // Each of the three rows has a gap at column 19, after the mark at column 16.
    EXPECT_EQ(cv.At(19, y), RGB(255, 255, 255)) << y;
  }
  EXPECT_EQ(cv.At(15, 12), RGB(255, 255, 255));
  EXPECT_EQ(cv.At(44, 12), RGB(255, 255, 255));
  // Needed before the translucent glyph: blended over the black one it would stay black.
  cv.Fill(RGB(255, 255, 255));
  maker.m_glyphColor = 0x80000000;
  maker.DrawMenuGlyph(&dc, 10, 0, 40, 30);
  // Here alpha does count: black at 128 over white leaves 255 - 128 = 127.
  EXPECT_EQ(cv.At(16, 12), RGB(127, 127, 127));
}

}  // namespace
