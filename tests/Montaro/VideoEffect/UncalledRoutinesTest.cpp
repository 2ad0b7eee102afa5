// The routines of the effect families that the routine table does not hold: each run on generated
// frames and checked by pixel, with the histogram helpers, the motion steps of the bubble and ring
// lists, and the sampling helpers of the lens and map routines.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Montaro/Render/WaterRipple.h"
#include "Montaro/VideoEffect/BubbleEffects.h"
#include "Montaro/VideoEffect/EffectParams.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "VideoEffectTestSupport.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDC.h"

namespace {

using fxtest::Channel;
using fxtest::MakeFlatFrame;
using fxtest::MakeFrame;
using fxtest::PixelAt;
using fxtest::Pixels;
using Bitmap = Gdiplus::Bitmap;

std::vector<uint8_t> Block(int size) { return std::vector<uint8_t>(static_cast<size_t>(size), 0); }
void Put(std::vector<uint8_t>& b, int offset, int32_t v) { WriteBlockInt(b.data(), offset, v); }
// The four int32 values at 0, 4, 8 and 12 of a percent drawing's block.
void PutPercents(std::vector<uint8_t>& b, int32_t v0, int32_t v4, int32_t v8, int32_t v12) {
  Put(b, 0, v0);
  Put(b, 4, v4);
  Put(b, 8, v8);
  Put(b, 12, v12);
}

// Runs a routine on a copy of the frame and gives the pixels it leaves.
template <class Routine>
std::vector<uint32_t> RunOn(Routine routine, Bitmap* frame, RECT area, void* params) {
  Bitmap* local = frame;
  routine(nullptr, &area, &local, params);
  return Pixels(frame);
}

// Colour distance per channel.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  return true;
}

TEST(UncalledRoutines, TheEdgeSketchOnACloneIsTheEdgeSketch) {
  const RECT area = {8, 6, 40, 30};
  auto a = MakeFrame(48, 36), b = MakeFrame(48, 36);
  EXPECT_EQ(RunOn(EffectEdgeSketchOnClone, a.get(), area, nullptr), RunOn(EffectEdgeSketch, b.get(), area, nullptr));
}

TEST(UncalledRoutines, HistogramTables) {
  int histogram[256] = {};
  BYTE table[256];
  histogram[0] = 10;
  BuildCumulativeTable(histogram, 10, table);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[255], 255);
  for (int& bin : histogram) bin = 1;
  BuildCumulativeTable(histogram, 256, table);
  for (int i : {0, 1, 127, 255}) EXPECT_EQ(table[i], static_cast<int>(255.0f / 256 * (i + 1))) << i;
  BuildCumulativeTable(histogram, 0, table);
  EXPECT_EQ(table[200], 0);

  const int four[4] = {5, 5, 5, 5};
  BYTE levels[4];
  BuildLevelTable(four, 4, 2, levels);
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{0, 0, 255, 255}));
  const int skewed[4] = {90, 4, 3, 3};  // most of the picture in the first bin
  BuildLevelTable(skewed, 4, 3, levels);
  EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{127, 255, 255, 255}));
  BuildLevelTable(four, 4, 1, levels);
  EXPECT_EQ(levels[3], 0);

  BYTE invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<BYTE>(255 - i);
  auto argb = MakeFlatFrame(4, 4, 0x80102030);
  std::unique_ptr<Bitmap> a(RemapBitmapChannels(argb.get(), invert));
  ASSERT_TRUE(a);
  EXPECT_EQ(PixelAt(a.get(), 1, 1), 0x80EFDFCFu) << "alpha copied";
  EXPECT_EQ(PixelAt(argb.get(), 1, 1), 0x80102030u) << "the source stays";
  Bitmap rgb(4, 4, Gdiplus::PixelFormat24bppRGB);
  {
    Gdiplus::Graphics g(&rgb);
    g.Clear(Gdiplus::Color(0xFF102030));
  }
  std::unique_ptr<Bitmap> b(RemapBitmapChannels(&rgb, invert));
  ASSERT_TRUE(b);
  EXPECT_EQ(PixelAt(b.get(), 2, 3), 0xFFEFDFCFu) << "opaque without alpha";
  EXPECT_EQ(RemapBitmapChannels(nullptr, invert), nullptr);
}

