// The filter kit: its image object and every filter the effects use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "ImagingTestSupport.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/ImageEffect.h"

namespace {

// Runs the image object and the effects over small made-up pictures and checks chosen pixels
// against values worked out by hand. A picture comes from FlatObj, PatternObj or MakeObj with a
// function of x and y; ApplyEffect alters it in place, and the result is read with ObjPixel or
// compared with a freshly built copy through SameObj. SameObj checks size and depth before it
// reads pixels, and alpha apart from colour, so a filter that touches alpha alone still counts as
// a change.
bool SameObj(const FCObjImage& a, const FCObjImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.ColorBits() != b.ColorBits()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      const RGBQUAD p = ObjPixel(a, x, y), q = ObjPixel(b, x, y);
      if (!SameRgb(p, q) || p.rgbReserved != q.rgbReserved) return false;
    }
  }
  return true;
}

FCObjImage FlatObj(int w, int h, RGBQUAD c) {
  return MakeObj(w, h, [c](int, int) { return c; });
}

// Neighbouring pixels differ, so a shifted or swapped pixel shows in a comparison. The mask wraps
// each channel into a byte; pixel (3, 2) is (133, 121, 45).
FCObjImage PatternObj(int w, int h) {
  return MakeObj(
      w, h, [](int x, int y) { return Rgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 3) & 255); });
}

// A named filter to be built when its case runs; the caller owns what make returns.
struct FilterCase {
  const char* name;
  std::function<std::unique_ptr<FCImageEffect>()> make;
};

}  // namespace

TEST(FilterKitImage, ConversionsStretchAndBitExchange) {
  FCObjImage img;
  EXPECT_FALSE(img.Create(0, 3, 32));
  EXPECT_FALSE(img.Create(3, 3, 16));
  ASSERT_TRUE(img.Create(3, 2, 24));
  // Bytes lie blue, green, red, so index 2 is the red of the last pixel.
  img.GetBits(2, 1)[2] = 200;
  ASSERT_TRUE(img.ConvertTo32Bit());
  EXPECT_EQ(img.ColorBits(), 32);
  EXPECT_EQ(ObjPixel(img, 2, 1).rgbRed, 200);
  // 24-bit pixels have no alpha, so the conversion must fill it in as opaque.
  EXPECT_EQ(ObjPixel(img, 0, 0).rgbReserved, 255);
  ASSERT_TRUE(img.ConvertTo24Bit());
  // Rows are packed: 3 pixels x 3 bytes, not padded to 12 as in a Windows DIB.
  EXPECT_EQ(img.GetPitch(), 9);
  EXPECT_EQ(img.GetBits(2, 1)[2], 200);

  FCObjImage p = PatternObj(4, 3);
  ASSERT_TRUE(p.Stretch(8, 6));
  // Doubling each side makes (7, 5) come from the old last pixel (3, 2).
  EXPECT_TRUE(SameRgb(ObjPixel(p, 7, 5), ObjPixel(PatternObj(4, 3), 3, 2)));

  // Bottom-up rows in memory come in through a negative stride and go out the same way.
  const FCObjImage src = PatternObj(5, 4);
  // Four rows of 20 bytes. The pointer starts at offset 60, the last row in memory, and a stride
  // of -20 walks it back to offset 0.
  std::vector<BYTE> mem(5 * 4 * 4);
  ASSERT_TRUE(src.CopyToBits(mem.data() + 3 * 20, -20));
  FCObjImage back;
  ASSERT_TRUE(back.CreateFromBits(5, 4, 32, mem.data() + 3 * 20, -20));
  EXPECT_TRUE(SameObj(back, src));
  EXPECT_FALSE(back.CreateFromBits(5, 4, 32, mem.data(), 8));  // stride shorter than a row
  // Columns of a picture 5 wide run from 0 to 4 and rows of one 4 high from 0 to 3; one past
  // either end gives null, not a pointer outside the pixels.
  EXPECT_EQ(back.GetBits(5, 0), nullptr);
  EXPECT_EQ(back.GetBits(4), nullptr);
}

