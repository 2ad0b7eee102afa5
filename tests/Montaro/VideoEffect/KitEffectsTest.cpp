// The effects that run the image kits: the exact arithmetic of the light changes, the checker
// fill, the texture relief and the circle transforms, and the behaviour of the filters at their
// edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/EffectTable.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::Apply;
using fxtest::Channel;
using fxtest::MakeFlatFrame;
using fxtest::MakeFrame;
using fxtest::PixelAt;
using fxtest::Pixels;

// Each channel of every pixel inside `inner` mapped by `map`, the rest of the frame unchanged.
void ExpectChannelMap(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int w, RECT inner,
                      int (*map)(int), const char* what) {
  // Pixels are stored row by row, so the index gives both coordinates: on a frame 30 wide, index
  // 125 is (5,4). Right and bottom of the inner rectangle are exclusive. Shifts 0, 8 and 16 reach
  // blue, green and red; alpha is not compared.
  for (size_t i = 0; i < before.size(); ++i) {
    int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
    bool inside = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
    for (int shift : {0, 8, 16}) {
      int expected = inside ? map(Channel(before[i], shift)) : Channel(before[i], shift);
      ASSERT_EQ(Channel(after[i], shift), expected) << what << " at " << x << "," << y << " shift " << shift;
    }
  }
}

// The effect's number, the values to write into its block, and the mapping expected of each
// channel. The mapping is a plain function pointer, so a lambda used here cannot capture anything.
struct LightCase {
  int id;
  int32_t first, second;  // the block's two int32
  int (*map)(int);
  const char* what;
};

TEST(KitEffects, LightChangesFollowTheirTables) {
  CVideoEffectManager m;
  const LightCase cases[] = {
      {71, -100, 0, [](int v) { return std::max(0, v - 100); }, "darken by 100"},
      {71, -50, 0, [](int v) { return std::max(0, v - 50); }, "default darken"},
      {81, 200, 0, [](int v) { return std::min(255, v + 200); }, "white-out"},
  };
  for (const LightCase& c : cases) {
    // Starting from the default block keeps whatever else it holds; only the integers at byte
    // offsets 0 and 4 are replaced.
    std::vector<uint8_t> block = m.CreateDefaultParams(c.id);
    WriteBlockInt(block.data(), 0, c.first);
    WriteBlockInt(block.data(), 4, c.second);
    auto frame = MakeFrame(30, 20);
    const auto before = Pixels(frame.get());
    RECT area = {5, 4, 25, 16};
    Apply(m, c.id, frame.get(), area, block.data());
    // Effect 81 is expected to change the whole 30 by 20 frame although it is given a smaller
    // area, while 71 must stay inside the area.
    RECT changed = c.id == 81 ? RECT{0, 0, 30, 20} : area;
    ExpectChannelMap(before, Pixels(frame.get()), 30, changed, c.map, c.what);
  }
  // White-out: every value of 55 or more becomes 255.
  auto frame = MakeFlatFrame(4, 4, 0xFF373736);
  // The colour sits on the limit: 0x37 is 55 and reaches exactly 255, while the blue 0x36 is 54
  // and stops at 254, or 0xFE. Pixel (2,2) lies outside the one-pixel area passed in.
  Apply(m, 81, frame.get(), RECT{0, 0, 1, 1}, m.CreateDefaultParams(81).data());
  EXPECT_EQ(PixelAt(frame.get(), 2, 2), 0xFFFFFFFEu);
}