TEST(UncalledRoutines, CompositionRoutines) {
  // The left half stretched over the frame.
  auto frame = MakeFlatFrame(40, 20, 0xFF0000FF);
  {
    Gdiplus::Graphics g(frame.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
    g.FillRectangle(&red, 0, 0, 20, 20);
  }
  const std::vector<uint32_t> stretched = RunOn(EffectStretchAreaToFrame, frame.get(), RECT{0, 0, 20, 20}, nullptr);
  EXPECT_EQ(stretched[20 * 40 - 1], 0xFFFF0000u);
  EXPECT_EQ(stretched[10 * 40 + 30], 0xFFFF0000u);

  // The octagon: black around it, the picture inside.
  auto picture = MakeFlatFrame(60, 60, 0xFF40C040);
  std::vector<uint8_t> level = Block(4);
  Put(level, 0, 6);  // insets of 10 and 20 pixels over a 60-pixel area
  RunOn(EffectTexturedOctagon, picture.get(), RECT{0, 0, 60, 60}, level.data());
  EXPECT_EQ(PixelAt(picture.get(), 30, 30), 0xFF40C040u);
  EXPECT_EQ(PixelAt(picture.get(), 12, 12), 0xFF000000u) << "a cut corner";
  EXPECT_EQ(PixelAt(picture.get(), 30, 5), 0xFF000000u) << "above the top edge";
  EXPECT_EQ(PixelAt(picture.get(), 30, 15), 0xFF40C040u);

  // A sequence of pictures, one per call, the index moving on up to the count.
  auto red = MakeFlatFrame(4, 4, 0xFFFF0000), blue = MakeFlatFrame(4, 4, 0xFF0000FF);
  CPtrArray list;
  list.Add(red.get());
  list.Add(blue.get());
  std::vector<uint8_t> sequence = Block(28);
  PutPercents(sequence, 2, 2, 10, 10);  // the rectangle's edges
  Put(sequence, 16, static_cast<int32_t>(CEffectReferences::Register(&list, EffectRefKind::PartImages)));
  Put(sequence, 20, 2);
  auto canvas = MakeFlatFrame(12, 12, 0xFF000000);
  const uint32_t expected[] = {0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  for (int call = 0; call < 3; ++call) {
    RunOn(DrawPictureSequence, canvas.get(), RECT{}, sequence.data());
    EXPECT_EQ(PixelAt(canvas.get(), 5, 5), expected[call]) << call;
    EXPECT_EQ(PixelAt(canvas.get(), 11, 11), 0xFF000000u);
    EXPECT_EQ(ReadBlockInt(sequence.data(), 24), std::min(call + 1, 2));
  }
  CEffectReferences::Unregister(&list);
}

TEST(UncalledRoutines, TheOverlayOfPartPicture17) {
  std::vector<std::unique_ptr<Bitmap>> pictures;
  CPtrArray list;
  for (int i = 0; i < 18; ++i) {
    pictures.push_back(MakeFlatFrame(8, 8, i == 17 ? 0xFFFFFFFF : 0xFF000000));
    list.Add(pictures.back().get());
  }
  std::vector<uint8_t> block = Block(20);
  Put(block, 0, static_cast<int32_t>(CEffectReferences::Register(&list, EffectRefKind::PartImages)));
  auto frame = MakeFlatFrame(16, 16, 0xFF000000);
  RunOn(EffectPartOverlay17, frame.get(), RECT{}, block.data());
  EXPECT_TRUE(Near(PixelAt(frame.get(), 7, 7), 0xFFA6A6A6, 2)) << std::hex << PixelAt(frame.get(), 7, 7);  // 0.65 white
  CEffectReferences::Unregister(&list);
}

TEST(UncalledRoutines, DrawnRoutines) {
  std::vector<uint8_t> octagon = Block(12);
  Put(octagon, 0, 4);
  Put(octagon, 4, 2);
  Put(octagon, 8, 2);
  const RECT area = {0, 0, 40, 40};
  auto a = MakeFrame(40, 40), b = MakeFrame(40, 40);
  EXPECT_EQ(RunOn(EffectOctagonTilesTwin, a.get(), area, octagon.data()),
            RunOn(EffectOctagonTiles, b.get(), area, octagon.data()));

  // Cell outlines: white round the cells, the black column line where the corners are cut.
  auto cells = MakeFlatFrame(40, 40, 0xFF808080);
  RunOn(EffectCellOutlines, cells.get(), area, octagon.data());
  // The boundary at x = 20 falls on one of the two pixel columns beside it.
  auto either = [&](int y, uint32_t colour) {
    return PixelAt(cells.get(), 19, y) == colour || PixelAt(cells.get(), 20, y) == colour;
  };
  EXPECT_TRUE(either(0, 0xFF000000u)) << "the boundary line at a cut corner";
  EXPECT_TRUE(either(10, 0xFFFFFFFFu)) << "a cell's side";
  EXPECT_EQ(PixelAt(cells.get(), 10, 10), 0xFF808080u) << "cells are not filled";

  // The warm wash over black.
  auto wash = MakeFlatFrame(6, 6, 0xFF000000);
  RunOn(EffectWarmWash, wash.get(), RECT{}, nullptr);
  EXPECT_TRUE(Near(PixelAt(wash.get(), 3, 3), 0xFFA59987, 2)) << std::hex << PixelAt(wash.get(), 3, 3);

  // The clock: black text in its box near the area's bottom, nothing above it.
  std::vector<uint8_t> clock = Block(72);
  Put(clock, 16, 14);
  std::memcpy(clock.data() + 40, "Arial", 5);
  auto white = MakeFlatFrame(200, 100, 0xFFFFFFFF);
  RunOn(EffectClockText, white.get(), RECT{0, 0, 170, 100}, clock.data());
  int inBox = 0, above = 0;
  const std::vector<uint32_t> px = Pixels(white.get());
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (Channel(px[static_cast<size_t>(y) * 200 + x], 16) < 100) (y >= 60 && y < 90 ? inBox : above)++;
  EXPECT_GT(inBox, 20);
  EXPECT_EQ(above, 0);

  // The two idle routines change nothing.
  auto idle = MakeFrame(10, 10);
  const std::vector<uint32_t> before = Pixels(idle.get());
  EXPECT_EQ(RunOn(EffectIdleA, idle.get(), RECT{0, 0, 10, 10}, nullptr), before);
  EXPECT_EQ(RunOn(EffectIdleB, idle.get(), RECT{0, 0, 10, 10}, nullptr), before);
}

TEST(UncalledRoutines, SnowOnADeviceContext) {
  HDC screen = GetDC(nullptr);
  CDC dc;
  dc.Attach(CreateCompatibleDC(screen));
  HBITMAP canvas = CreateCompatibleBitmap(screen, 60, 40);
  HGDIOBJ old = SelectObject(dc.GetSafeHdc(), canvas);
  PatBlt(dc.GetSafeHdc(), 0, 0, 60, 40, BLACKNESS);
  std::vector<uint8_t> snow = Block(4);
  Put(snow, 0, 40);
  RECT area = {0, 0, 60, 40};
  EffectSnowfallOnDC(&dc, &area, nullptr, snow.data());
  int flakes = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) flakes += GetPixel(dc.GetSafeHdc(), x, y) == RGB(255, 255, 255) ? 1 : 0;
  EXPECT_GT(flakes, 0);
  EXPECT_LE(flakes, 3 * 40);
  // A white picture takes no snow: every pixel is near white already. Near white is a colour
  // value within 4999 of white's, so a pixel off by a little in red and green still counts, while
  // one off by a little in blue, counting 65536 a step, does not.
  for (int round = 0; round < 20; ++round) {
    PatBlt(dc.GetSafeHdc(), 0, 0, 60, 40, WHITENESS);
    SetPixel(dc.GetSafeHdc(), 5, 5, RGB(250, 250, 255));
    EffectSnowfallOnDC(&dc, &area, nullptr, snow.data());
    EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 5, 5), RGB(250, 250, 255));
  }
  PatBlt(dc.GetSafeHdc(), 0, 0, 60, 40, BLACKNESS);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) SetPixel(dc.GetSafeHdc(), x, y, RGB(255, 255, 254));
  EffectSnowfallOnDC(&dc, &area, nullptr, snow.data());
  flakes = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) flakes += GetPixel(dc.GetSafeHdc(), x, y) == RGB(255, 255, 255) ? 1 : 0;
  EXPECT_GT(flakes, 0);
  SelectObject(dc.GetSafeHdc(), old);
  DeleteObject(canvas);
  DeleteDC(dc.Detach());
  ReleaseDC(nullptr, screen);
}