TEST(FilterKitImage, GdiplusBitmapsComeInAndGoOutWithTheirAlpha) {
  Gdiplus::Bitmap source(3, 2, Gdiplus::PixelFormat32bppARGB);
  source.SetPixel(2, 1, Gdiplus::Color(90, 10, 20, 30));
  source.SetPixel(0, 0, Gdiplus::Color(255, 200, 100, 50));
  FCObjImage img;
  ASSERT_TRUE(img.FromBitmap(&source));
  EXPECT_EQ(img.ColorBits(), 32);
  const RGBQUAD p = ObjPixel(img, 2, 1);
  EXPECT_TRUE(SameRgb(p, Rgb(10, 20, 30)));
  EXPECT_EQ(p.rgbReserved, 90);
  // ToBitmap hands over a new bitmap that the caller must delete.
  std::unique_ptr<Gdiplus::Bitmap> out(img.ToBitmap());
  ASSERT_NE(out, nullptr);
  Gdiplus::Color c;
  ASSERT_EQ(out->GetPixel(0, 0, &c), Gdiplus::Ok);
  EXPECT_EQ(c.GetValue(), Gdiplus::Color(255, 200, 100, 50).GetValue());
  ASSERT_EQ(out->GetPixel(2, 1, &c), Gdiplus::Ok);
  EXPECT_EQ(c.GetAlpha(), 90);
  // An opaque 24-bit bitmap reads with alpha 255; a 24-bit image goes out as 24 bits.
  Gdiplus::Bitmap rgb(2, 2, Gdiplus::PixelFormat24bppRGB);
  rgb.SetPixel(1, 1, Gdiplus::Color(255, 1, 2, 3));
  // The same object is filled again from a bitmap of another size and depth, so nothing of the
  // first may remain.
  ASSERT_TRUE(img.FromBitmap(&rgb));
  EXPECT_EQ(ObjPixel(img, 1, 1).rgbReserved, 255);
  ASSERT_TRUE(img.ConvertTo24Bit());
  std::unique_ptr<Gdiplus::Bitmap> flat(img.ToBitmap());
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetPixelFormat(), Gdiplus::PixelFormat24bppRGB);
  EXPECT_FALSE(img.FromBitmap(nullptr));
  FCObjImage empty;
  EXPECT_EQ(empty.ToBitmap(), nullptr);
}

// Filters that leave a flat opaque picture as it is.
TEST(FilterKit, FlatPictureStaysFlat) {
  // Moving or averaging pixels of one colour must give that colour back, so a difference here
  // points to weights that do not add up or to a read outside the picture. The last three cases
  // are adjustments by nothing.
  const FilterCase cases[] = {
      {"grey", [] { return std::make_unique<FCEffectGrayscale>(); }},
      {"blur", [] { return std::make_unique<FCEffectGaussianBlur>(5); }},
      {"blur rows only", [] { return std::make_unique<FCEffectGaussianBlur>(3, true, false); }},
      {"zoom blur", [] { return std::make_unique<FCEffectBlurZoom>(20); }},
      {"scatter", [] { return std::make_unique<FCEffectScatter>(10); }},
      {"row jitter", [] { return std::make_unique<FCEffectRowJitter>(10); }},
      {"row wave", [] { return std::make_unique<FCEffectWave>(30, 10, true); }},
      {"triangle wave", [] { return std::make_unique<FCEffectWave>(30, 10, false); }},
      {"ripple", [] { return std::make_unique<FCEffectRipple>(10, 20); }},
      {"tile reflection", [] { return std::make_unique<FCEffectTileReflection>(20, 20, 45); }},
      {"hue 0 saturation 0", [] { return std::make_unique<FCEffectHueSaturation>(0, 0); }},
      {"balance 0", [] { return std::make_unique<FCEffectColorBalance>(true, 2, 0, 0, 0); }},
      {"brightness 0", [] { return std::make_unique<FCEffectBrightnessContrast>(0, 0); }},
  };
  // Equal channels are needed for the grey filter, which would change a coloured picture.
  const RGBQUAD grey = Rgb(120, 120, 120);
  for (const FilterCase& c : cases) {
    FCObjImage img = FlatObj(24, 18, grey);
    auto filter = c.make();
    img.ApplyEffect(*filter);
    EXPECT_TRUE(SameObj(img, FlatObj(24, 18, grey))) << c.name;
  }
}

