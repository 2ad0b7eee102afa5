// Effects whose arithmetic is exact: single pixels in, single pixels out, and the geometry of the
// flips, strips, grids and placements.
#include <gtest/gtest.h>

#include <cmath>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/EffectTable.h"
#include "VideoEffectTestSupport.h"
#include "platform/mfc/CDC.h"

namespace {

using fxtest::Apply;
using fxtest::Channel;
using fxtest::MakeFlatFrame;
using fxtest::MakeFrame;
using fxtest::PixelAt;
using fxtest::Pixels;

struct PixelCase {
  int id;
  uint32_t in;
  uint32_t out;
};

// One pixel through a per-pixel effect with its default block.
const PixelCase kPixelCases[] = {
    {14, 0xFF808080, 0xFFFFFFFF},                                // 128^3 reaches the threshold
    {14, 0xFF7F8080, 0xFF000000},                                // 127 * 128 * 128 does not
    {14, 0x10FFFFFF, 0xFFFFFFFF},                                // the result is opaque
    {12, 0xFF0A141E, 0xFF121212},                                // 0.3 * 10 + 0.59 * 20 + 0.11 * 30 = 18.1
    {12, 0x80FF0000, 0xFF4C4C4C},                                // 76.5, opaque
    {19, 0xFF000000, 0xFFFFFFFF},                                // "From" black becomes "To" white
    {19, 0xFE000000, 0xFE000000},                                // alpha 254 does not match
    {19, 0xFF000001, 0xFF000001}, {44, 0x80123456, 0x80EDCBA9},  // alpha stays
    {48, 0x40C83264, 0xFF323232},                                // the smallest channel, opaque
    {74, 0x80F8CDCD, 0x80FFFFFF},                                // (248, 205, 205) lifts to white
    {74, 0xFFF9CECE, 0xFFFFFFFF}, {74, 0xFF000000, 0xFF073232},  // (7, 50, 50)
    {75, 0xFF9B9B9B, 0xFFA2FFFF},                                // 155 + 7, 155 + 100, 155 + 100
    {75, 0xFF9C9C9C, 0xFFA3FFFF},                                // green and blue above 155 become 255
    {73, 0xFFD5E2E2, 0xFFFFFFFF},                                // (213, 226, 226): +42, +29, +29
    {73, 0xFFD4E1E1, 0xFFFEFEFE},
};

TEST(PixelEffects, SinglePixelsFollowTheirFormulas) {
  CVideoEffectManager m;
  for (const PixelCase& c : kPixelCases) {
    // The old film draws up to five scratches of a half-pixel pen down the frame: a frame wider
    // than the columns they can touch keeps pixels that show only the lift.
    const int w = c.id == 73 ? 24 : 3;
    auto frame = MakeFlatFrame(w, 3, c.in);
    std::vector<uint8_t> block = m.CreateDefaultParams(c.id);
    Apply(m, c.id, frame.get(), RECT{0, 0, w, 3}, block.empty() ? nullptr : block.data());
    if (c.id == 73) {
      bool found = false;
      for (int x = 0; x < w; ++x) found |= PixelAt(frame.get(), x, 1) == c.out;
      EXPECT_TRUE(found) << "id 73 on " << std::hex << c.in;
      continue;
    }
    EXPECT_EQ(PixelAt(frame.get(), 1, 1), c.out) << "id " << c.id << " on " << std::hex << c.in;
  }
}

TEST(PixelEffects, ReplaceColourWithinItsAreaAndTheEmptyArea) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(19);
  auto frame = MakeFlatFrame(200, 10, 0xFF000000);
  RECT area = {100, 2, 150, 6};
  Gdiplus::Bitmap* local = frame.get();
  m.ApplyEffect(19, nullptr, &area, &local, block.data());
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 200; ++x) {
      bool inside = x >= 100 && x < 150 && y >= 2 && y < 6;
      ASSERT_EQ(PixelAt(frame.get(), x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
  // An empty area means the whole picture, and the caller's area is moved to the corner.
  RECT empty = {7, 8, 7, 3};
  m.ApplyEffect(19, nullptr, &empty, &local, block.data());
  EXPECT_EQ(PixelAt(frame.get(), 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 199, 9), 0xFFFFFFFFu);
  EXPECT_EQ(empty.left, 0);
  EXPECT_EQ(empty.top, 0);
}

TEST(PixelEffects, EmbossFloorOnAFlatFrame) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(54);
  auto frame = MakeFlatFrame(12, 8, 0xFF204060);
  Apply(m, 54, frame.get(), RECT{5, 5, 6, 6}, block.data());
  // |v - v + 128| = 128 above the floor of 127, everywhere but row 0 and column 0.
  EXPECT_EQ(PixelAt(frame.get(), 1, 1), 0xFF808080u);
  EXPECT_EQ(PixelAt(frame.get(), 11, 7), 0xFF808080u);
  EXPECT_EQ(PixelAt(frame.get(), 0, 5), 0xFF204060u);
  EXPECT_EQ(PixelAt(frame.get(), 5, 0), 0xFF204060u);
  // On a varied frame no channel falls below the floor, and each pixel reads the unchanged
  // upper-left neighbour.
  auto varied = MakeFrame(20, 20);
  auto before = Pixels(varied.get());
  Apply(m, 54, varied.get(), RECT{0, 0, 1, 1}, block.data());
  auto after = Pixels(varied.get());
  for (int y = 1; y < 20; ++y) {
    for (int x = 1; x < 20; ++x) {
      uint32_t p = before[static_cast<size_t>(y) * 20 + x], q = before[static_cast<size_t>(y - 1) * 20 + x - 1];
      for (int shift : {0, 8, 16}) {
        int v = std::min(255, std::abs(Channel(p, shift) - Channel(q, shift) + 128));
        EXPECT_EQ(Channel(after[static_cast<size_t>(y) * 20 + x], shift), std::max(v, 127));
      }
    }
  }
}

TEST(PixelEffects, HalfShadeFillsTheLeftHalfWithItsSmallestColour) {
  CVideoEffectManager m;
  auto frame = MakeFlatFrame(10, 4, 0xFFFFFFFF);
  fxtest::SetPixelAt(frame.get(), 3, 1, 0xFF204080);
  Apply(m, 47, frame.get(), RECT{2, 0, 8, 4}, nullptr);
  // Half of 6 is 3 columns, 2 to 4: white with (32, 64, 128) at alpha 128 over it.
  uint32_t p = PixelAt(frame.get(), 4, 2);
  EXPECT_NEAR(Channel(p, 16), (255 + 32) / 2, 1);
  EXPECT_NEAR(Channel(p, 8), (255 + 64) / 2, 1);
  EXPECT_NEAR(Channel(p, 0), (255 + 128) / 2, 1);
  EXPECT_EQ(PixelAt(frame.get(), 5, 2), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 1, 2), 0xFFFFFFFFu);
  // An area one pixel wide has no left half.
  auto narrow = MakeFlatFrame(4, 4, 0xFF102030);
  Apply(m, 47, narrow.get(), RECT{1, 0, 2, 4}, nullptr);
  EXPECT_EQ(Pixels(narrow.get()), Pixels(MakeFlatFrame(4, 4, 0xFF102030).get()));
}