TEST(UncalledRoutines, BubblesBounceAndRingsGrowAndGo) {
  const RECT area = {0, 0, 100, 50};
  struct Case {
    Bubble in;
    int x, y, dx, dy;
  } cases[] = {
      {{0, 10, 10, 8, 8, 3, 4}, 13, 14, 3, 4},    // free
      {{0, 2, 10, 8, 8, -4, 1}, 0, 11, 4, 1},     // the left edge
      {{0, 90, 40, 8, 8, 4, 4}, 92, 42, -4, -4},  // the right and bottom edges
  };
  for (const Case& c : cases) {
    Bubble b = c.in;
    MoveBubble(b, area);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.dx, c.dx);
    EXPECT_EQ(b.dy, c.dy);
  }
  std::vector<Bubble> bubbles = {cases[0].in, cases[1].in};
  MoveBubbles(bubbles, area);
  EXPECT_EQ(bubbles[1].x, 0);

  std::vector<uint8_t> block = Block(20);
  Put(block, 16, 3);  // XMove
  RingList list;
  list.Insert(Ring{10, 10, 50, 30, RGB(200, 200, 200), 4, 4, 20});   // on its way
  list.Insert(Ring{10, 40, 50, 30, RGB(200, 200, 200), 18, 9, 20});  // arrived: grows, then goes
  MoveRings(list, block.data());
  ASSERT_EQ(list.Rings().size(), 1u) << "the grown ring reached its final size";
  const Ring& moving = list.Rings()[0];
  EXPECT_EQ(moving.x, 13);
  EXPECT_EQ(moving.y, 14);
  EXPECT_EQ(moving.width, 4);
  for (int step = 0; step < 5; ++step) MoveRings(list, block.data());
  EXPECT_EQ(list.Rings()[0].y, 34);
  EXPECT_EQ(list.Rings()[0].width, 6) << "arrived at the last step";
}