TEST(KitEffects, TintAndBrighten) {
  CVideoEffectManager m;
  // Byte 0 of the block is the tint's alpha and byte 4 the brightness. With the alpha at 0 only
  // the brightness acts, so the result can be checked exactly with a channel map.
  std::vector<uint8_t> block = m.CreateDefaultParams(0);
  block[0] = 0;  // a fully transparent tint
  auto frame = MakeFrame(30, 20);
  const auto before = Pixels(frame.get());
  RECT area = {10, 5, 20, 15};
  Apply(m, 0, frame.get(), area, block.data());
  ExpectChannelMap(
      before, Pixels(frame.get()), 30, area, [](int v) { return std::min(255, v + 80); }, "brighten by 80");
  // Brightness -128 (the byte 0x80) darkens by 128.
  block[4] = 0x80;
  // A new frame is needed because the first is already brightened, while the saved pixels describe
  // the unchanged pattern.
  auto dark = MakeFrame(30, 20);
  Apply(m, 0, dark.get(), area, block.data());
  ExpectChannelMap(
      before, Pixels(dark.get()), 30, area, [](int v) { return std::max(0, v - 128); }, "darken by 128");
  // The default paints (128, 255, 229, 216) over the area and raises every channel by 80.
  auto black = MakeFlatFrame(6, 6, 0xFF000000);
  Apply(m, 0, black.get(), RECT{0, 0, 6, 6}, m.CreateDefaultParams(0).data());
  uint32_t p = PixelAt(black.get(), 3, 3);
  // On black the tint leaves colour * 128 / 255, to which 80 is added: 208 for red, 194 for green
  // and 188 for blue. The tolerance of 1 covers rounding, as green's share is 114.95 before it is
  // cut to 114.
  EXPECT_NEAR(Channel(p, 16), std::min(255, 255 * 128 / 255 + 80), 1);
  EXPECT_NEAR(Channel(p, 8), std::min(255, 229 * 128 / 255 + 80), 1);
  EXPECT_NEAR(Channel(p, 0), std::min(255, 216 * 128 / 255 + 80), 1);
}

TEST(KitEffects, ColorizeReadsTheLowByteOfItsHue) {
  CVideoEffectManager m;
  std::vector<uint8_t> low(4), stored(4);
  WriteBlockInt(low.data(), 0, 100);
  // 356 is 256 + 100, so its low byte equals the other block's 100 and the two results must match.
  WriteBlockInt(stored.data(), 0, 356);
  const RECT area = {2, 2, 18, 18};
  const auto a = fxtest::ResultOn(m, 46, low, 20, 20, area);
  EXPECT_EQ(fxtest::ResultOn(m, 46, stored, 20, 20, area), a);
  // This rules out an effect that ignores its block and leaves the frame alone, which would pass
  // the comparison above.
  EXPECT_NE(a, Pixels(MakeFrame(20, 20).get()));
}

// A flat colour has no edges, so the middle of the area must turn white while a pixel outside
// keeps its colour. Effect 91 must give the same frame as 49; both run with a null block.
TEST(KitEffects, EdgeSketchIsLightWhereTheAreaIsFlat) {
  CVideoEffectManager m;
  auto frame = MakeFlatFrame(20, 20, 0xFF406080);
  Apply(m, 49, frame.get(), RECT{5, 5, 15, 15}, nullptr);
  EXPECT_EQ(PixelAt(frame.get(), 10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 2, 2), 0xFF406080u);
  auto twin = MakeFlatFrame(20, 20, 0xFF406080);
  Apply(m, 91, twin.get(), RECT{5, 5, 15, 15}, nullptr);
  EXPECT_EQ(Pixels(twin.get()), Pixels(frame.get()));
}

TEST(KitEffects, GreyNoiseLeavesGreyPixelsInsideTheArea) {
  CVideoEffectManager m;
  auto frame = MakeFrame(20, 20);
  Apply(m, 1, frame.get(), RECT{4, 4, 16, 16}, nullptr);
  // The loops cover exactly the area, whose right and bottom are exclusive. Two equalities per
  // pixel are enough to show that the three channels agree.
  for (int y = 4; y < 16; ++y) {
    for (int x = 4; x < 16; ++x) {
      uint32_t p = PixelAt(frame.get(), x, y);
      ASSERT_EQ(Channel(p, 16), Channel(p, 8));
      ASSERT_EQ(Channel(p, 8), Channel(p, 0));
    }
  }
}