TEST(PixelEffects, ThresholdOnTheDeviceContextWithoutAFrame) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetPixel(dc, 0, 0, RGB(128, 128, 128));
  SetPixel(dc, 1, 0, RGB(127, 128, 128));
  SetPixel(dc, 3, 1, RGB(200, 200, 200));
  CDC cdc(dc);
  CVideoEffectManager m;
  RECT area = {0, 0, 2, 5};  // reaches below the bitmap
  Gdiplus::Bitmap* none = nullptr;
  m.ApplyEffect(14, &cdc, &area, &none, nullptr);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(200, 200, 200));  // outside the area
  cdc.Detach();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(PixelEffects, RoseWashOfOnePixel) {
  CVideoEffectManager m;
  auto frame = MakeFlatFrame(3, 3, 0xFF000000);
  Apply(m, 72, frame.get(), RECT{1, 1, 2, 2}, nullptr);
  uint32_t p = PixelAt(frame.get(), 1, 1);
  EXPECT_NEAR(Channel(p, 16), 94, 1);  // 187 at alpha 128 over black
  EXPECT_NEAR(Channel(p, 8), 84, 1);
  EXPECT_NEAR(Channel(p, 0), 84, 1);
  EXPECT_EQ(PixelAt(frame.get(), 0, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(frame.get(), 2, 2), 0xFF000000u);
}

TEST(DrawnEffects, OctagonTilesOfTwoByTwo) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(4);
  WriteBlockInt(block.data(), 4, 2);
  WriteBlockInt(block.data(), 8, 2);
  auto frame = MakeFlatFrame(100, 100, 0xFF000000);
  Apply(m, 4, frame.get(), RECT{0, 0, 100, 100}, block.data());
  // Tile k of 4 in the middle of its cell: alpha 200 over black.
  struct Cell {
    int x, y, k;
  } cells[] = {{25, 25, 0}, {25, 75, 1}, {75, 25, 2}, {75, 75, 3}};
  for (const Cell& c : cells) {
    uint32_t p = PixelAt(frame.get(), c.x, c.y);
    EXPECT_NEAR(Channel(p, 16), (109 * c.k / 4 + 61) * 200 / 255, 1) << c.k;
    EXPECT_NEAR(Channel(p, 8), (106 * c.k / 4 + 109) * 200 / 255, 1) << c.k;
    EXPECT_NEAR(Channel(p, 0), (149 * c.k / 4 + 50) * 200 / 255, 1) << c.k;
  }
  // The corners are cut by 10 pixels: the frame's corner stays black.
  EXPECT_EQ(PixelAt(frame.get(), 1, 1), 0xFF000000u);
  // The outline is white.
  EXPECT_EQ(PixelAt(frame.get(), 25, 0), 0xFFFFFFFFu);
}