TEST(UncalledRoutines, SamplingHelpers) {
  auto frame = MakeFlatFrame(4, 4, 0xFF000000);
  fxtest::SetPixelAt(frame.get(), 1, 1, 0xFFFFFFFF);
  EXPECT_TRUE(IsInsideBitmap(frame.get(), 3, 0));
  EXPECT_FALSE(IsInsideBitmap(frame.get(), 4, 0));
  EXPECT_FALSE(IsInsideBitmap(frame.get(), 0, -1));
  EXPECT_EQ(GetPixelOrWhite(frame.get(), 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixelOrWhite(frame.get(), 2, 2), 0xFF000000u);
  EXPECT_EQ(GetPixelOrWhite(frame.get(), -1, 2), 0xFFFFFFFFu);
  EXPECT_EQ(SampleBilinear(frame.get(), 2.0f, 2.0f), 0xFF000000u);
  EXPECT_TRUE(Near(SampleBilinear(frame.get(), 1.5f, 1.0f), 0xFF7F7F7F, 1));
  EXPECT_TRUE(Near(SampleBilinear(frame.get(), 3.5f, 2.0f), 0xFF808080, 1)) << "half white beyond the edge";
  EXPECT_EQ(SampleBilinear(frame.get(), 9.0f, 2.0f), 0xFFFFFFFFu);
  float a = 0, b = 0;
  ScaleToSquareRadius(3, 4, &a, &b);
  EXPECT_FLOAT_EQ(a, 3);
  EXPECT_FLOAT_EQ(b, 4);
  ScaleToSquareRadius(0, 0, &a, &b);
  EXPECT_FLOAT_EQ(a, 0);

  // The remaps: identity keeps the picture; a shifted map moves it; outside reads white.
  const int w = 3, h = 2, stride = 12;
  std::vector<BYTE> source(static_cast<size_t>(stride) * h, 0);
  for (int i = 0; i < 9; ++i) source[static_cast<size_t>(i)] = static_cast<BYTE>(10 * i);
  std::vector<float> identity, shifted;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      identity.insert(identity.end(), {static_cast<float>(x), static_cast<float>(y)});
      shifted.insert(shifted.end(), {static_cast<float>(x + 1), static_cast<float>(y)});
    }
  for (auto remap : {RemapNearest, RemapBilinear}) {
    std::vector<BYTE> out(source.size(), 7);
    remap(source.data(), out.data(), w, h, stride, identity.data());
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 9, source.begin()));
    remap(source.data(), out.data(), w, h, stride, shifted.data());
    EXPECT_EQ(out[0], source[3]);
    EXPECT_EQ(out[6], 255) << "beyond the right edge";
  }

  CWaterRipple ripple;
  ripple.Create(16, 16);
  ripple.AddDisc(8, 8, 3, 500, 0);
  ClearRippleMaps(&ripple);
  EXPECT_EQ(ripple.GetMap(0)[8 * 16 + 8], 0);
  ClearRippleMaps(nullptr);
  DeleteIfSet(new int(3));
  DeleteIfSet<int>(nullptr);
}

