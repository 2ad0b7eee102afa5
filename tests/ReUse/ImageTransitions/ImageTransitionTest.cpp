// Picture transitions on two small generated pictures: the outgoing picture A fills the target DC,
// the incoming picture B encodes each pixel's own coordinates (red 6x + 3, green 6y + 3, blue 200),
// so a pixel of the target tells which picture, and which part of B, it shows.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GdiTestSupport.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/ImageWorks/ImageTransition.h"
#include "ReUse/ImageWorks/ImageTransitionGeometry.h"
#include "TempFolder.h"
#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"

using namespace Gdiplus;

namespace {

constexpr COLORREF kA = RGB(250, 250, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The incoming picture: each pixel names its own coordinates.
std::unique_ptr<Bitmap> CoordinatePicture(int w, int h) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixel(x, y, Color(255, (6 * x + 3) & 0xFF, (6 * y + 3) & 0xFF, 200));
  return b;
}

// The coordinates of B that a target pixel shows, or false when it is not a pixel of B.
bool DecodeB(COLORREF c, int* x, int* y) {
  if (GetBValue(c) < 195 || GetBValue(c) > 205) return false;
  *x = (GetRValue(c) - 3 + 3) / 6;
  *y = (GetGValue(c) - 3 + 3) / 6;
  return true;
}
::testing::AssertionResult ShowsB(const Canvas& c, int x, int y, int bx, int by, int tolerance = 0) {
  int gx, gy;
  COLORREF p = c.At(x, y);
  if (!DecodeB(p, &gx, &gy))
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is not B: " << std::hex << p;
  if (std::abs(gx - bx) > tolerance || std::abs(gy - by) > tolerance)
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") shows B(" << gx << "," << gy << "), want B("
                                         << bx << "," << by << ")";
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult Shows(const Canvas& c, int x, int y, COLORREF want, int tolerance = 0) {
  COLORREF p = c.At(x, y);
  if (std::abs(GetRValue(p) - GetRValue(want)) > tolerance || std::abs(GetGValue(p) - GetGValue(want)) > tolerance ||
      std::abs(GetBValue(p) - GetBValue(want)) > tolerance)
    return ::testing::AssertionFailure() << "(" << x << "," << y << ") is " << std::hex << p << ", want " << want;
  return ::testing::AssertionSuccess();
}

int CountA(const Canvas& c) {
  int n = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) n += c.At(x, y) == kA;
  return n;
}
// Pixels showing any part of B. (Coordinates are told apart up to 42 pixels.)
int CountAnyB(const Canvas& c) {
  int n = 0, bx, by;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) n += DecodeB(c.At(x, y), &bx, &by);
  return n;
}
// Pixels showing B at their own coordinates, within the tolerance.
int CountOwnB(const Canvas& c, int tolerance, int dx = 0, int dy = 0) {
  int n = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      int bx, by;
      if (DecodeB(c.At(x, y), &bx, &by) && std::abs(bx - (x - dx)) <= tolerance && std::abs(by - (y - dy)) <= tolerance)
        ++n;
    }
  return n;
}

// One step of a transition on a fresh target filled with A; the result bitmap is deleted.
// A target DC filled with A, an incoming picture B and an engine aimed at a rectangle of the
// target, with fit mode 2 (stretch) and transition length 10.
struct Rig {
  Canvas target;
  std::unique_ptr<Bitmap> picture;
  CImageSpecial engine;
  HDC dc;
  RECT rect;
  Rig(int code, int width, int height, RECT area, int pictureWidth, int pictureHeight)
      : target(width, height, kA), picture(CoordinatePicture(pictureWidth, pictureHeight)), dc(target.dc), rect(area) {
    engine.SetTarget(&dc, picture.get(), &rect);
    engine.SetTransition(2, code, 10);
  }
  Rig(int code, int width, int height) : Rig(code, width, height, RECT{0, 0, width, height}, width, height) {}
  // One step; its result bitmap is deleted.
  int Render(unsigned n, unsigned k) {
    const int drawn = engine.RenderStep(n, k);
    if (engine.resultBitmap) DeleteObject(engine.resultBitmap);
    engine.resultBitmap = nullptr;
    return drawn;
  }
};

// One step of a transition on a fresh 40 x 40 target (or a rectangle of a larger one).
struct Step {
  Rig rig;
  Canvas& target;
  int result;
  Step(int code, unsigned n, unsigned k, int size = 40, RECT rect = RECT{0, 0, 40, 40}, int canvas = 40)
      : rig(code, canvas, canvas, rect, size, size), target(rig.target), result(rig.Render(n, k)) {}
};

void ResetDissolve() {
  std::lock_guard<std::mutex> lock(g_dissolveLock);
  ReleaseBlockDissolve();
}

class Transitions : public ::testing::Test {
 protected:
  void SetUp() override { ResetDissolve(); }
  void TearDown() override { ResetDissolve(); }
};

// ---- The start, the middle and the end of every code ----

TEST_F(Transitions, AtTheFirstStepEveryCodeButTheDissolveKeepsTheOutgoingPicture) {
  for (int code = -1; code <= 95; ++code) {
    if (code == 7) continue;
    Step s(code, 100, 0);
    EXPECT_EQ(CountA(s.target), 40 * 40) << "code " << code;
    EXPECT_EQ(s.result, 1) << "code " << code;
  }
  // The dissolve draws its first batch at once: a 4 x 4 grid over 100 steps picks one block.
  Step s(7, 100, 0);
  EXPECT_EQ(CountOwnB(s.target, 0), 100);
  EXPECT_EQ(CountA(s.target), 40 * 40 - 100);
}