TEST(DrawnEffects, FogWashFillsTheAreaOnly) {
  CVideoEffectManager m;
  auto frame = MakeFlatFrame(10, 10, 0xFF000000);
  Apply(m, 6, frame.get(), RECT{2, 2, 5, 5}, nullptr);
  EXPECT_NEAR(Channel(PixelAt(frame.get(), 3, 3), 16), 220 * 51 / 255, 1);
  EXPECT_EQ(PixelAt(frame.get(), 5, 5), 0xFF000000u);
}

TEST(DrawnEffects, SnowfallLeavesAWhiteFrameAlone) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(7);
  auto frame = MakeFlatFrame(50, 40, 0xFFFFFFFF);
  const auto before = Pixels(frame.get());
  Apply(m, 7, frame.get(), RECT{0, 0, 50, 40}, block.data());
  EXPECT_EQ(Pixels(frame.get()), before);
  // A count below 1 draws nothing on any frame.
  auto dark = MakeFlatFrame(50, 40, 0xFF000000);
  WriteBlockInt(block.data(), 0, 0);
  Apply(m, 7, dark.get(), RECT{0, 0, 50, 40}, block.data());
  EXPECT_EQ(Pixels(dark.get()), Pixels(MakeFlatFrame(50, 40, 0xFF000000).get()));
  // On a dark frame flakes appear: white pixels, some of them transparent.
  WriteBlockInt(block.data(), 0, 250);
  Apply(m, 7, dark.get(), RECT{0, 0, 50, 40}, block.data());
  int white = 0;
  for (uint32_t p : Pixels(dark.get())) white += (p & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 0);
}

TEST(DrawnEffects, FilmStripOfHeight210) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(15);
  auto frame = MakeFlatFrame(300, 210, 0xFF3366CC);
  Apply(m, 15, frame.get(), RECT{0, 0, 300, 210}, block.data());
  // c = 10: the picture is inset by 6 pixels left and right and 26 top and bottom.
  EXPECT_EQ(PixelAt(frame.get(), 150, 26), 0xFF3366CCu);
  EXPECT_EQ(PixelAt(frame.get(), 150, 183), 0xFF3366CCu);
  EXPECT_EQ(PixelAt(frame.get(), 150, 24), 0xFF000000u);
  EXPECT_EQ(PixelAt(frame.get(), 150, 186), 0xFF000000u);
  // Holes every 30 pixels down both sides: black with a white shade below them.
  EXPECT_EQ(PixelAt(frame.get(), 15, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(frame.get(), 15, 25), 0xFF000000u);
  EXPECT_EQ(PixelAt(frame.get(), 285, 65), 0xFF000000u);
}