TEST(UncalledRoutines, LensAndPolarMap) {
  auto frame = MakeFrame(64, 48);
  const std::vector<uint32_t> before = Pixels(frame.get());
  LensRemapInPlace(frame.get(), 0);
  EXPECT_EQ(Pixels(frame.get()), before) << "no strength, no lens";
  LensRemapInPlace(frame.get(), 100);
  const std::vector<uint32_t> bent = Pixels(frame.get());
  EXPECT_NE(bent, before);
  EXPECT_EQ(bent[24 * 64 + 32], before[24 * 64 + 32]) << "the centre stays";
  EXPECT_EQ(bent[0], before[0]) << "outside the lens";
  // The pixel 12 to the right of the centre shows one nearer the centre.
  bool nearer = false;
  for (int dx = 0; dx < 12; ++dx) nearer = nearer || bent[24 * 64 + 44] == before[24 * 64 + 32 + dx];
  EXPECT_TRUE(nearer);

  auto source = MakeFrame(64, 48);
  std::unique_ptr<Bitmap> copy(LensRemapCopy(source.get(), 100));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetPixelFormat(), Gdiplus::PixelFormat24bppRGB);
  EXPECT_EQ(Pixels(copy.get()), bent);
  EXPECT_EQ(Pixels(source.get()), before) << "the source stays";

  auto lensed = MakeFrame(64, 48);
  EXPECT_EQ(RunOn(EffectLensUnused, lensed.get(), RECT{}, nullptr), bent);

  // The polar map: (48, 24) is 16 from the centre (32, 24) with m = 32, so it shows (40, 24).
  std::vector<uint8_t> nearest = Block(8);
  Put(nearest, 4, 1);
  for (void* params : {static_cast<void*>(nearest.data()), static_cast<void*>(nullptr)}) {
    auto polar = MakeFrame(64, 48);
    const std::vector<uint32_t> mapped = RunOn(EffectPolarRemapUnused, polar.get(), RECT{}, params);
    EXPECT_TRUE(Near(mapped[24 * 64 + 48], before[24 * 64 + 40], 1));
    EXPECT_TRUE(Near(mapped[24 * 64 + 32], before[24 * 64 + 32], 1));
  }
}