TEST_F(Transitions, HalfWayEachCodeShowsItsShape) {
  struct Expect {
    int x, y;
    char what;  // 'A', 'B' (B at bx, by), 'K' black, 'M' the colour mix
    int bx = 0, by = 0;
    COLORREF mix = 0;
  };
  struct Case {
    int code;
    std::vector<Expect> points;
    int tolerance = 0;
  };
  const COLORREF half = RGB(157, 157, 100);  // A and B(10, 10) half and half
  const Case cases[] = {
      {1, {{10, 30, 'B', 10, 30}, {10, 10, 'A'}}},
      {2, {{10, 10, 'B', 10, 10}, {10, 30, 'A'}}},
      {3, {{30, 10, 'B', 30, 10}, {10, 10, 'A'}}},
      {4, {{10, 10, 'B', 10, 10}, {30, 10, 'A'}}},
      {5, {{2, 10, 'B', 2, 10}, {3, 10, 'B', 3, 10}, {38, 5, 'B', 38, 5}, {0, 10, 'A'}, {1, 10, 'A'}, {36, 5, 'A'}}},
      {6, {{10, 2, 'B', 10, 2}, {10, 39, 'B', 10, 39}, {10, 0, 'A'}, {10, 37, 'A'}}},
      {8, {{35, 5, 'B', 35, 5}, {5, 35, 'A'}}},
      {9, {{35, 35, 'B', 35, 35}, {5, 5, 'A'}}},
      {10, {{5, 5, 'B', 5, 5}, {35, 35, 'A'}}},
      {11, {{5, 35, 'B', 5, 35}, {35, 5, 'A'}}},
      {12, {{5, 5, 'B', 5, 5}, {35, 5, 'B', 15, 5}, {20, 5, 'A'}}},
      {13, {{5, 5, 'B', 5, 5}, {5, 35, 'B', 5, 15}, {5, 20, 'A'}}},
      {14, {{15, 5, 'B', 15, 5}, {25, 5, 'B', 25, 5}, {5, 5, 'A'}, {35, 5, 'A'}}},
      {15, {{5, 15, 'B', 5, 15}, {5, 25, 'B', 5, 25}, {5, 5, 'A'}, {5, 35, 'A'}}},
      {16, {{35, 5, 'B', 35, 5}, {5, 35, 'A'}}},
      {17, {{5, 35, 'B', 5, 35}, {35, 5, 'A'}}},
      {18, {{20, 5, 'B', 20, 5}, {20, 35, 'B', 20, 35}, {5, 20, 'A'}, {35, 20, 'A'}}},
      {19, {{5, 20, 'B', 5, 20}, {35, 20, 'B', 35, 20}, {20, 5, 'A'}, {20, 35, 'A'}}},
      {20, {{12, 4, 'B', 12, 4}, {36, 12, 'B', 36, 12}, {4, 12, 'A'}}},
      {21, {{4, 12, 'B', 4, 12}, {12, 4, 'A'}}},
      // Zoom boxes: the memory picture, itself holding the picture scaled into the box, shrunk
      // into the box; the scratch picture is black outside its box.
      {22, {{5, 5, 'B', 23, 23}, {15, 15, 'K'}, {30, 30, 'A'}}, 2},
      {23, {{5, 25, 'B', 23, 23}, {15, 25, 'K'}, {5, 35, 'A'}, {30, 5, 'A'}}, 2},
      {24, {{25, 5, 'B', 23, 23}, {25, 15, 'K'}, {35, 5, 'A'}}, 2},
      {25, {{25, 25, 'B', 23, 23}, {35, 35, 'A'}, {5, 5, 'A'}}, 2},
      {26, {{14, 14, 'B', 19, 19}, {22, 22, 'K'}, {27, 27, 'A'}, {5, 5, 'A'}}, 2},
      {27, {{15, 15, 'B', 15, 15}, {5, 5, 'A'}}},
      {28, {{5, 20, 'B', 5, 20}, {20, 5, 'B', 20, 5}, {35, 35, 'B', 35, 35}, {20, 20, 'A'}}},
      {29, {{5, 20, 'B', 5, 20}, {20, 5, 'B', 20, 5}, {5, 5, 'A'}, {35, 35, 'A'}}},
      {30, {{5, 5, 'B', 5, 5}, {35, 35, 'B', 35, 35}, {20, 20, 'A'}, {20, 5, 'A'}}},
      {31, {{20, 20, 'B', 20, 20}, {20, 3, 'B', 20, 3}, {3, 3, 'A'}}},
      {32, {{3, 3, 'B', 3, 3}, {36, 36, 'B', 36, 36}, {20, 20, 'A'}}},
      {33, {{20, 20, 'B', 20, 20}, {1, 1, 'A'}}},
      {34, {{1, 1, 'B', 1, 1}, {20, 2, 'B', 20, 2}, {20, 20, 'A'}}},
      {35, {{5, 25, 'B', 5, 5}, {5, 5, 'A'}}},
      {36, {{5, 5, 'B', 5, 25}, {5, 25, 'A'}}},
      {37, {{25, 5, 'B', 5, 5}, {5, 5, 'A'}}},
      {38, {{5, 5, 'B', 25, 5}, {25, 5, 'A'}}},
      {39, {{25, 25, 'B', 25, 25}, {5, 5, 'A'}, {25, 5, 'A'}}},
      {40, {{25, 5, 'B', 5, 25}, {5, 25, 'A'}}},
      {41, {{5, 25, 'B', 25, 5}, {25, 5, 'A'}}},
      {42, {{5, 5, 'B', 25, 25}, {25, 25, 'A'}}},
      {43, {{10, 10, 'M', 0, 0, half}}},
      {44, {{10, 10, 'M', 0, 0, half}}},
      {45, {{10, 10, 'A'}}},
      {91, {{10, 10, 'A'}}},
  };
  for (const Case& c : cases) {
    Step s(c.code, 100, 50);
    for (const Expect& e : c.points) {
      switch (e.what) {
        case 'A': EXPECT_TRUE(Shows(s.target, e.x, e.y, kA)) << "code " << c.code; break;
        case 'K': EXPECT_TRUE(Shows(s.target, e.x, e.y, kBlack)) << "code " << c.code; break;
        case 'M': EXPECT_TRUE(Shows(s.target, e.x, e.y, e.mix, 2)) << "code " << c.code; break;
        default: EXPECT_TRUE(ShowsB(s.target, e.x, e.y, e.bx, e.by, c.tolerance)) << "code " << c.code; break;
      }
    }
  }
}

TEST_F(Transitions, AtTheLastDrawnStepTheIncomingPictureCoversTheRectangle) {
  for (int code = 1; code <= 44; ++code) {
    if (code == 7) continue;  // the dissolve builds up over the whole run, tested apart
    Step s(code, 100, 99);
    if (code >= 22 && code <= 26) {
      // The zoom boxes show the picture shrunk twice into a box one step short of the whole.
      EXPECT_GE(CountAnyB(s.target), 40 * 40 * 80 / 100) << "code " << code;
      continue;
    }
    // Splits and slides are one or two pixels short of their place; the fades one step short of
    // the full colour.
    const int tolerance = (code >= 12 && code <= 13) ? 2 : (code >= 35 || code == 14 || code == 15) ? 1 : 0;
    // The corner boxes of code 30 leave a cross two pixels wide.
    EXPECT_GE(CountOwnB(s.target, tolerance), 40 * 40 * 90 / 100) << "code " << code;
  }
}