TEST(DrawnEffects, ParticleSizeBelowOneTakesThePicturesAndKeepsIt) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  std::vector<uint8_t> block = m.CreateDefaultParams(17);
  WriteBlockInt(block.data(), 16, 0);
  WriteBlockInt(block.data(), 20, -4);
  auto frame = MakeFrame(64, 64);
  Apply(m, 17, frame.get(), RECT{0, 0, 64, 64}, block.data());
  auto* picture = static_cast<Gdiplus::Image*>(
      CEffectReferences::Resolve(static_cast<uint32_t>(ReadBlockInt(block.data(), 8)), EffectRefKind::Picture));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(ReadBlockInt(block.data(), 16), static_cast<int>(picture->GetWidth()));
  EXPECT_EQ(ReadBlockInt(block.data(), 20), static_cast<int>(picture->GetHeight()));
  // Hostile sizes and counts with a live picture end quickly.
  for (int32_t v : {INT32_MAX, INT32_MIN, 1, 2}) {
    WriteBlockInt(block.data(), 16, v);
    WriteBlockInt(block.data(), 24, v);
    Apply(m, 17, frame.get(), RECT{0, 0, 64, 64}, block.data());
  }
}

TEST(OverlayEffects, FrameAtThirtyFivePercentOverThePartPicture) {
  CVideoEffectManager m;
  // Part picture 7 white, the others missing.
  for (int i = 0; i < 8; ++i) m.partImages.Add(i == 7 ? MakeFlatFrame(5, 5, 0xFFFFFFFF).release() : nullptr);
  std::vector<uint8_t> block = m.CreateDefaultParams(20);
  auto frame = MakeFrame(16, 16);
  const auto before = Pixels(frame.get());
  Apply(m, 20, frame.get(), RECT{0, 0, 2, 2}, block.data());
  const auto after = Pixels(frame.get());
  for (size_t i = 0; i < before.size(); ++i) {
    for (int shift : {0, 8, 16})
      ASSERT_NEAR(Channel(after[i], shift), 0.35 * Channel(before[i], shift) + 0.65 * 255, 1.01) << i;
    ASSERT_EQ(Channel(after[i], 24), 255);
  }
  // A picture beyond the list: the frame at 35 % over black.
  auto white = MakeFlatFrame(4, 4, 0xFFFFFFFF);
  Apply(m, 77 /* picture 2, missing */, white.get(), RECT{0, 0, 4, 4}, block.data());
  EXPECT_NEAR(Channel(PixelAt(white.get(), 1, 1), 16), 89, 1);
  auto again = MakeFlatFrame(4, 4, 0xFFFFFFFF);
  Apply(m, 80 /* picture 33, past the end */, again.get(), RECT{0, 0, 4, 4}, block.data());
  EXPECT_EQ(Pixels(again.get()), Pixels(white.get()));
}

TEST(OverlayEffects, TwinGivesTheSameFrame) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  std::vector<uint8_t> block = m.CreateDefaultParams(42);
  EXPECT_EQ(fxtest::ResultOn(m, 42, block, 30, 20, RECT{0, 0, 3, 3}),
            fxtest::ResultOn(m, 85, block, 30, 20, RECT{0, 0, 3, 3}));
}