// Filters change only 32-bit pictures.
TEST(FilterKit, TwentyFourBitPicturesAreNotSupported) {
  FCObjImage img;
  img.Create(4, 4, 24);
  FCEffectBrightnessContrast bright(100, 0);
  img.ApplyEffect(bright);
  // Still the 0 it was created with; a filter that had run would have left 100.
  EXPECT_EQ(img.GetBits(1, 1)[0], 0);
  FCObjImage empty;
  empty.ApplyEffect(bright);
  EXPECT_FALSE(empty.IsValidImage());
}

TEST(FilterKit, BrightnessContrastTable) {
  struct Case {
    int b, c, in, out;
  };
  // The expected values follow 128 + (in - 128) * (100 + c) / 100 + b, cut to 0..255, with the
  // contrast applied first. In 100 at contrast 50 gives 128 - 28 * 1.5 = 86; contrast -100
  // flattens everything to 128, and brightness 30 then makes 158. Brightness 200 counts as 100.
  const Case cases[] = {{100, 0, 0, 100}, {100, 0, 155, 255}, {100, 0, 154, 254},
                        {-100, 0, 50, 0}, {30, -100, 7, 158}, {0, -100, 250, 128},
                        {0, 50, 100, 86}, {200, 0, 0, 100},   {0, 200, 192, 255}};
  for (const Case& c : cases) {
    FCObjImage img = FlatObj(2, 2, Rgb(c.in, c.in, c.in, 77));
    FCEffectBrightnessContrast f(c.b, c.c);
    img.ApplyEffect(f);
    EXPECT_EQ(ObjPixel(img, 1, 1).rgbBlue, c.out) << c.b << "," << c.c << "," << c.in;
    // Alpha 77 must come through untouched.
    EXPECT_EQ(ObjPixel(img, 1, 1).rgbReserved, 77);
  }
}

TEST(FilterKit, HueAndSaturation) {
  FCObjImage grey = FlatObj(2, 2, Rgb(200, 40, 40));
  FCEffectHueSaturation desaturate(0, -100);
  grey.ApplyEffect(desaturate);
  const RGBQUAD g = ObjPixel(grey, 0, 0);
  EXPECT_EQ(g.rgbRed, g.rgbGreen);
  EXPECT_EQ(g.rgbGreen, g.rgbBlue);
  EXPECT_NEAR(g.rgbRed, 120, 1);  // lightness (200 + 40) / 2 kept

  // Hue +100 turns half way round the circle: red becomes cyan.
  FCObjImage red = FlatObj(1, 1, Rgb(255, 0, 0));
  FCEffectHueSaturation turn(100, 0);
  red.ApplyEffect(turn);
  const RGBQUAD c = ObjPixel(red, 0, 0);
  // The bounds leave room for the rounding of hue and back.
  EXPECT_LT(c.rgbRed, 10);
  EXPECT_GT(c.rgbGreen, 245);
  EXPECT_GT(c.rgbBlue, 245);
}

TEST(FilterKit, ColourBalanceMovesTheChosenToneRange) {
  // Highlights towards cyan: a light pixel loses red, a dark one hardly changes.
  auto apply = [](RGBQUAD c, int range, int cr, int mg, int yb) {
    FCObjImage img = FlatObj(1, 1, c);
    FCEffectColorBalance f(false, range, cr, mg, yb);
    img.ApplyEffect(f);
    return ObjPixel(img, 0, 0);
  };
  // The light pixel must lose more than 30 of its red, while the dark one below, under the same
  // setting, may lose 2 at most.
  const RGBQUAD light = apply(Rgb(200, 200, 200), 2, -60, 0, 0);
  EXPECT_LT(light.rgbRed, 170);
  EXPECT_EQ(light.rgbGreen, 200);
  const RGBQUAD dark = apply(Rgb(30, 30, 30), 2, -60, 0, 0);
  EXPECT_GE(dark.rgbRed, 28);
  const RGBQUAD warm = apply(Rgb(128, 128, 128), 1, 50, 50, 80);
  EXPECT_GT(warm.rgbRed, 150);
  EXPECT_GT(warm.rgbGreen, 150);
  EXPECT_GT(warm.rgbBlue, 170);
  // With luminosity preserved the lightness stays.
  FCObjImage img = FlatObj(1, 1, Rgb(200, 200, 200));
  FCEffectColorBalance keep(true, 2, 100, 0, 0);
  img.ApplyEffect(keep);
  const RGBQUAD k = ObjPixel(img, 0, 0);
  // Lightness is the mean of the largest and smallest channel. It must stay at 200 although red
  // now stands above green, so the filter cannot simply have added to red.
  EXPECT_NEAR((std::max({k.rgbRed, k.rgbGreen, k.rgbBlue}) + std::min({k.rgbRed, k.rgbGreen, k.rgbBlue})) / 2, 200, 1);
  EXPECT_GT(k.rgbRed, k.rgbGreen);
}