TEST_F(Transitions, StepsAtOrPastTheEndDrawNothingAndLeaveThePictureInTheResult) {
  struct Case {
    unsigned n, k;
  };
  std::vector<int> everyCode;
  for (int code = -1; code <= 92; ++code) everyCode.push_back(code);
  const std::vector<int> someCodes{1, 7, 22, 33, 43, 44};
  for (const Case& c : {Case{100, 100}, Case{0, 0}, Case{100, 5000}, Case{1, UINT_MAX}}) {
    for (int code : c.n == 100 && c.k == 100 ? everyCode : someCodes) {
      Rig r(code, 40, 40, RECT{0, 0, 40, 40}, 30, 20);
      EXPECT_EQ(r.engine.RenderStep(c.n, c.k), 1);
      EXPECT_EQ(CountA(r.target), 40 * 40) << "code " << code << " step " << c.k << " of " << c.n;
      // The result holds the picture at its natural size at the origin.
      ASSERT_NE(r.engine.resultBitmap, nullptr);
      HDC mem = CreateCompatibleDC(r.dc);
      HGDIOBJ old = SelectObject(mem, r.engine.resultBitmap);
      COLORREF corner = GetPixel(mem, 29, 19), inside = GetPixel(mem, 7, 11);
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(r.engine.resultBitmap);
      int bx, by;
      ASSERT_TRUE(DecodeB(corner, &bx, &by));
      EXPECT_EQ(bx, 29);
      EXPECT_EQ(by, 19);
      ASSERT_TRUE(DecodeB(inside, &bx, &by));
      EXPECT_EQ(bx, 7);
      EXPECT_EQ(by, 11);
    }
  }
}

TEST_F(Transitions, EveryStepLeavesANewResultBitmapForTheCaller) {
  Rig r(4, 20, 20);
  CImageSpecial& engine = r.engine;
  engine.RenderStep(10, 3);
  HBITMAP first = engine.resultBitmap;
  engine.RenderStep(10, 4);
  HBITMAP second = engine.resultBitmap;
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
}

// The bytes of a bitmap, top row first.
std::vector<DWORD> BitmapBytes(HBITMAP bitmap, int w, int h) {
  std::vector<DWORD> rows(static_cast<size_t>(w) * static_cast<size_t>(h), 0xDEADBEEF);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), rows.data(), &bmi, DIB_RGB_COLORS), h);
  // Every byte zero again, as a new picture's: what a caller keeping the picture hands back.
  std::vector<DWORD> zero(rows.size(), 0);
  EXPECT_EQ(SetDIBits(dc, bitmap, 0, static_cast<UINT>(h), zero.data(), &bmi, DIB_RGB_COLORS), h);
  DeleteDC(dc);
  return rows;
}

// A player keeps the engine's result picture from one step to the next: each step, in whatever
// order the steps come and across a change of the rectangle's size, shows on the target and
// leaves in the result exactly what it does with a new result picture. (The block dissolve picks
// its blocks at random and is left out.)
TEST_F(Transitions, AResultPictureKeptAcrossStepsGivesWhatANewOneGives) {
  struct Case {
    int w, h;
    unsigned k;
  };
  const Case steps[] = {{64, 48, 50}, {64, 48, 10}, {64, 48, 99}, {64, 48, 100}, {64, 48, 30},
                        {40, 30, 30}, {40, 30, 75}, {40, 30, 0},  {64, 48, 60},  {64, 48, 20}};
  for (int code : {1, 3, 5, 6, 8, 11, 12, 15, 16, 21, 22, 26, 27, 32, 33, 34, 35, 42, 43, 44, 60}) {
    HBITMAP kept = nullptr;
    int keptW = 0, keptH = 0;
    for (const Case& c : steps) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " step " << c.k << " at " << c.w << "x" << c.h);
      Rig fresh(code, c.w, c.h, RECT{4, 3, c.w, c.h}, c.w - 4, c.h - 3);
      Rig reusing(code, c.w, c.h, RECT{4, 3, c.w, c.h}, c.w - 4, c.h - 3);
      const int rw = c.w - 4, rh = c.h - 3;
      if (!kept || keptW != rw || keptH != rh) {
        if (kept) DeleteObject(kept);
        kept = CreateCompatibleBitmap(reusing.dc, rw, rh);
        keptW = rw;
        keptH = rh;
      }
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(reusing.engine.RenderStepInto(100, c.k, kept), fresh.engine.RenderStep(100, c.k));
      EXPECT_EQ(reusing.engine.resultBitmap, kept);
      ASSERT_NE(fresh.engine.resultBitmap, nullptr);
      const std::vector<DWORD> want = BitmapBytes(fresh.engine.resultBitmap, rw, rh);
      DeleteObject(fresh.engine.resultBitmap);
      EXPECT_TRUE(want == BitmapBytes(kept, rw, rh)) << "the result pictures differ";
      EXPECT_EQ(std::memcmp(fresh.target.bits, reusing.target.bits, static_cast<size_t>(c.w * c.h) * 4), 0)
          << "the targets differ";
    }
    DeleteObject(kept);
  }
}

// The zoom boxes keep their scratch picture from one step to the next on a thread: each step, after
// others of the same size and of another, shows and leaves what the same step shows as the first
// of a new thread.
TEST_F(Transitions, ZoomBoxStepsOneAfterAnotherGiveWhatAFirstStepGives) {
  struct Case {
    int code, w, h;
    unsigned k;
  };
  const Case steps[] = {{22, 64, 48, 70}, {26, 64, 48, 30}, {26, 64, 48, 90}, {23, 40, 30, 50},
                        {24, 64, 48, 10}, {25, 64, 48, 99}, {26, 64, 48, 60}};
  for (const Case& c : steps) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " step " << c.k << " at " << c.w << "x" << c.h);
    auto run = [&c](std::vector<DWORD>* target, std::vector<DWORD>* result) {
      Rig r(c.code, c.w, c.h, RECT{4, 3, c.w, c.h}, c.w - 4, c.h - 3);
      r.engine.RenderStep(100, c.k);
      target->assign(r.target.bits, r.target.bits + c.w * c.h);
      if (r.engine.resultBitmap) *result = BitmapBytes(r.engine.resultBitmap, c.w - 4, c.h - 3);
      DeleteObject(r.engine.resultBitmap);
    };
    std::vector<DWORD> target, result, firstTarget, firstResult;
    run(&target, &result);
    std::thread([&] { run(&firstTarget, &firstResult); }).join();
    ASSERT_FALSE(firstResult.empty());
    EXPECT_TRUE(target == firstTarget) << "the targets differ";
    EXPECT_TRUE(result == firstResult) << "the result pictures differ";
  }
}