TEST(CompositionEffects, TileGridCells) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(53);
  WriteBlockInt(block.data(), 0, 3);
  // Left half red, right half blue: each 33 x 33 cell shows a small copy of it.
  auto frame = MakeFlatFrame(100, 100, 0xFF0000FF);
  {
    Gdiplus::Graphics g(frame.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
    g.FillRectangle(&red, 0, 0, 50, 100);
  }
  RECT area = {40, 40, 45, 45};
  Gdiplus::Bitmap* local = frame.get();
  m.ApplyEffect(53, nullptr, &area, &local, block.data());
  EXPECT_EQ(area.left, 0);
  EXPECT_EQ(area.right, 100);
  EXPECT_EQ(area.bottom, 100);
  for (int cell = 0; cell < 3; ++cell) {
    int left = cell * 33, width = cell == 2 ? 34 : 33;
    EXPECT_EQ(PixelAt(frame.get(), left + 3, 50), 0xFFFF0000u) << cell;
    EXPECT_EQ(PixelAt(frame.get(), left + width - 3, 50), 0xFF0000FFu) << cell;
  }
}

TEST(CompositionEffects, VideoWallLayout) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(52);
  auto frame = MakeFlatFrame(640, 360, 0xFF00FF00);
  {
    Gdiplus::Graphics g(frame.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
    g.FillRectangle(&red, 0, 0, 640, 36);  // a red top edge
  }
  Apply(m, 52, frame.get(), RECT{0, 0, 1, 1}, block.data());
  // Cells of 80 x 60 in 8 columns and 6 rows; the centre picture of 480 x 240 at (80, 60) shows
  // the red edge along its top.
  EXPECT_EQ(PixelAt(frame.get(), 300, 62), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(frame.get(), 300, 100), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(frame.get(), 40, 1), 0xFFFF0000u);    // a ring cell's own red edge
  EXPECT_EQ(PixelAt(frame.get(), 40, 301), 0xFFFF0000u);  // the bottom row's cells
  EXPECT_EQ(PixelAt(frame.get(), 20, 62), 0xFFFF0000u);   // the left column's second cell
  EXPECT_EQ(PixelAt(frame.get(), 40, 330), 0xFF00FF00u);
}

TEST(CompositionEffects, ZoomOfTheWholeFrameKeepsIt) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(5);
  for (int i = 0; i < 4; ++i) WriteBlockInt(block.data(), i * 4, i < 2 ? 0 : 100);
  auto frame = MakeFrame(40, 30);
  const auto before = Pixels(frame.get());
  Apply(m, 5, frame.get(), RECT{0, 0, 40, 30}, block.data());
  EXPECT_EQ(Pixels(frame.get()), before);
}

TEST(MirrorEffects, FlipsAndTurns) {
  CVideoEffectManager m;
  auto frame = MakeFrame(9, 5);
  const auto original = Pixels(frame.get());
  for (int id : {60, 61}) {
    Apply(m, id, frame.get(), RECT{0, 0, 1, 1}, nullptr);
    EXPECT_NE(Pixels(frame.get()), original) << id;
    Apply(m, id, frame.get(), RECT{0, 0, 1, 1}, nullptr);
    EXPECT_EQ(Pixels(frame.get()), original) << id;
  }
  EXPECT_EQ(PixelAt(frame.get(), 0, 0), original[0]);
  auto half = MakeFrame(9, 5), both = MakeFrame(9, 5);
  Apply(m, 62, half.get(), RECT{}, nullptr);
  Apply(m, 60, both.get(), RECT{}, nullptr);
  Apply(m, 61, both.get(), RECT{}, nullptr);
  EXPECT_EQ(Pixels(half.get()), Pixels(both.get()));
  // The choice: a non-zero block mirrors left-right, zero or no block top-bottom.
  auto choice = MakeFrame(9, 5), reference = MakeFrame(9, 5);
  int32_t rough = 1;
  Apply(m, 92, choice.get(), RECT{}, &rough);
  Apply(m, 60, reference.get(), RECT{}, nullptr);
  EXPECT_EQ(Pixels(choice.get()), Pixels(reference.get()));
  Apply(m, 92, choice.get(), RECT{}, nullptr);
  Apply(m, 61, reference.get(), RECT{}, nullptr);
  EXPECT_EQ(Pixels(choice.get()), Pixels(reference.get()));
}