TEST(FilterKit, CheckerboardCells) {
  // Opacity 0 leaves opaque pixels; full opacity paints the two colours in alternating cells.
  FCObjImage img = PatternObj(40, 40);
  FCEffectFillGrid clear(Rgb(118, 137, 124), Rgb(255, 255, 255), 16, 0);
  img.ApplyEffect(clear);
  EXPECT_TRUE(SameObj(img, PatternObj(40, 40)));
  FCEffectFillGrid solid(Rgb(118, 137, 124), Rgb(255, 255, 255), 16, 255);
  img.ApplyEffect(solid);
  // The colour goes by whether the cell numbers add up to an even sum: (15, 15) is in cell 0, 0,
  // (16, 15) in 1, 0 and (16, 16) in 1, 1, which is back to the first colour.
  EXPECT_TRUE(SameRgb(ObjPixel(img, 15, 15), Rgb(118, 137, 124)));
  EXPECT_TRUE(SameRgb(ObjPixel(img, 16, 15), Rgb(255, 255, 255)));
  EXPECT_TRUE(SameRgb(ObjPixel(img, 16, 16), Rgb(118, 137, 124)));
  // Half opacity over an opaque pixel: c = 255 * 255 - 255 * 102, d = 102 * 255.
  FCObjImage mix = FlatObj(1, 1, Rgb(0, 0, 0));
  FCEffectFillGrid part(Rgb(255, 255, 255), Rgb(0, 0, 0), 16, 102);
  mix.ApplyEffect(part);
  // Black weighs c = 39015 and white d = 26010, so red is 255 * 26010 / 65025 = 102.
  EXPECT_EQ(ObjPixel(mix, 0, 0).rgbRed, 102);
  EXPECT_EQ(ObjPixel(mix, 0, 0).rgbReserved, 255);
  // Over a transparent pixel with no colour alpha: transparent white.
  FCObjImage none = FlatObj(1, 1, Rgb(5, 5, 5, 0));
  // Neither the pixel nor the grid has any weight here, so there is no mean colour to work out.
  none.ApplyEffect(clear);
  EXPECT_TRUE(SameRgb(ObjPixel(none, 0, 0), Rgb(255, 255, 255)));
}

TEST(FilterKit, RowJitterOfLevelOneShiftsRowsByOnePixelAtMost) {
  // A fixed seed keeps the sequence of std::rand the same from run to run.
  std::srand(3);
  // Red counts columns in steps of 8, so a pixel's red tells which column it came from. The
  // largest, 29 * 8 = 232, still fits a byte.
  const FCObjImage src = MakeObj(30, 40, [](int x, int) { return Rgb(x * 8, 0, 0); });
  FCObjImage img(src);
  FCEffectRowJitter jitter(1);
  img.ApplyEffect(jitter);
  bool moved = false;
  for (int y = 0; y < 40; ++y) {
    // Column 10 holds 80; reading 88 there means the row took its pixels from one column to the
    // right.
    const int shift = (ObjPixel(img, 10, y).rgbRed - ObjPixel(src, 10, y).rgbRed) / 8;
    EXPECT_LE(std::abs(shift), 1);
    moved |= shift != 0;
    // The whole row must share that shift. Columns 0 and 29 are left out because their source may
    // lie outside the picture.
    for (int x = 1; x < 29; ++x) EXPECT_EQ(ObjPixel(img, x, y).rgbRed, (x + shift) * 8);
  }
  EXPECT_TRUE(moved);
}