// A picture of another size or depth is not drawn into: the step makes its own, as without one.
TEST_F(Transitions, AResultPictureOfAnotherSizeIsLeftAlone) {
  Rig r(43, 40, 30);
  HBITMAP other = CreateCompatibleBitmap(r.dc, 20, 30);
  HBITMAP mono = CreateBitmap(40, 30, 1, 1, nullptr);
  for (HBITMAP given : {other, mono}) {
    EXPECT_EQ(r.engine.RenderStepInto(100, 50, given), 1);
    ASSERT_NE(r.engine.resultBitmap, nullptr);
    EXPECT_NE(r.engine.resultBitmap, given);
    DeleteObject(r.engine.resultBitmap);
  }
  DeleteObject(other);
  DeleteObject(mono);
}

TEST_F(Transitions, StepsChangeShapeAtTheQuartersAndTheHalf) {
  // Code 16 sweeps one quarter of the turn per quarter of the steps.
  struct Case {
    unsigned k;
    int x, y;
    bool b;
  };
  const Case cases[] = {
      {25, 30, 2, true},  {25, 38, 30, false},  // first quarter: along the top edge
      {45, 38, 30, true}, {50, 5, 35, false},   // second: down the right side
      {51, 5, 38, false}, {75, 5, 38, true},    // third: back along the bottom
      {76, 2, 30, false}, {95, 2, 30, true},    // fourth: up the left side
  };
  for (const Case& c : cases) {
    Step s(16, 100, c.k);
    if (c.b) {
      EXPECT_TRUE(ShowsB(s.target, c.x, c.y, c.x, c.y)) << "k " << c.k;
    } else {
      EXPECT_TRUE(Shows(s.target, c.x, c.y, kA)) << "k " << c.k;
    }
  }
  // Code 9 rounds where codes 8, 10 and 11 truncate: at k = 12, 2kW/n = 9.6 gives legs of 10.
  auto covered = [](int leg) {
    const POINT p[] = {{40 - leg, 40}, {40, 40}, {40, 40 - leg}};
    HRGN r = CreatePolygonRgn(p, 3, ALTERNATE);
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += PtInRegion(r, x, y) ? 1 : 0;
    DeleteObject(r);
    return n;
  };
  ASSERT_NE(covered(10), covered(9));
  Step rounded(9, 100, 12);
  EXPECT_EQ(CountOwnB(rounded.target, 0), covered(10));
}

TEST_F(Transitions, ShapesReadTheMemoryPictureAtTheRectanglesOwnCoordinates) {
  // A rectangle at (10, 10): the wipes and slides copy from the picture's origin ...
  Step wipe(4, 100, 50, 40, RECT{10, 10, 50, 50}, 60);
  EXPECT_TRUE(ShowsB(wipe.target, 15, 15, 5, 5));
  EXPECT_TRUE(ShowsB(wipe.target, 29, 49, 19, 39));
  EXPECT_TRUE(Shows(wipe.target, 31, 15, kA));
  EXPECT_TRUE(Shows(wipe.target, 5, 5, kA));
  // ... the shape clips read the memory picture at (10, 10) and so show a shifted part of it.
  Step border(28, 100, 50, 40, RECT{10, 10, 50, 50}, 60);
  EXPECT_TRUE(ShowsB(border.target, 15, 15, 15, 15));
  EXPECT_TRUE(Shows(border.target, 45, 45, kA));  // beyond the memory picture: untouched
  EXPECT_TRUE(Shows(border.target, 30, 30, kA));  // the inside of the border
}

// ---- The block dissolve ----

TEST_F(Transitions, BlockDissolveOf320By240PicksEightBlocksPerStep) {
  Rig r(7, 320, 240);
  const Canvas& target = r.target;
  auto state = [] {
    std::lock_guard<std::mutex> lock(g_dissolveLock);
    return std::make_tuple(g_dissolveActive, g_dissolveRows, g_dissolveCols, g_dissolvePickedCount,
                           g_dissolveRemaining);
  };
  for (unsigned k = 0; k < 100; ++k) {
    r.Render(100, k);
    auto [active, rows, cols, picked, remaining] = state();
    if (k < 99) {
      ASSERT_TRUE(active) << k;
      EXPECT_EQ(rows, 24);
      EXPECT_EQ(cols, 32);
      EXPECT_EQ(picked, std::min<int>(8 * (k + 1), 768)) << k;
      EXPECT_EQ(remaining, 768 - picked) << k;
    } else {
      EXPECT_FALSE(active);
      EXPECT_EQ(picked, 0);
    }
    if (k == 3) {
      // Every picked block, and only those, shows B in place.
      EXPECT_EQ(CountAnyB(target), 32 * 100);
      EXPECT_EQ(CountA(target), 320 * 240 - 32 * 100);
      std::lock_guard<std::mutex> lock(g_dissolveLock);
      for (int i = 0; i < g_dissolvePickedCount; ++i) {
        const int column = static_cast<int>(g_dissolveOrder[static_cast<size_t>(i)] % 32);
        const int row = static_cast<int>(g_dissolveOrder[static_cast<size_t>(i)] / 32);
        EXPECT_NE(target.At(10 * column + 3, 10 * row + 7), kA);
      }
    }
    if (k == 95) {
      EXPECT_EQ(CountA(target), 0);
    }
  }
}

// A dissolve left unfinished (a storyboard preview closed midway) does not carry its grid into the
// next one: a target of another size starts a grid of its own.
// Each picked block shows the incoming picture's block in place, clipped to the rectangle, and
// nothing else changes: the target is byte for byte a copy of each picked block alone.
TEST_F(Transitions, BlockDissolveShowsExactlyThePickedBlocks) {
  const RECT area{4, 3, 99, 70};  // 95 x 67: the last column and row of blocks reach past it
  const int w = area.right - area.left, h = area.bottom - area.top;
  Rig r(7, 104, 76, area, w, h);
  Canvas incoming(w, h);
  {
    Graphics g(incoming.dc);
    g.DrawImage(r.picture.get(), 0, 0, w, h);
  }
  for (unsigned k : {0u, 3u, 40u, 98u}) {
    SCOPED_TRACE(k);
    r.Render(100, k);
    Canvas want(104, 76, kA);
    {
      std::lock_guard<std::mutex> lock(g_dissolveLock);
      const int saved = SaveDC(want.dc);
      IntersectClipRect(want.dc, area.left, area.top, area.right, area.bottom);
      for (int i = 0; i < g_dissolvePickedCount; ++i) {
        const int column = static_cast<int>(g_dissolveOrder[static_cast<size_t>(i)] % g_dissolveCols);
        const int row = static_cast<int>(g_dissolveOrder[static_cast<size_t>(i)] / g_dissolveCols);
        BitBlt(want.dc, area.left + 10 * column, area.top + 10 * row, 10, 10, incoming.dc, 10 * column, 10 * row,
               SRCCOPY);
      }
      RestoreDC(want.dc, saved);
    }
    EXPECT_EQ(std::memcmp(want.bits, r.target.bits, static_cast<size_t>(104 * 76) * 4), 0);
  }
}