TEST(MirrorEffects, TurnChoice) {
  CVideoEffectManager m;
  auto frame = MakeFrame(64, 48);
  int8_t type = 1;
  Apply(m, 93, frame.get(), RECT{}, &type);
  EXPECT_EQ(frame->GetWidth(), 48u);
  EXPECT_EQ(frame->GetHeight(), 64u);
  for (int8_t odd : {int8_t{8}, int8_t{-1}, int8_t{127}}) {
    const auto before = Pixels(frame.get());
    Apply(m, 93, frame.get(), RECT{}, const_cast<int8_t*>(&odd));
    EXPECT_EQ(Pixels(frame.get()), before) << int{odd};
  }
}

TEST(MirrorEffects, StripAtHalfMirrorsTheLeftHalfExactly) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(63);
  WriteBlockInt(block.data(), 4, 50);
  auto frame = MakeFrame(20, 6);
  const auto before = Pixels(frame.get());
  RECT area = {3, 3, 4, 4};
  Gdiplus::Bitmap* local = frame.get();
  m.ApplyEffect(63, nullptr, &area, &local, block.data());
  EXPECT_EQ(area.right, 20);
  EXPECT_EQ(area.bottom, 6);
  const auto after = Pixels(frame.get());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(after[static_cast<size_t>(y) * 20 + x], before[static_cast<size_t>(y) * 20 + x]);
      EXPECT_EQ(after[static_cast<size_t>(y) * 20 + 19 - x], before[static_cast<size_t>(y) * 20 + x]);
    }
  }
}

struct StripCase {
  uint8_t type;
  int changedX, changedY;  // a pixel the strip replaces
  int keptX, keptY;        // a pixel it keeps
};

TEST(MirrorEffects, MirrorStripTypes) {
  CVideoEffectManager m;
  const StripCase cases[] = {{0, 1, 10, 30, 10}, {2, 38, 10, 10, 10}, {1, 10, 1, 10, 20}, {3, 10, 28, 10, 5}};
  for (const StripCase& c : cases) {
    std::vector<uint8_t> block = m.CreateDefaultParams(100);
    block[0] = c.type;
    auto frame = MakeFrame(40, 30);
    const auto before = Pixels(frame.get());
    Apply(m, 100, frame.get(), RECT{}, block.data());
    EXPECT_NE(PixelAt(frame.get(), c.changedX, c.changedY), before[static_cast<size_t>(c.changedY) * 40 + c.changedX])
        << int{c.type};
    EXPECT_EQ(PixelAt(frame.get(), c.keptX, c.keptY), before[static_cast<size_t>(c.keptY) * 40 + c.keptX])
        << int{c.type};
  }
  for (uint8_t type : {4, 5, 255}) {
    std::vector<uint8_t> block = m.CreateDefaultParams(100);
    block[0] = type;
    auto frame = MakeFrame(40, 30);
    const auto before = Pixels(frame.get());
    Apply(m, 100, frame.get(), RECT{}, block.data());
    EXPECT_EQ(Pixels(frame.get()), before) << int{type};
  }
  // A percentage above 50 mirrors the half.
  std::vector<uint8_t> wide = m.CreateDefaultParams(63), half = m.CreateDefaultParams(63);
  WriteBlockInt(wide.data(), 4, 90);
  WriteBlockInt(half.data(), 4, 50);
  EXPECT_EQ(fxtest::ResultOn(m, 63, wide, 40, 30), fxtest::ResultOn(m, 63, half, 40, 30));
}

TEST(PlacementEffects, ZoomCentre) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(99);
  auto frame = MakeFrame(64, 48);
  const auto before = Pixels(frame.get());
  WriteBlockFloat(block.data(), 0, 1.0f);
  Apply(m, 99, frame.get(), RECT{}, block.data());
  EXPECT_EQ(Pixels(frame.get()), before);
  // Zoom 2 shows the middle half at twice the size: pixel (32, 24) reads around (32, 24).
  WriteBlockFloat(block.data(), 0, 2.0f);
  auto quarters = MakeFlatFrame(64, 48, 0xFF0000FF);
  {
    Gdiplus::Graphics g(quarters.get());
    Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
    g.FillRectangle(&red, 0, 0, 32, 48);
  }
  Apply(m, 99, quarters.get(), RECT{}, block.data());
  EXPECT_EQ(PixelAt(quarters.get(), 2, 24), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(quarters.get(), 61, 24), 0xFF0000FFu);
  // Zoom 0 leaves black.
  WriteBlockFloat(block.data(), 0, 0.0f);
  Apply(m, 99, frame.get(), RECT{}, block.data());
  EXPECT_EQ(Pixels(frame.get()), Pixels(MakeFlatFrame(64, 48, 0xFF000000).get()));
}