TEST(KitEffects, CheckerOverlayOpacity) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(3);
  // Byte 12 holds the opacity. At 0 the frame must come back unchanged, which also lets the same
  // frame be used again for the opaque pass.
  block[12] = 0;
  auto frame = MakeFrame(40, 40);
  const auto before = Pixels(frame.get());
  Apply(m, 3, frame.get(), RECT{0, 0, 1, 1}, block.data());
  EXPECT_EQ(Pixels(frame.get()), before);
  // Opacity 100: colour 1 (0x7C8976 as a colour reference: red 0x76, green 0x89, blue 0x7C) and
  // white in alternating 16-pixel cells counted from the corner, over the whole frame.
  block[12] = 100;
  Apply(m, 3, frame.get(), RECT{0, 0, 1, 1}, block.data());
  // The cell colour follows the parity of x / 16 + y / 16. (15,15) gives 0 and takes colour 1,
  // (16,0) and (0,16) give 1 and are white, and (17,17) gives 2 and is colour 1 again.
  EXPECT_EQ(PixelAt(frame.get(), 0, 0), 0xFF76897Cu);
  EXPECT_EQ(PixelAt(frame.get(), 15, 15), 0xFF76897Cu);
  EXPECT_EQ(PixelAt(frame.get(), 16, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 0, 16), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame.get(), 17, 17), 0xFF76897Cu);
}

TEST(KitEffects, RowJitterOfLevelOneShiftsAtMostOnePixelAndKeepsTheGenerator) {
  CVideoEffectManager m;
  int32_t level = 1;
  // Each run seeds the generator first and works on a frame of its own, so two runs with one seed
  // start from the same state. The block is just the level's four bytes.
  auto run = [&](unsigned seed) {
    std::srand(seed);
    auto frame = MakeFrame(40, 12);
    Apply(m, 11, frame.get(), RECT{0, 0, 1, 1}, &level);
    return Pixels(frame.get());
  };
  const auto before = Pixels(MakeFrame(40, 12).get());
  const auto a = run(5);
  EXPECT_EQ(run(5), a);  // the effect does not reseed: the same seed gives the same rows
  for (int y = 0; y < 12; ++y) {
    // 99 marks a row for which no shift has been found. Shifts -1, 0 and 1 are tried until one
    // makes the row match the original.
    int shift = 99;
    for (int s = -1; s <= 1 && shift == 99; ++s) {
      bool match = true;
      // Columns 2 to 37 are compared, so with a shift of one either way the original is read from
      // columns 1 to 38 and never from a neighbouring row. The columns at the row's ends are left
      // out.
      for (int x = 2; x < 38 && match; ++x)
        match = a[static_cast<size_t>(y) * 40 + x] == before[static_cast<size_t>(y) * 40 + x + s];
      if (match) shift = s;
    }
    EXPECT_NE(shift, 99) << "row " << y;
  }
}

TEST(KitEffects, ColourBalanceTowardsCyanAndRed) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(55);
  // Both frames start as an even grey, so any difference between red and green comes from the
  // effect. The same block serves 55 and 56, which must push red in opposite directions, and an
  // empty area still has its pixels changed.
  auto cyan = MakeFlatFrame(4, 4, 0xFFDCDCDC), red = MakeFlatFrame(4, 4, 0xFFDCDCDC);
  Apply(m, 55, cyan.get(), RECT{}, block.data());
  Apply(m, 56, red.get(), RECT{}, block.data());
  uint32_t c = PixelAt(cyan.get(), 1, 1), r = PixelAt(red.get(), 1, 1);
  EXPECT_LT(Channel(c, 16), Channel(c, 8));
  EXPECT_GT(Channel(r, 16), Channel(r, 8));
}