TEST_F(Transitions, BlockDissolveLeftUnfinishedDoesNotCarryItsGridIntoTheNext) {
  {
    Rig first(7, 320, 240);
    for (unsigned k = 0; k < 10; ++k) first.Render(100, k);
  }
  Step next(7, 100, 0);
  std::lock_guard<std::mutex> lock(g_dissolveLock);
  EXPECT_TRUE(g_dissolveActive);
  EXPECT_EQ(g_dissolveCols, 4);
  EXPECT_EQ(g_dissolvePickedCount, 1);
  EXPECT_EQ(CountOwnB(next.target, 0), 100);
}

// A player draws one step per composed frame: steps are skipped, repeated, or come again from the
// start (a seek back, the export after a preview). Each step shows its own share of the picture,
// whatever was drawn before.
TEST_F(Transitions, BlockDissolveShowsEachStepsShareInWhateverOrderTheStepsCome) {
  struct Case {
    unsigned k;
    int blocks;  // of the 32 x 24 grid, 8 a step
  };
  const Case cases[] = {{0, 8}, {30, 248}, {30, 248}, {75, 608}, {10, 88}, {99, 768}, {0, 8}, {50, 408}};
  for (const Case& c : cases) {
    Rig r(7, 320, 240);  // a fresh target each time: only this step's blocks show B
    r.Render(100, c.k);
    EXPECT_EQ(CountAnyB(r.target), c.blocks * 100) << "step " << c.k;
    EXPECT_EQ(CountA(r.target), 320 * 240 - c.blocks * 100) << "step " << c.k;
  }
}