TEST(PlacementEffects, ShiftToCorner) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(96);
  auto frame = MakeFrame(40, 30);
  const auto before = Pixels(frame.get());
  WriteBlockInt(block.data(), 0, 0);
  WriteBlockInt(block.data(), 4, 0);
  Apply(m, 96, frame.get(), RECT{}, block.data());
  EXPECT_EQ(Pixels(frame.get()), before);
  WriteBlockInt(block.data(), 0, 100);
  WriteBlockInt(block.data(), 4, 100);
  Apply(m, 96, frame.get(), RECT{}, block.data());
  EXPECT_EQ(Pixels(frame.get()), Pixels(MakeFlatFrame(40, 30, 0xFF000000).get()));
  // The default squeezes the picture into the bottom-right 70 %.
  auto shifted = MakeFlatFrame(40, 30, 0xFFFFFFFF);
  Apply(m, 96, shifted.get(), RECT{}, m.CreateDefaultParams(96).data());
  EXPECT_EQ(PixelAt(shifted.get(), 5, 5), 0xFF000000u);
  EXPECT_EQ(PixelAt(shifted.get(), 30, 20), 0xFFFFFFFFu);
}

TEST(PlacementEffects, TurnAboutTheAreaCentre) {
  CVideoEffectManager m;
  auto frame = MakeFrame(40, 30);
  const auto before = Pixels(frame.get());
  int32_t angle = 360;
  Apply(m, 97, frame.get(), RECT{0, 0, 40, 30}, &angle);
  EXPECT_EQ(Pixels(frame.get()), before);
  // A half turn about the centre of the area (10, 10): the pixel covering [12, 13) x [10, 11)
  // comes from the one covering [7, 8) x [9, 10).
  angle = 180;
  Apply(m, 97, frame.get(), RECT{0, 0, 20, 20}, &angle);
  EXPECT_EQ(PixelAt(frame.get(), 12, 10), before[static_cast<size_t>(9) * 40 + 7]);
  EXPECT_EQ(PixelAt(frame.get(), 39, 29), 0xFF000000u);  // turned out of the frame: black
}

TEST(PlacementEffects, TiltWithASmallAngle) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(94);
  WriteBlockInt(block.data(), 0, 1);
  auto frame = MakeFlatFrame(80, 60, 0xFFFFFFFF);
  Apply(m, 94, frame.get(), RECT{}, block.data());
  // a = cos(1 deg) * 30, close to 30: the top edge runs along y = 0 from x = 30 to x = 50.
  EXPECT_EQ(PixelAt(frame.get(), 40, 1), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 10, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(frame.get(), 70, 1), 0xFF000000u);
}

TEST(TintEffects, FramedInsetWithoutVisibleBorder) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(106);
  WriteBlockInt(block.data(), 24, 0);
  WriteBlockInt(block.data(), 16, 5);
  auto frame = MakeFlatFrame(60, 60, 0xFF808080);
  Apply(m, 106, frame.get(), RECT{10, 10, 50, 50}, block.data());
  EXPECT_EQ(PixelAt(frame.get(), 12, 30), 0xFF000000u);  // the black margin of L pixels
  EXPECT_EQ(PixelAt(frame.get(), 30, 30), 0xFF808080u);  // the picture inside
  EXPECT_EQ(PixelAt(frame.get(), 9, 30), 0xFF808080u);   // no visible line outside
  // With the default alpha the line is drawn in magenta, half outside the area.
  auto framed = MakeFlatFrame(60, 60, 0xFF808080);
  Apply(m, 106, framed.get(), RECT{20, 20, 40, 40}, m.CreateDefaultParams(106).data());
  EXPECT_EQ(PixelAt(framed.get(), 15, 30), 0xFFFF00FFu);
}

}  // namespace