TEST(FilterKit, TextureReliefSubtractsTheTextureLevel) {
  FCObjImage texture;
  texture.Create(2, 1, 24);
  std::fill(texture.GetBits(0), texture.GetBits(0) + 3, BYTE(128));      // (128 * 3 - 384) = 0
  std::fill(texture.GetBits(0) + 3, texture.GetBits(0) + 6, BYTE(255));  // (765 - 384) * 100 / 765 = 49
  FCObjImage img = FlatObj(4, 2, Rgb(100, 30, 250, 9));
  FCEffectTexture relief(texture, 100, true, false);
  img.ApplyEffect(relief);
  EXPECT_TRUE(SameRgb(ObjPixel(img, 0, 0), Rgb(100, 30, 250)));
  // Column 1 takes the second texel's level of 49 from each channel: 100 - 49 = 51, 30 - 49 stops
  // at 0, 250 - 49 = 201. Row 1 also shows the one-row texture repeating downwards.
  EXPECT_TRUE(SameRgb(ObjPixel(img, 1, 1), Rgb(51, 0, 201)));
  EXPECT_TRUE(SameRgb(ObjPixel(img, 3, 0), Rgb(51, 0, 201)));  // tiled
  EXPECT_EQ(ObjPixel(img, 3, 0).rgbReserved, 9);
  FCObjImage empty;
  // An empty texture has no size to tile by, so the filter must leave the picture alone.
  FCEffectTexture none(empty);
  FCObjImage untouched = FlatObj(2, 2, Rgb(1, 2, 3));
  untouched.ApplyEffect(none);
  EXPECT_TRUE(SameRgb(ObjPixel(untouched, 1, 1), Rgb(1, 2, 3)));
}

TEST(FilterKit, SoftGlowAndSketchKeepWhiteWhiteAndAlpha) {
  FCObjImage white = FlatObj(10, 10, Rgb(255, 255, 255, 40));
  FCEffectSoftGlow glow(40, 50, 50);
  white.ApplyEffect(glow);
  EXPECT_TRUE(SameRgb(ObjPixel(white, 5, 5), Rgb(255, 255, 255)));
  EXPECT_EQ(ObjPixel(white, 5, 5).rgbReserved, 40);

  FCObjImage black = FlatObj(6, 6, Rgb(0, 0, 0));
  FCEffectSoftGlow none(3, 0, 0);
  black.ApplyEffect(none);
  EXPECT_TRUE(SameRgb(ObjPixel(black, 2, 2), Rgb(0, 0, 0)));

  FCObjImage sketch = PatternObj(12, 12);
  FCEffectPencilSketch pencil(3, 3);
  sketch.ApplyEffect(pencil);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const RGBQUAD p = ObjPixel(sketch, x, y);
      // The sketch has no colour: equal channels at each pixel, even from a coloured pattern.
      EXPECT_EQ(p.rgbRed, p.rgbGreen);
      EXPECT_EQ(p.rgbGreen, p.rgbBlue);
      EXPECT_EQ(p.rgbReserved, 255);
    }
  }
  FCObjImage paper = FlatObj(5, 5, Rgb(255, 255, 255));
  // The same filter object now meets a smaller picture, so it may keep nothing sized for the
  // first. Flat white has no edges to draw.
  paper.ApplyEffect(pencil);
  EXPECT_TRUE(SameRgb(ObjPixel(paper, 2, 2), Rgb(255, 255, 255)));
}

TEST(FilterKit, GaussianBlurSpreadsADotAndKeepsItsSum) {
  FCObjImage img = MakeObj(41, 41, [](int x, int y) { return x == 20 && y == 20 ? Rgb(255, 255, 255) : Rgb(0, 0, 0); });
  FCEffectGaussianBlur blur(6);
  img.ApplyEffect(blur);
  int sum = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) sum += ObjPixel(img, x, y).rgbRed;
  // Each pixel is rounded to a whole number, so the sum may drift from 255, the more so as the dot
  // is spread thin.
  EXPECT_NEAR(sum, 255, 40);
  // Both lie 3 columns from the dot, so an uneven kernel would show here.
  EXPECT_EQ(ObjPixel(img, 17, 20).rgbRed, ObjPixel(img, 23, 20).rgbRed);
  // Seven rows below the dot, one more than the radius of 6.
  EXPECT_EQ(ObjPixel(img, 20, 27).rgbRed, 0);  // beyond the reach
}