TEST_F(Transitions, BlockDissolveOrderIsAPermutationOfTheGrid) {
  Rig r(7, 100, 50);
  for (unsigned k = 0; k < 10; ++k) r.Render(11, k);  // 50 blocks, 5 a step: all picked at the 10th
  std::lock_guard<std::mutex> lock(g_dissolveLock);
  ASSERT_EQ(g_dissolvePickedCount, 50);
  std::vector<unsigned> seen(g_dissolveOrder.begin(), g_dissolveOrder.end());
  std::sort(seen.begin(), seen.end());
  for (unsigned i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(Transitions, BlockDissolveRunsFromTwoThreadsAtOnce) {
  auto run = [] {
    for (int round = 0; round < 3; ++round) {
      Rig r(7, 120, 80);
      for (unsigned k = 0; k < 30; ++k) r.Render(30, k);
    }
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
  std::lock_guard<std::mutex> lock(g_dissolveLock);
  EXPECT_LE(g_dissolvePickedCount, g_dissolveRows * g_dissolveCols);
  EXPECT_EQ(g_dissolvePickedCount + g_dissolveRemaining, g_dissolveRows * g_dissolveCols);
}

// ---- The preview animation ----

TEST_F(Transitions, PreviewRunsTenStepsPerLengthThenHoldsTenTicksPerLength) {
  Rig r(4, 20, 20);
  CImageSpecial& engine = r.engine;
  int running = 0;
  while (engine.NextTransitionStep()) {
    ++running;
    ASSERT_LE(running, 100);
    EXPECT_EQ(engine.resultBitmap, nullptr);
  }
  EXPECT_EQ(running, 100);
  EXPECT_EQ(engine.NextTransitionStep(), 0);
  EXPECT_EQ(CountOwnB(r.target, 0), 19 * 20);  // the last shape drawn is step 99 of 100: 19 columns
  int holding = 0;
  while (engine.NextHoldTick()) {
    ++holding;
    ASSERT_LE(holding, 30);
  }
  EXPECT_EQ(holding, 30);
  // SetTransition starts again from the beginning.
  engine.SetTransition(2, 4, 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(engine.NextTransitionStep(), 1);
  EXPECT_EQ(engine.NextTransitionStep(), 0);
  EXPECT_EQ(engine.NextHoldTick(), 1);
}

TEST_F(Transitions, PreviewWithoutCodeOrLengthEndsAtOnce) {
  struct Case {
    int code, length, hold;
    int steps, ticks;
  };
  const Case cases[] = {{0, 10, 3, 0, 30}, {4, 0, 3, 0, 30}, {4, -5, 0, 0, 0}, {4, 1, -2, 10, 0}, {92, 1, 1, 10, 10}};
  for (const Case& c : cases) {
    Rig r(c.code, 20, 20);
    CImageSpecial& engine = r.engine;
    engine.SetTransition(2, c.code, c.length);
    engine.slide.holdLength = c.hold;
    int steps = 0, ticks = 0;
    while (engine.NextTransitionStep() && steps <= 1000) ++steps;
    while (engine.NextHoldTick() && ticks <= 1000) ++ticks;
    EXPECT_EQ(steps, c.steps) << c.code << "/" << c.length;
    EXPECT_EQ(ticks, c.ticks) << c.code << "/" << c.hold;
  }
  CImageSpecial forever;
  forever.holdForever = TRUE;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(forever.NextHoldTick(), 1);
}

TEST_F(Transitions, ANewEngineStartsWithTheDefaultSlide) {
  CImageSpecial engine;
  EXPECT_EQ(engine.slide.name, nullptr);
  EXPECT_EQ(engine.slide.fitMode, 1);
  EXPECT_EQ(engine.slide.transitionCode, 0);
  EXPECT_EQ(engine.slide.transitionLength, 1);
  EXPECT_EQ(engine.slide.holdLength, 3);
  EXPECT_EQ(engine.resultBitmap, nullptr);
  EXPECT_EQ(engine.targetDc, nullptr);
  EXPECT_EQ(engine.incomingPicture, nullptr);
  EXPECT_EQ(engine.SetTransition(0, 5, 2), &engine);
}

// ---- Placing the picture ----

TEST_F(Transitions, FitModesPlaceThePicture) {
  struct Case {
    int mode;
    RECT placed;
    int inside;  // pixels showing B
  };
  const Case cases[] = {{0, {20, 30, 60, 50}, 40 * 20},
                        {1, {0, 20, 80, 60}, 80 * 40},
                        {2, {0, 0, 80, 80}, 80 * 80},
                        {3, {0, 0, 40, 20}, 80 * 80}};
  for (const Case& c : cases) {
    Rig r(0, 80, 80, RECT{0, 0, 80, 80}, 40, 20);
    CImageSpecial& engine = r.engine;
    HDC dc = r.dc;
    const RECT& rect = r.rect;
    engine.SetTransition(c.mode, 0, 1);
    RECT got = engine.GetPictureRect(dc, &rect);
    EXPECT_EQ(got.left, c.placed.left) << c.mode;
    EXPECT_EQ(got.top, c.placed.top) << c.mode;
    EXPECT_EQ(got.right, c.placed.right) << c.mode;
    EXPECT_EQ(got.bottom, c.placed.bottom) << c.mode;
    EXPECT_EQ(engine.DrawPicture(dc, &rect, c.mode), 1);
    EXPECT_EQ(80 * 80 - CountA(r.target), c.inside) << c.mode;
  }
  // Tiles repeat the picture at its size from the DC origin.
  Rig r(0, 80, 80, RECT{0, 0, 80, 80}, 40, 20);
  CImageSpecial& engine = r.engine;
  HDC dc = r.dc;
  const RECT& rect = r.rect;
  const Canvas& tiled = r.target;
  engine.DrawPicture(dc, &rect, 3);
  EXPECT_TRUE(ShowsB(tiled, 45, 25, 5, 5));
  EXPECT_TRUE(ShowsB(tiled, 79, 79, 39, 19));
  // Unknown modes and missing pieces draw nothing; the target rectangle comes back.
  for (int mode : {4, -1, 1000}) {
    EXPECT_EQ(engine.DrawPicture(dc, &rect, mode), 0);
    engine.SetTransition(mode, 0, 1);
    RECT got = engine.GetPictureRect(dc, &rect);
    EXPECT_EQ(std::memcmp(&got, &rect, sizeof rect), 0);
  }
  EXPECT_EQ(engine.DrawPicture(nullptr, &rect, 2), 0);
  EXPECT_EQ(engine.DrawPicture(dc, nullptr, 2), 0);
  RECT none = engine.GetPictureRect(nullptr, &rect);
  EXPECT_EQ(std::memcmp(&none, &rect, sizeof rect), 0);
  engine.SetTarget(&dc, nullptr, &rect);
  EXPECT_EQ(engine.DrawPicture(dc, &rect, 2), 0);
}

TEST_F(Transitions, TilesOfATinyPictureOverAHugeRectangleStayWithinTheSurface) {
  const RECT huge{0, 0, 1 << 30, 1 << 30};
  Rig r(0, 64, 64, huge, 1, 1);
  EXPECT_EQ(r.engine.DrawPicture(r.dc, &huge, 3), 1);
  EXPECT_EQ(CountA(r.target), 0);
}

// ---- Hostile progress values, sizes and pieces ----

TEST_F(Transitions, HostileProgressValuesEndQuicklyAndDrawOnlyWithinTheRectangle) {
  struct Case {
    unsigned n, k;
  };
  const Case cases[] = {
      {1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {UINT_MAX, UINT_MAX - 1}, {UINT_MAX, 0}, {UINT_MAX, UINT_MAX / 2}};
  for (const Case& c : cases) {
    for (int code = 1; code <= 44; ++code) {
      ResetDissolve();
      Step s(code, c.n, c.k, 40, RECT{10, 10, 30, 30}, 40);
      // Outside the target rectangle nothing changes.
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          if (x < 10 || x >= 30 || y < 10 || y >= 30) {
            ASSERT_EQ(s.target.At(x, y), kA) << code << " " << c.k << "/" << c.n;
          }
    }
  }
  // The last of 2^32 - 1 steps shows all but the last column of the picture.
  Step last(4, UINT_MAX, UINT_MAX - 1);
  EXPECT_EQ(CountOwnB(last.target, 0), 39 * 40);
}

TEST_F(Transitions, HostileRectanglesMakeNoPictureAndTouchNothing) {
  const RECT rects[] = {{40, 0, 0, 40},
                        {0, 0, 100000, 100000},
                        {0, 0, 32768, 32768},
                        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                        {INT_MAX - 10, 0, INT_MAX, 10},
                        {-(1 << 30) - 5, 0, -(1 << 30) + 5, 10}};
  for (const RECT& r : rects) {
    for (int code : {1, 7, 9, 22, 31, 34, 43, 44}) {
      Rig rig(code, 40, 40, r, 40, 40);
      EXPECT_EQ(rig.engine.RenderStep(100, 50), 0) << code;
      EXPECT_EQ(rig.engine.resultBitmap, nullptr) << code;
      EXPECT_EQ(CountA(rig.target), 40 * 40) << code;
    }
  }
  // The last slat of blinds over a width that is no multiple of ten stays inside the rectangle.
  Step slats(5, 100, 99, 40, RECT{0, 0, 35, 40});
  for (int y = 0; y < 40; ++y)
    for (int x = 35; x < 40; ++x) ASSERT_EQ(slats.target.At(x, y), kA);
  // Zoom boxes on a rectangle away from the origin stay inside it.
  for (int code = 22; code <= 26; ++code)
    for (unsigned k : {0u, 10u, 50u, 90u}) {
      Step box(code, 100, k, 40, RECT{25, 25, 40, 40}, 40);
      int outside = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) outside += (x < 25 || y < 25) && box.target.At(x, y) != kA;
      EXPECT_EQ(outside, 0) << code << " " << k;
    }
  // An empty rectangle makes a picture but nothing shows.
  for (int code = 1; code <= 44; ++code) {
    Step s(code, 100, 50, 40, RECT{20, 20, 20, 20});
    EXPECT_EQ(CountA(s.target), 40 * 40) << code;
  }
}

TEST_F(Transitions, MissingTargetOrPictureFailsWithoutDrawingFromIt) {
  auto picture = CoordinatePicture(40, 40);
  RECT rect{0, 0, 40, 40};
  CImageSpecial engine;
  engine.SetTarget(nullptr, picture.get(), &rect);
  engine.SetTransition(2, 4, 10);
  EXPECT_EQ(engine.RenderStep(100, 50), 0);
  EXPECT_EQ(engine.resultBitmap, nullptr);
  HDC none = nullptr;
  engine.SetTarget(&none, picture.get(), nullptr);
  EXPECT_EQ(engine.RenderStep(100, 50), 0);
  // Without a picture every code runs on the empty memory picture.
  for (int code = 0; code <= 92; ++code) {
    Rig r(code, 40, 40);
    r.engine.SetTarget(&r.dc, nullptr, &r.rect);
    EXPECT_EQ(r.Render(100, 50), 0) << code;
    EXPECT_EQ(CountAnyB(r.target), 0) << code;
  }
}

TEST_F(Transitions, OddAndTinySizesRunEveryCodeFromFirstToLastStepInsideTheRectangle) {
  // Every code over rectangles of odd sizes down to one pixel, set off from the surface's origin
  // so that a step reaching past its rectangle shows; the picture has the rectangle's size or
  // another odd size.
  struct Size {
    int w, h, pw, ph;
  };
  const Size sizes[] = {{1, 1, 1, 1},     {2, 1, 2, 1},   {1, 3, 1, 3},   {7, 5, 7, 5},    {37, 23, 37, 23},
                        {41, 11, 41, 11}, {1, 1, 37, 23}, {37, 23, 1, 1}, {41, 11, 13, 29}};
  const unsigned n = 100;
  const unsigned steps[] = {0, 1, 25, 50, 75, 99, 100};
  for (const Size& z : sizes) {
    const RECT rect{3, 2, 3 + z.w, 2 + z.h};
    for (int code = 0; code <= 92; ++code) {
      for (unsigned k : steps) {
        ResetDissolve();
        Rig r(code, z.w + 6, z.h + 4, rect, z.pw, z.ph);
        ASSERT_EQ(r.Render(n, k), 1) << code;
        int changedOutside = 0, keptInside = 0, ownInside = 0;
        for (int y = 0; y < r.target.h; ++y)
          for (int x = 0; x < r.target.w; ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            const COLORREF p = r.target.At(x, y);
            if (!inside) {
              changedOutside += p != kA;
              continue;
            }
            keptInside += p == kA;
            int bx, by;
            ownInside += DecodeB(p, &bx, &by) && bx == x - rect.left && by == y - rect.top;
          }
        ASSERT_EQ(changedOutside, 0) << "code " << code << " size " << z.w << "x" << z.h << " step " << k;
        // The first step keeps the outgoing picture (the dissolve shows its first batch at once),
        // and the step past the end draws nothing.
        if ((k == 0 && code != 7) || k == n) {
          EXPECT_EQ(keptInside, z.w * z.h) << "code " << code << " size " << z.w << "x" << z.h << " step " << k;
        }
        // Towards the end the wipes, blinds and sweeps show the incoming picture in place over most
        // of the rectangle. (Splits and slides move their bands, zoom boxes shrink the picture and
        // the shape clips read it at the rectangle's own coordinates: tested apart.)
        const bool inPlace = (code >= 1 && code <= 6) || (code >= 8 && code <= 11) || (code >= 16 && code <= 21);
        if (inPlace && k == 99 && z.w >= 7 && z.h >= 5 && z.pw == z.w && z.ph == z.h) {
          EXPECT_GE(ownInside * 100, z.w * z.h * 75) << "code " << code << " size " << z.w << "x" << z.h;
        }
      }
    }
  }
}

// ---- Window drawing ----

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakeWindow(int w, int h) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "TransitionTestWindow";
  RegisterClass(&wc);
  return CreateWindowEx(0, "TransitionTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                        nullptr);
}

std::string SavePicture(const TempFolder& dir, const char* name, Bitmap* picture) {
  std::string path = dir / name;
  EXPECT_EQ(CGdiplusDrawing::SaveImageAs(picture, "image/png", CString(path.c_str())), 1);
  return path;
}

TEST_F(Transitions, PictureLoadedThroughTheOlePictureDrawsUpright) {
  TempFolder dir;
  auto picture = CoordinatePicture(30, 20);
  std::string path = SavePicture(dir, "slide.png", picture.get());
  CImageSpecial engine;
  ASSERT_EQ(engine.LoadPictureFromFile(path.c_str()), 1);
  SIZE pixels{};
  ASSERT_TRUE(engine.GetPicturePixelSize(nullptr, &pixels));
  EXPECT_EQ(pixels.cx, 30);
  EXPECT_EQ(pixels.cy, 20);
  SIZE himetric{};
  ASSERT_TRUE(engine.GetPictureHimetricSize(&himetric));
  EXPECT_EQ(himetric.cx, 794);  // 30 pixels at 96 per inch
  Canvas target(30, 20, kA);
  RECT all{0, 0, 30, 20};
  ASSERT_EQ(engine.DrawIPicture(target.dc, &all), 1);
  EXPECT_TRUE(ShowsB(target, 0, 0, 0, 0));
  EXPECT_TRUE(ShowsB(target, 29, 19, 29, 19));
  EXPECT_TRUE(ShowsB(target, 12, 3, 12, 3));
  // Placed by the fit modes into a larger rectangle.
  Canvas wide(60, 60, kA);
  RECT area{0, 0, 60, 60};
  EXPECT_EQ(engine.DrawPictureInWindowRect(wide.dc, &area, 0), 1);
  EXPECT_TRUE(ShowsB(wide, 15, 20, 0, 0));
  EXPECT_TRUE(Shows(wide, 5, 5, kA));
  engine.ReleasePicture();
  EXPECT_EQ(engine.loadedPicture, nullptr);
  EXPECT_EQ(engine.DrawIPicture(target.dc, &all), 0);
}

TEST_F(Transitions, DamagedOrMissingPicturesDoNotLoad) {
  TempFolder dir;
  std::string garbage = dir.Write("garbage.png", std::string("\x89PNG\r\n\x1a\n not really", 19));
  std::string empty = dir.Write("empty.png", "");
  CImageSpecial engine;
  EXPECT_EQ(engine.LoadPictureFromFile(garbage.c_str()), 0);
  EXPECT_EQ(engine.LoadPictureFromFile(empty.c_str()), 0);
  EXPECT_EQ(engine.LoadPictureFromFile((dir / "missing.png").c_str()), 0);
  EXPECT_EQ(engine.LoadPictureFromFile(nullptr), 0);
  EXPECT_EQ(engine.LoadPictureFromFile(""), 0);
  EXPECT_EQ(engine.LoadPictureFromStream(nullptr), 0);
  EXPECT_EQ(engine.LoadPictureFromArchive(nullptr, 10), 0);
  EXPECT_EQ(engine.LoadPictureFromFileObject(nullptr), 0);
  EXPECT_EQ(engine.LoadPictureFromResource(54321), 0);
  EXPECT_EQ(engine.loadedPicture, nullptr);
  SIZE size{};
  EXPECT_FALSE(engine.GetPictureHimetricSize(&size));
  void* out = reinterpret_cast<void*>(1);
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>("xy"), 2);
  EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  IID other{};
  EXPECT_EQ(OleLoadPicture(stream, 0, FALSE, other, &out), E_NOINTERFACE);
  stream->Release();
}

TEST_F(Transitions, SlideOpenedInAWindowRunsItsTransitionThere) {
  TempFolder dir;
  auto picture = CoordinatePicture(40, 40);
  std::string path = SavePicture(dir, "slide.png", picture.get());
  user::TestDriver driver;
  HWND hwnd = MakeWindow(40, 40);
  ASSERT_NE(hwnd, nullptr);
  driver.PumpUntilIdle();
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 40, 40};
  HBRUSH brush = CreateSolidBrush(kA);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, dc);

  CImageSpecial engine;
  ASSERT_EQ(engine.SetWindow(hwnd), 1);
  SlideRecord slide{};
  InitSlideRecord(&slide, path.c_str());
  slide.fitMode = 2;
  slide.transitionCode = 4;  // wipe from the left
  slide.transitionLength = 1;
  ASSERT_EQ(engine.OpenSlide(&slide, 0, 7), 1);
  EXPECT_EQ(engine.extra, 7);
  EXPECT_EQ(engine.stepCount, 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.StepWindowTimedHold(), 1);  // steps 2 to 5 of 10
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  ASSERT_EQ(w, 40);
  auto at = [&](int x, int y) {
    return static_cast<COLORREF>(RGB((px[y * w + x] >> 16) & 0xFF, (px[y * w + x] >> 8) & 0xFF, px[y * w + x] & 0xFF));
  };
  int bx, by;
  EXPECT_TRUE(DecodeB(at(5, 5), &bx, &by));  // step 5 of 10: the left 16 columns (k = 4 was drawn last)
  EXPECT_EQ(at(30, 5), kA);
  while (engine.StepWindow()) {
  }
  px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  EXPECT_TRUE(DecodeB(at(39, 39), &bx, &by));  // the final step copies the whole picture
  EXPECT_EQ(bx, 39);

  // The colour-matrix fade has no window form: another code is drawn and kept.
  slide.transitionCode = 44;
  ASSERT_EQ(engine.OpenSlide(&slide, 2, 0), 1);
  EXPECT_GE(engine.slide.transitionCode, 1);
  EXPECT_LE(engine.slide.transitionCode, 43);

  // Slides that cannot open.
  EXPECT_EQ(engine.OpenSlide(nullptr, 0, 0), 0);
  SlideRecord noPath{};
  InitSlideRecord(&noPath, nullptr);
  EXPECT_EQ(engine.OpenSlide(&noPath, 0, 0), 0);
  SlideRecord damaged{};
  InitSlideRecord(&damaged, dir.Write("bad.png", "bad").c_str());
  EXPECT_EQ(engine.OpenSlide(&damaged, 0, 0), 0);
  FreeSlideRecord(&damaged);
  FreeSlideRecord(&noPath);
  FreeSlideRecord(&slide);
  EXPECT_EQ(engine.SetWindow(nullptr), 0);
  DestroyWindow(hwnd);
  // A window that is gone draws nothing.
  EXPECT_EQ(engine.RenderStepToWindow(10, 2), 0);
}

// The cross fade's blend split over the cores gives AlphaBlend's bytes exactly (the fourth byte of
// each pixel too), for every share of the fade, at an offset in the source and at a viewport
// origin of the destination; where it cannot run it leaves the destination alone for AlphaBlend.
TEST_F(Transitions, TheBlendOnTheCoresGivesAlphaBlendsBytes) {
  std::mt19937 random(7);
  auto noise = [&](Canvas* c) {
    for (int i = 0; i < c->w * c->h; ++i) c->bits[i] = static_cast<DWORD>(random());
  };
  struct Case {
    int w, h, xs, ys, originX, originY;
  };
  const Case cases[] = {{37, 23, 0, 0, 0, 0}, {300, 211, 0, 0, 0, 0}, {120, 90, 13, 7, 0, 0}, {120, 90, 0, 0, 9, 5}};
  for (const Case& c : cases)
    for (int alpha : {0, 1, 2, 77, 128, 200, 254, 255}) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " alpha " << alpha);
      Canvas source(c.w + c.xs, c.h + c.ys), fast(c.w + c.originX, c.h + c.originY), reference(fast.w, fast.h);
      noise(&source);
      noise(&fast);
      std::memcpy(reference.bits, fast.bits, static_cast<size_t>(fast.w * fast.h) * 4);
      SetViewportOrgEx(fast.dc, c.originX, c.originY, nullptr);
      SetViewportOrgEx(reference.dc, c.originX, c.originY, nullptr);
      ASSERT_TRUE(image_special::BlendOnCores(fast.dc, c.w, c.h, source.dc, c.xs, c.ys, static_cast<BYTE>(alpha)));
      BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
      ASSERT_TRUE(AlphaBlend(reference.dc, 0, 0, c.w, c.h, source.dc, c.xs, c.ys, c.w, c.h, blend));
      EXPECT_EQ(std::memcmp(fast.bits, reference.bits, static_cast<size_t>(fast.w * fast.h) * 4), 0);
    }
  // A clipped destination, a source rectangle reaching out of its picture, a destination rectangle
  // reaching out of its picture, a monochrome destination, the same picture on both sides.
  Canvas source(40, 30), dest(40, 30);
  noise(&source);
  noise(&dest);
  const std::vector<DWORD> before(dest.bits, dest.bits + 40 * 30);
  EXPECT_FALSE(image_special::BlendOnCores(dest.dc, 40, 30, source.dc, 1, 0, 100));
  EXPECT_FALSE(image_special::BlendOnCores(dest.dc, 41, 30, source.dc, 0, 0, 100));
  EXPECT_FALSE(image_special::BlendOnCores(dest.dc, 40, 30, dest.dc, 0, 0, 100));
  IntersectClipRect(dest.dc, 0, 0, 20, 20);
  EXPECT_FALSE(image_special::BlendOnCores(dest.dc, 40, 30, source.dc, 0, 0, 100));
  EXPECT_TRUE(std::vector<DWORD>(dest.bits, dest.bits + 40 * 30) == before);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateBitmap(40, 30, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(monoDc, mono);
  EXPECT_FALSE(image_special::BlendOnCores(monoDc, 40, 30, source.dc, 0, 0, 100));
  SelectObject(monoDc, old);
  DeleteObject(mono);
  DeleteDC(monoDc);
}

TEST_F(Transitions, RandomOrderIsAPermutationOf400) {
  CImageSpecial engine;
  engine.FillRandomOrder(0);
  for (int v : engine.order) EXPECT_EQ(v, 0);
  engine.FillRandomOrder(1);
  std::vector<int> seen(std::begin(engine.order), std::end(engine.order));
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < 400; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_NE(CreateSystemPalette(), nullptr);
  EXPECT_EQ(CreateSystemPalette(), g_systemPalette);
}

}  // namespace