TEST(UncalledRoutines, PercentDrawings) {
  std::vector<uint8_t> block = Block(84);
  PutPercents(block, 0, 50, 100, 50);
  Put(block, 16, 3);
  Put(block, 20, static_cast<int32_t>(RGB(0, 0, 255)));
  Put(block, 24, 100);
  Put(block, 80, static_cast<int32_t>(RGB(0, 255, 0)));
  auto line = MakeFlatFrame(40, 20, 0xFF000000);
  RunOn(DrawLineInPercent, line.get(), RECT{0, 0, 40, 20}, block.data());
  EXPECT_EQ(PixelAt(line.get(), 20, 10), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(line.get(), 20, 2), 0xFF000000u);

  // The rectangle (25 %, 25 %, 50 %, 50 %) over black: filled green; over red: the area copied
  // into it over the green fill.
  PutPercents(block, 25, 25, 50, 50);
  struct Case {
    void (*routine)(CDC*, RECT*, Bitmap**, void*);
    uint32_t ground, centre, corner;
  } cases[] = {
      {DrawRectangleInPercent, 0xFF000000, 0xFF00FF00, 0xFF000000},
      {DrawEllipseInPercent, 0xFF000000, 0xFF00FF00, 0xFF000000},
      {DrawAreaCopyInPercentRect, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00},
      {DrawTexturedEllipse, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    auto frame = MakeFlatFrame(40, 40, c.ground);
    RunOn(c.routine, frame.get(), RECT{0, 0, 40, 40}, block.data());
    EXPECT_EQ(PixelAt(frame.get(), 20, 20), c.centre);
    EXPECT_EQ(PixelAt(frame.get(), 2, 2), c.corner);
  }
  auto ellipse = MakeFlatFrame(40, 40, 0xFF000000);
  RunOn(DrawEllipseInPercent, ellipse.get(), RECT{0, 0, 40, 40}, block.data());
  EXPECT_EQ(PixelAt(ellipse.get(), 11, 11), 0xFF000000u) << "outside the ellipse";

  // Pies over the whole frame: from 240 degrees over 300 leaves a gap between 180 and 240.
  PutPercents(block, 0, 0, 100, 100);
  for (auto pie : {DrawPieInPercent, DrawPieInPercentTwin, DrawPieWithHole, DrawPieWithHoleTwin}) {
    auto frame = MakeFlatFrame(60, 60, 0xFF000000);
    RunOn(pie, frame.get(), RECT{0, 0, 60, 60}, block.data());
    EXPECT_EQ(PixelAt(frame.get(), 50, 30), 0xFF00FF00u) << "inside the pie";
    EXPECT_EQ(PixelAt(frame.get(), 10, 25), 0xFF000000u) << "the gap";
  }
  auto holed = MakeFlatFrame(60, 60, 0xFF000000);
  RunOn(DrawPieWithHole, holed.get(), RECT{0, 0, 60, 60}, block.data());
  EXPECT_EQ(PixelAt(holed.get(), 34, 30), 0xFF000000u) << "the hole in the middle";
  EXPECT_EQ(PixelAt(holed.get(), 45, 30), 0xFF00FF00u);

  // A picture turned and drawn into the percent rectangle of the picture overlay's layout.
  auto picture = MakeFlatFrame(8, 8, 0xFFFF00FF);
  std::vector<uint8_t> overlay = Block(44);
  Put(overlay, 0, static_cast<int32_t>(CEffectReferences::Register(picture.get(), EffectRefKind::Picture)));
  Put(overlay, 8, 180);
  Put(overlay, 28, 0);
  Put(overlay, 32, 0);
  Put(overlay, 36, 50);
  Put(overlay, 40, 50);
  auto target = MakeFlatFrame(40, 40, 0xFF000000);
  RunOn(DrawPictureInPercentRect, target.get(), RECT{}, overlay.data());
  EXPECT_EQ(PixelAt(target.get(), 10, 10), 0xFFFF00FFu);
  EXPECT_EQ(PixelAt(target.get(), 30, 30), 0xFF000000u);
  CEffectReferences::Unregister(picture.get());
  RunOn(DrawPictureInPercentRect, target.get(), RECT{}, overlay.data());  // no picture: nothing

  // The five idle routines give their frame argument back.
  Bitmap* f = target.get();
  RECT area{};
  for (auto idle : {EffectIdleC, EffectIdleD, EffectIdleE, EffectIdleF, EffectIdleG})
    EXPECT_EQ(idle(nullptr, &area, &f, nullptr), &f);
}

}  // namespace