TEST(KitEffects, TextureReliefSubtractsTheTexturesWeight) {
  CVideoEffectManager m;
  // release() gives up the test's ownership, so the unique_ptr will not delete a bitmap the
  // manager's list now holds.
  m.partImages.Add(MakeFlatFrame(3, 3, 0xFFFFFFFF).release());  // e = (765 - 384) * 100 / 765 = 49
  std::vector<uint8_t> block = m.CreateDefaultParams(18);
  auto frame = MakeFlatFrame(10, 10, 0xFF6496C8);
  Apply(m, 18, frame.get(), RECT{0, 0, 1, 1}, block.data());
  // In hex the results are 0x33 (51), 0x65 (101) and 0x97 (151). The pixel at (7,7) lies beyond
  // the texture's own 3 by 3 size, so the relief has to reach the whole frame.
  EXPECT_EQ(PixelAt(frame.get(), 7, 7), 0xFF336597u);  // (100, 150, 200) less 49 each
  // Without a texture the frame stays as it is.
  CVideoEffectManager empty;
  std::vector<uint8_t> none = empty.CreateDefaultParams(18);
  auto kept = MakeFlatFrame(10, 10, 0xFF6496C8);
  Apply(empty, 18, kept.get(), RECT{}, none.data());
  EXPECT_EQ(PixelAt(kept.get(), 7, 7), 0xFF6496C8u);
}

TEST(KitEffects, SwirlWithASmallRadiusFillsTheRestWithTheBottomLeftPixel) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(101);
  WriteBlockInt(block.data(), 0, 20);
  auto frame = MakeFrame(120, 90);
  // The corner pixel must be read before the effect runs, since the effect overwrites the frame.
  const uint32_t bottomLeft = PixelAt(frame.get(), 0, 89);
  RECT area = {10, 10, 20, 20};
  Gdiplus::Bitmap* local = frame.get();
  m.ApplyEffect(101, nullptr, &area, &local, block.data());
  // The effect is called directly here so that the area it writes back can be seen: right goes
  // from 20 to the frame's width of 120.
  EXPECT_EQ(area.right, 120);
  // Measured from the middle at (60,45), this pixel is about 68 away and (115,10) about 65, both
  // well outside the radius of 20. The middle itself must not take the fill colour.
  EXPECT_EQ(PixelAt(frame.get(), 5, 5), bottomLeft);
  EXPECT_EQ(PixelAt(frame.get(), 115, 10), bottomLeft);
  EXPECT_NE(PixelAt(frame.get(), 60, 45), bottomLeft);
}

TEST(KitEffects, SwirlFrameShrinksIntoTheArea) {
  CVideoEffectManager m;
  auto frame = MakeFrame(60, 40);
  const auto before = Pixels(frame.get());
  Apply(m, 68, frame.get(), RECT{30, 20, 60, 40}, nullptr);
  const auto after = Pixels(frame.get());
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      // The area reaches the frame's right and bottom edges, so its left and top are enough to
      // tell which pixels to skip. What is drawn inside is not compared here.
      if (x >= 30 && y >= 20) continue;
      ASSERT_EQ(after[static_cast<size_t>(y) * 60 + x], before[static_cast<size_t>(y) * 60 + x]);
    }
  }
}

TEST(KitEffects, SkewWithoutSlopeKeepsTheArea) {
  CVideoEffectManager m;
  std::vector<uint8_t> block = m.CreateDefaultParams(95);
  // Offsets 0 and 4 hold the two slopes and offset 16 the interpolation flag, the fifth integer of
  // the block. With both slopes at 0, either way of sampling should give back the picture.
  WriteBlockInt(block.data(), 0, 0);
  WriteBlockInt(block.data(), 4, 0);
  for (int interpolate : {0, 1}) {
    WriteBlockInt(block.data(), 16, interpolate);
    auto frame = MakeFrame(30, 30);
    const auto before = Pixels(frame.get());
    Apply(m, 95, frame.get(), RECT{5, 5, 25, 25}, block.data());
    const auto after = Pixels(frame.get());
    for (size_t i = 0; i < before.size(); ++i) {
      for (int shift : {0, 8, 16})
        ASSERT_NEAR(Channel(after[i], shift), Channel(before[i], shift), 1) << interpolate << " " << i;
    }
  }
}