TEST(FilterKit, ColumnWaveOfSwingZeroAndScatterOfOnePixelChangeNothing) {
  FCObjImage img = PatternObj(16, 12);
  FCEffectColumnWave still(0, 20);
  img.ApplyEffect(still);
  EXPECT_TRUE(SameObj(img, PatternObj(16, 12)));
  FCEffectColumnWave wave(20, 20);
  img.ApplyEffect(wave);
  // A = 1.8; column 8 is shifted by the whole A and its top row reads the cleared row.
  EXPECT_EQ(ObjPixel(img, 8, 0).rgbReserved, 0);
  // The wave starts at zero in column 0, so its top pixel keeps its own opaque value.
  EXPECT_EQ(ObjPixel(img, 0, 0).rgbReserved, 255);
  FCObjImage one = FlatObj(1, 1, Rgb(1, 2, 3, 4));
  FCEffectScatter scatter(10);
  // With a single pixel there is no other to pick, so colour and alpha 4 must both stay.
  one.ApplyEffect(scatter);
  EXPECT_TRUE(SameObj(one, FlatObj(1, 1, Rgb(1, 2, 3, 4))));
}

TEST(FilterKit, RowWaveShiftsRowsAtMostByItsAmplitude) {
  const FCObjImage src = MakeObj(64, 40, [](int x, int) { return Rgb(x * 4, 0, 0); });
  FCObjImage img(src);
  FCEffectWave wave(10, 1, true);
  img.ApplyEffect(wave);
  for (int y = 0; y < 40; ++y) {
    for (int x = 1; x < 63; ++x) {
      const int d = ObjPixel(img, x, y).rgbRed - ObjPixel(src, x, y).rgbRed;
      // One column is worth 4 in red, so a difference of 4 is a shift of one pixel, the amplitude.
      // Smaller differences are allowed, as a part shift may mix two neighbours.
      EXPECT_LE(std::abs(d), 4) << x << "," << y;
      // Every tenth row starts a new wave, where the swing is zero.
      if (y % 10 == 0) {
        EXPECT_EQ(d, 0) << x << "," << y;
      }
    }
  }
}

TEST(FilterKit, RippleWithPhaseZeroIsThePlainRipple) {
  FCObjImage a = PatternObj(30, 20), b = PatternObj(30, 20);
  FCEffectRipple plain(20, 20), phased(20, 20, 0.0);
  a.ApplyEffect(plain);
  b.ApplyEffect(phased);
  EXPECT_TRUE(SameObj(a, b));
  // Without this the test would also pass if neither ripple did anything.
  EXPECT_FALSE(SameObj(a, PatternObj(30, 20)));
}

TEST(FilterKit, ZoomBlurAveragesTowardsTheCentreWeightedByAlpha) {
  // A transparent picture stays transparent white.
  FCObjImage clear = FlatObj(8, 8, Rgb(10, 10, 10, 0));
  FCEffectBlurZoom zoom(4);
  clear.ApplyEffect(zoom);
  EXPECT_TRUE(SameRgb(ObjPixel(clear, 3, 3), Rgb(255, 255, 255)));
  EXPECT_EQ(ObjPixel(clear, 3, 3).rgbReserved, 0);
  // Black left of x = 25, white from there: a white pixel right of it mixes towards the centre.
  FCObjImage halves = MakeObj(40, 20, [](int x, int) { return x < 25 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
  FCEffectBlurZoom strong(2000);
  halves.ApplyEffect(strong);
  EXPECT_EQ(ObjPixel(halves, 20, 10).rgbRed, 0);  // at the centre nothing moves
  EXPECT_EQ(ObjPixel(halves, 39, 10).rgbReserved, 255);
  // The pixel is 5 columns inside the white, but its way to the centre at x = 20 crosses the edge
  // at 25, so it must take in some of both colours.
  EXPECT_GT(ObjPixel(halves, 30, 10).rgbRed, 0);
  EXPECT_LT(ObjPixel(halves, 30, 10).rgbRed, 255);
}

TEST(FilterKit, ProgressObserverCanStopAPixelFilter) {
  // Answers false at the first report, which asks the filter to stop.
  struct StopAtOnce : FCProgressObserver {
    int calls = 0;
    bool OnProgressUpdate(int) override {
      ++calls;
      return false;
    }
  } stop;
  FCObjImage img = FlatObj(4, 4, Rgb(0, 0, 0));
  FCEffectBrightnessContrast bright(100, 0);
  img.ApplyEffect(bright, &stop);
  EXPECT_EQ(stop.calls, 1);
  // The first row was already written when the filter reported, and stopping does not undo it: row
  // 0 has 0 + 100, row 1 is still black.
  EXPECT_EQ(ObjPixel(img, 0, 0).rgbRed, 100);
  EXPECT_EQ(ObjPixel(img, 0, 1).rgbRed, 0);
}