TEST(KitEffects, FilterEdges) {
  CVideoEffectManager m;
  // A row wave of amplitude 1 shifts no row by more than one pixel; rows at multiples of the
  // wavelength stay.
  std::vector<uint8_t> wave = m.CreateDefaultParams(88);
  // Offset 4 is the amplitude; the wavelength keeps its default. Row 30 is the one compared below,
  // starting at index 30 * 60 = 1800.
  WriteBlockInt(wave.data(), 4, 1);
  auto rows = MakeFrame(60, 40);
  const auto before = Pixels(rows.get());
  Apply(m, 88, rows.get(), RECT{}, wave.data());
  const auto waved = Pixels(rows.get());
  for (int x = 0; x < 60; ++x)
    EXPECT_EQ(waved[static_cast<size_t>(30) * 60 + x], before[static_cast<size_t>(30) * 60 + x]);
  // A curtain of swing 0 changes nothing.
  std::vector<uint8_t> curtain = m.CreateDefaultParams(70);
  WriteBlockInt(curtain.data(), 0, 0);
  auto still = MakeFrame(30, 20);
  Apply(m, 70, still.get(), RECT{}, curtain.data());
  EXPECT_EQ(Pixels(still.get()), Pixels(MakeFrame(30, 20).get()));
  // Scatter on a single pixel keeps it.
  auto single = MakeFrame(1, 1);
  // A 1 by 1 frame has no neighbour to take a pixel from, so the effect must cope with a range of
  // just one position.
  Apply(m, 83, single.get(), RECT{}, m.CreateDefaultParams(83).data());
  EXPECT_EQ(Pixels(single.get()), Pixels(MakeFrame(1, 1).get()));
  // The two ripples agree at phase 0.
  std::vector<uint8_t> ripple = m.CreateDefaultParams(89), phased = m.CreateDefaultParams(103);
  // The second ripple has its phase at offset 8, which must be 0 for the two to agree. Its first
  // value is set to 10, and the rest of both blocks stays at the defaults.
  WriteBlockInt(phased.data(), 0, 10);
  WriteBlockInt(phased.data(), 8, 0);
  EXPECT_EQ(fxtest::ResultOn(m, 89, ripple, 50, 40), fxtest::ResultOn(m, 103, phased, 50, 40));
}

TEST(KitEffects, GreyOverlayIsTheGreyFrameOverPictureFifteen) {
  CVideoEffectManager m;
  // Pictures count from 0, so fifteen null entries are added to bring the black one to index 15.
  for (int i = 0; i < 16; ++i) m.partImages.Add(i == 15 ? MakeFlatFrame(4, 4, 0xFF000000).release() : nullptr);
  std::vector<uint8_t> block = m.CreateDefaultParams(27);
  auto frame = MakeFlatFrame(8, 8, 0xFFC86432);
  Apply(m, 27, frame.get(), RECT{}, block.data());
  uint32_t p = PixelAt(frame.get(), 4, 4);
  // The weights add up to 1024, so the shift by 10 divides by their sum. Here (200 * 306 + 100 *
  // 601 + 50 * 117) is 127150, which gives a grey of 124.
  const int grey = (0xC8 * 306 + 0x64 * 601 + 0x32 * 117) >> 10;
  // The picture is black and adds nothing, so only the grey frame's 35 percent remains: 0.35 * 124
  // is 43.4, and the tolerance accepts 43 or 44.
  for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(p, shift), 0.35 * grey, 1.01);
}

}  // namespace
