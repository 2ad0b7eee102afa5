// The kit image's operations: invariants over a table of operations, then the arithmetic the
// video effects rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "ImagingTestSupport.h"

namespace {

// One row of a test table. op returns the operation's own success flag, which the tests compare
// with what they expect, and name labels a failure.
struct OpCase {
  const char* name;
  std::function<bool(CxImage&)> op;
};

}  // namespace

// Operations that leave a flat picture flat and unchanged.
TEST(CxImageOperations, FlatPictureStaysAsItIs) {
  // A kernel preserves a flat picture when its weights add up to the divisor passed to Filter: 9
  // for the box, 8 + 8 = 16 for the softening one.
  const long box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const long soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
  long gauss5[25];
  // Weight 1 everywhere, plus 1 on the middle column and 1 on the middle row: 25 + 5 + 5 = 35, the
  // divisor used below.
  for (int i = 0; i < 25; ++i) gauss5[i] = 1 + (i % 5 == 2) + (i / 5 == 2);
  // The rotation uses OM_REPEAT because the turned picture leaves corners with no source pixel,
  // and a background fill there would break the flatness.
  const OpCase cases[] = {
      {"box blur", [&](CxImage& i) { return i.Filter(box, 3, 9, 0); }},
      {"soften", [&](CxImage& i) { return i.Filter(soften, 3, 16, 0); }},
      {"5x5 kernel", [&](CxImage& i) { return i.Filter(gauss5, 5, 35, 0); }},
      {"gaussian", [](CxImage& i) { return i.GaussianBlur(2.5f); }},
      {"median", [](CxImage& i) { return i.Median(3); }},
      {"erode", [](CxImage& i) { return i.Erode(3); }},
      {"dilate", [](CxImage& i) { return i.Dilate(3); }},
      {"jitter", [](CxImage& i) { return i.Jitter(2); }},
      {"unsharp", [](CxImage& i) { return i.UnsharpMask(5.0f, 0.5f, 0); }},
      {"selective blur", [](CxImage& i) { return i.SelectiveBlur(1.0f, 25); }},
      {"text blur", [](CxImage& i) { return i.TextBlur(100, 2, 3, true, true); }},
      {"twist", [](CxImage& i) { return i.CircleTransform(2, 0, 100.0f); }},
      {"pinch", [](CxImage& i) { return i.CircleTransform(0, 0, 1.0f); }},
      {"punch", [](CxImage& i) { return i.CircleTransform(1, 0, 1.0f); }},
      {"cylinder", [](CxImage& i) { return i.CircleTransform(3, 0, 1.0f); }},
      {"skew", [](CxImage& i) { return i.Skew(0.1f, -0.1f, 0, 0, false); }},
      {"rotate", [](CxImage& i) { return i.Rotate2(30.0f, IM_BICUBIC, OM_REPEAT, nullptr, true, true); }},
      {"resample bicubic", [](CxImage& i) { return i.Resample2(23, 17, IM_BICUBIC2); }},
      {"resample lanczos", [](CxImage& i) { return i.Resample2(5, 31, IM_LANCZOS); }},
      {"resample hermite", [](CxImage& i) { return i.Resample2(40, 9, IM_HERMITE); }},
      {"resample bspline", [](CxImage& i) { return i.Resample2(11, 13, IM_BSPLINE); }},
      {"quick shrink", [](CxImage& i) { return i.QIShrink(7, 5); }},
      {"equalise", [](CxImage& i) { return i.HistogramEqualize(); }},
      {"stretch", [](CxImage& i) { return i.HistogramStretch(0, 0); }},
      {"noise 0", [](CxImage& i) { return i.Noise(0); }},
      {"light 0", [](CxImage& i) { return i.Light(0, 0); }},
      {"gamma 1", [](CxImage& i) { return i.Gamma(1.0f); }},
      {"colorize blend 0", [](CxImage& i) { return i.Colorize(100, 12, 0.0f); }},
      {"mirror", [](CxImage& i) { return i.Mirror(); }},
      {"flip", [](CxImage& i) { return i.Flip(); }},
  };
  // Three different channel values, so swapped or mixed channels show up as a changed colour.
  const RGBQUAD c = Rgb(90, 140, 200);
  for (const OpCase& k : cases) {
    CxImage img = Flat(20, 14, c);
    ASSERT_TRUE(k.op(img)) << k.name;
    // The loops take their bounds from the result, since the resampling cases change the size.
    // They stop at the first wrong pixel, which gives one failure per operation.
    bool flat = true;
    for (long y = 0; y < long(img.GetHeight()) && flat; ++y)
      for (long x = 0; x < long(img.GetWidth()) && flat; ++x) flat = SameRgb(img.GetPixelColor(x, y), c);
    EXPECT_TRUE(flat) << k.name;
  }
}

// Every operation fails cleanly on an empty image.
TEST(CxImageOperations, EmptyImageFailsEverywhere) {
  // A valid kernel with valid arguments, so the failure can come from nothing but the empty image.
  const long k[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  const OpCase cases[] = {
      {"filter", [&](CxImage& i) { return i.Filter(k, 3, 1, 0); }},
      {"negative", [](CxImage& i) { return i.Negative(); }},
      {"grey", [](CxImage& i) { return i.GrayScale(); }},
      {"light", [](CxImage& i) { return i.Light(10); }},
      {"noise", [](CxImage& i) { return i.Noise(25); }},
      {"twist", [](CxImage& i) { return i.CircleTransform(2); }},
      {"skew", [](CxImage& i) { return i.Skew(0.1f, 0.1f); }},
      {"rotate", [](CxImage& i) { return i.Rotate2(10); }},
      {"rotate left", [](CxImage& i) { return i.RotateLeft(); }},
      {"resample", [](CxImage& i) { return i.Resample(4, 4); }},
      {"crop", [](CxImage& i) { return i.Crop(0, 0, 1, 1); }},
      {"expand", [](CxImage& i) { return i.Expand(1, 1, 1, 1, Rgb(0, 0, 0)); }},
      {"decrease", [](CxImage& i) { return i.DecreaseBpp(8, false); }},
      {"threshold", [](CxImage& i) { return i.Threshold(128); }},
      {"equalise", [](CxImage& i) { return i.HistogramEqualize(); }},
      {"gaussian", [](CxImage& i) { return i.GaussianBlur(1); }},
      {"trace", [](CxImage& i) { return i.Trace(Rgb(0, 0, 0), Rgb(0, 0, 0)); }},
  };
  for (const OpCase& c : cases) {
    CxImage img;
    EXPECT_FALSE(c.op(img)) << c.name;
    // A failed call must not leave an allocated picture behind either.
    EXPECT_FALSE(img.IsValid()) << c.name;
  }
}

// Arguments out of range fail and leave the picture.
TEST(CxImageOperations, BadArgumentsFailAndKeepThePicture) {
  // Sixteen weights match the size of 4 passed with them, so it is the even size that is refused,
  // not a short array.
  const long k4[16] = {};
  const OpCase cases[] = {
      {"even kernel", [&](CxImage& i) { return i.Filter(k4, 4, 1, 0); }},
      {"null kernel", [](CxImage& i) { return i.Filter(nullptr, 3, 1, 0); }},
      {"gamma 0", [](CxImage& i) { return i.Gamma(0); }},
      {"circle type 7", [](CxImage& i) { return i.CircleTransform(7); }},
      {"interpolation 7", [](CxImage& i) { return i.Rotate2(10, InterpolationMethod(7)); }},
      {"overflow 9", [](CxImage& i) { return i.Resample2(4, 4, IM_BILINEAR, OverflowMethod(9)); }},
      {"resample mode 5", [](CxImage& i) { return i.Resample(4, 4, 5); }},
      {"zero size", [](CxImage& i) { return i.Resample(0, 4); }},
      {"shrink grows", [](CxImage& i) { return i.QIShrink(20, 2); }},
      {"crop outside", [](CxImage& i) { return i.Crop(10, 10, 20, 20); }},
      {"negative margin", [](CxImage& i) { return i.Expand(-1, 0, 0, 0, Rgb(0, 0, 0)); }},
      {"decrease to 2 bits", [](CxImage& i) { return i.DecreaseBpp(2, false); }},
      {"increase to 16", [](CxImage& i) { return i.IncreaseBpp(16); }},
      {"saturate space 7", [](CxImage& i) { return i.Saturate(10, 7); }},
      {"huge kernel weight",
       [](CxImage& i) {
         // The shift needs a long of more than 40 bits. Unlike the weight of 10^7 accepted in a
         // later test, this one must be refused.
         const long k[9] = {0, 0, 0, 0, 1L << 40, 0, 0, 0, 0};
         return i.Filter(k, 3, 1, 0);
       }},
      {"huge margin", [](CxImage& i) { return i.Expand(0, 0, LONG_MAX, 0, Rgb(0, 0, 0)); }},
  };
  for (const OpCase& c : cases) {
    CxImage img = Pattern(6, 5);
    // The copy is taken before the call, so a refused operation that had already changed some
    // pixels would be caught.
    const CxImage before(img);
    EXPECT_FALSE(c.op(img)) << c.name;
    EXPECT_TRUE(SamePixels(img, before)) << c.name;
  }
}

// Extreme arguments give defined results, never undefined arithmetic (UBSan watches).
TEST(CxImageOperations, ExtremeArgumentsStaySafe) {
  CxImage img = Pattern(9, 7);
  EXPECT_TRUE(img.Light(LONG_MAX, 0));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 3), Rgb(255, 255, 255)));
  // The brightened picture is now plain white, so a new pattern is needed for the calls after it.
  // From here on each call works on what the one before left, and success is what counts.
  img = Pattern(9, 7);
  EXPECT_TRUE(img.Light(LONG_MIN / 2, LONG_MAX / 2));
  EXPECT_TRUE(img.Noise(LONG_MAX));
  EXPECT_TRUE(img.ShiftRGB(LONG_MAX, LONG_MIN, 0));
  EXPECT_TRUE(img.Saturate(LONG_MAX, 1));
  EXPECT_TRUE(img.Skew(3e38f, -3e38f, LONG_MAX, LONG_MIN, false));
  EXPECT_TRUE(img.Skew(3e38f, 1, 0, LONG_MIN, true));
  // Covers the types 0 to 4 with a huge radius. In the twist the distance is divided by the
  // coefficient, so 1e-30 makes the angle enormous.
  for (int type = 0; type <= 4; ++type) {
    CxImage c = Pattern(9, 7);
    EXPECT_TRUE(c.CircleTransform(type, LONG_MAX, 1e-30f)) << type;
  }
  EXPECT_TRUE(img.Jitter(LONG_MAX));
  EXPECT_TRUE(img.GaussianBlur(1e30f));
  // None of the calls above may change the picture's width, however large their arguments.
  EXPECT_EQ(img.GetWidth(), 9u);
}

TEST(CxImageOperations, GreyScaleOfGreyIsUnchangedAndMakesEightBits) {
  CxImage img = MakeImage(16, 2, [](int x, int) { return Rgb(x * 16, x * 16, x * 16); });
  ASSERT_TRUE(img.GrayScale());
  EXPECT_EQ(img.GetBpp(), 8);
  EXPECT_TRUE(img.IsGrayScale());
  // The weights 306, 601 and 117 add up to 1024, so equal channels come back exactly after the
  // shift by 10. In the resulting grey table the index is the level itself.
  for (long x = 0; x < 16; ++x) EXPECT_EQ(img.GetPixelIndex(x, 1), x * 16);
  CxImage colour = Flat(1, 1, Rgb(200, 100, 50));
  colour.GrayScale();
  // 61200 + 60100 + 5850 = 127150, which the shift by 10 turns into 124.
  EXPECT_EQ(colour.GetPixelIndex(0, 0), (200 * 306 + 100 * 601 + 50 * 117) >> 10);
}

TEST(CxImageOperations, LightMapsChannelsThroughTheBrightnessContrastTable) {
  struct Case {
    long b, c;
    int in, out;
  };
  // The rows fit (in - 128) * (100 + c) / 100 + 128 + b, clamped to 0..255. Contrast 100 takes 100
  // to -28 * 2 + 128 = 72 and 192 to 256, stored as 255; contrast -100 flattens all levels to 128.
  const Case cases[] = {{100, 0, 0, 100},    {100, 0, 155, 255}, {-100, 0, 120, 20}, {-100, 0, 60, 0},
                        {200, 0, 55, 255},   {200, 0, 54, 254},  {-128, 0, 200, 72}, {0, -100, 10, 128},
                        {0, -100, 250, 128}, {0, 100, 192, 255}, {0, 100, 100, 72},  {80, 0, 240, 255}};
  for (const Case& c : cases) {
    CxImage img = Flat(2, 2, Rgb(c.in, c.in, c.in));
    ASSERT_TRUE(img.Light(c.b, c.c));
    EXPECT_EQ(img.GetPixelColor(1, 1).rgbGreen, c.out) << c.b << "," << c.c << "," << c.in;
  }
}

TEST(CxImageOperations, LightOnPalettedImageChangesTheTable) {
  CxImage img(4, 4, 8);
  img.SetPixelIndex(1, 1, 40);
  ASSERT_TRUE(img.Light(10));
  EXPECT_EQ(img.GetBpp(), 8);
  // The pixel keeps its index 40 while the table entry behind it goes from 40 to 50, so other
  // pixels sharing that entry change with it.
  EXPECT_EQ(img.GetPixelIndex(1, 1), 40);
  EXPECT_TRUE(SameRgb(img.GetPixelColor(1, 1), Rgb(50, 50, 50)));
}

TEST(CxImageOperations, NoiseStaysWithinHalfTheLevel) {
  // A fixed seed makes the draws repeat from run to run.
  std::srand(7);
  CxImage img = Flat(30, 30, Rgb(128, 128, 128));
  ASSERT_TRUE(img.Noise(80));
  bool changed = false;
  for (long y = 0; y < 30; ++y) {
    for (long x = 0; x < 30; ++x) {
      const RGBQUAD c = img.GetPixelColor(x, y);
      EXPECT_LE(std::abs(c.rgbRed - 128), 40);
      // Without this flag an operation that did nothing would pass the bound above.
      changed |= c.rgbRed != 128;
    }
  }
  EXPECT_TRUE(changed);
}

TEST(CxImageOperations, EdgeSketchIsLightWhereFlatAndDarkOnEdges) {
  // The weights add up to zero, so a flat area sums to 0. The divisor -1 turns the sum round and
  // the offset 255 lifts it, which makes flat areas white.
  const long kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  CxImage img = MakeImage(10, 10, [](int x, int) { return x < 5 ? Rgb(20, 20, 20) : Rgb(220, 220, 220); });
  ASSERT_TRUE(img.Filter(kernel, 3, -1, 255));
  EXPECT_EQ(img.GetPixelColor(1, 5).rgbRed, 255);
  EXPECT_EQ(img.GetPixelColor(8, 5).rgbRed, 255);
  EXPECT_EQ(img.GetPixelColor(5, 5).rgbRed, 0);    // 255 - 3 * 200 clamps to 0
  EXPECT_EQ(img.GetPixelColor(4, 5).rgbRed, 255);  // below zero on the dark side: 255 + 600
}

TEST(CxImageOperations, KernelRowsReadAsPrinted) {
  // Only the top-left weight: each pixel takes its upper-left neighbour (kit rows count upwards).
  const long kernel[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  CxImage img = Pattern(5, 5);
  const CxImage before(img);
  ASSERT_TRUE(img.Filter(kernel, 3, 1, 0));
  // Column 1 is to the left and row 3 is above row 2, because kit rows count from the bottom. Were
  // the kernel rows read the other way up, the pixel would come from (1, 1).
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2, 2), before.GetPixelColor(1, 3)));
  // Entry 12 is row 2, column 2 of the 5x5 kernel, its centre, so the whole picture must come
  // back, borders included.
  const long identity5[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CxImage same = Pattern(7, 6);
  ASSERT_TRUE(same.Filter(identity5, 5, 1, 0));
  EXPECT_TRUE(SamePixels(same, Pattern(7, 6)));
}

TEST(CxImageOperations, LargeKernelWeightsAndSelectionsAreHonoured) {
  // Sums beyond 32 bits take the wide path: a centre weight of 10^7 over a divisor of 10^7.
  const long big[9] = {0, 0, 0, 0, 10000000, 0, 0, 0, 0};
  CxImage img = Pattern(6, 5);
  // The largest sum is 255 * 10^7 = 2550000000, above the signed 32-bit limit of 2147483647.
  ASSERT_TRUE(img.Filter(big, 3, 10000000, 0));
  EXPECT_TRUE(SamePixels(img, Pattern(6, 5)));
  // Weight -1 with divisor 1 and offset 255 gives 255 - v for each channel.
  const long invert[9] = {0, 0, 0, 0, -1, 0, 0, 0, 0};
  CxImage half = Pattern(6, 5);
  CxImage mask(6, 5, 8);
  // Selects column 0 alone; the mask has the same size as the picture.
  for (long y = 0; y < 5; ++y) mask.SetPixelIndex(0, y, 255);
  ASSERT_TRUE(half.SelectionSet(mask));
  ASSERT_TRUE(half.Filter(invert, 3, 1, 255));
  const RGBQUAD was = Pattern(6, 5).GetPixelColor(0, 2);
  EXPECT_TRUE(SameRgb(half.GetPixelColor(0, 2), Rgb(255 - was.rgbRed, 255 - was.rgbGreen, 255 - was.rgbBlue)));
  // Column 1 lies outside the selection and must keep its colour, although the filter ran over the
  // picture.
  EXPECT_TRUE(SameRgb(half.GetPixelColor(1, 2), Pattern(6, 5).GetPixelColor(1, 2)));
}

TEST(CxImageOperations, DilateGrowsAndErodeShrinksABrightDot) {
  CxImage img = MakeImage(7, 7, [](int x, int y) { return x == 3 && y == 3 ? Rgb(255, 255, 255) : Rgb(0, 0, 0); });
  // Dilation works on a copy, so the erosion below starts from the single dot and not from the
  // grown 3x3 square.
  CxImage grown(img);
  ASSERT_TRUE(grown.Dilate(3));
  for (long y = 0; y < 7; ++y)
    for (long x = 0; x < 7; ++x)
      EXPECT_EQ(grown.GetPixelColor(x, y).rgbRed, (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? 255 : 0);
  // Erosion takes the darkest value nearby, and the dot has black neighbours on all sides, so it
  // vanishes.
  ASSERT_TRUE(img.Erode(3));
  EXPECT_EQ(img.GetPixelColor(3, 3).rgbRed, 0);
}

TEST(CxImageOperations, EdgeAndContourMarkTheBorderOfTwoHalves) {
  // Builds a new picture for each operation, since both work in place.
  auto halves = [] { return MakeImage(8, 4, [](int x, int) { return x < 4 ? Rgb(0, 0, 0) : Rgb(200, 200, 200); }); };
  CxImage edge = halves();
  ASSERT_TRUE(edge.Edge(2));
  EXPECT_EQ(edge.GetPixelColor(0, 1).rgbRed, 0);
  // The result is the spread between the brightest and darkest nearby pixel: 200 - 0 on both sides
  // of the border, 0 in flat areas.
  EXPECT_EQ(edge.GetPixelColor(3, 1).rgbRed, 200);
  EXPECT_EQ(edge.GetPixelColor(4, 1).rgbRed, 200);
  CxImage contour = halves();
  ASSERT_TRUE(contour.Contour());
  EXPECT_EQ(contour.GetPixelColor(0, 1).rgbRed, 255);
  // The contour is dark on light: 255 where flat, and 255 - 200 = 55 at the border.
  EXPECT_EQ(contour.GetPixelColor(3, 1).rgbRed, 55);
}

TEST(CxImageOperations, EqualisationSpreadsTwoLevelsToBlackAndWhite) {
  // Half the pixels are at 50 and half at 200. With just two levels, the lower must go to black
  // and the upper to white.
  CxImage img = MakeImage(8, 8, [](int x, int) { return x < 4 ? Rgb(50, 50, 50) : Rgb(200, 200, 200); });
  ASSERT_TRUE(img.HistogramEqualize());
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), Rgb(0, 0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(7, 7), Rgb(255, 255, 255)));
}

TEST(CxImageOperations, HistogramStretchReachesTheFullRangeInEveryMethod) {
  for (long method : {0L, 1L, 2L}) {
    // A ramp from 50 to 140 in steps of 10, whose two ends must reach black and white in all three
    // methods. The tolerance of 1 allows for rounding.
    CxImage img = MakeImage(10, 2, [](int x, int) { return Rgb(50 + x * 10, 50 + x * 10, 50 + x * 10); });
    ASSERT_TRUE(img.HistogramStretch(method, 0));
    EXPECT_NEAR(img.GetPixelColor(0, 0).rgbRed, 0, 1) << method;
    EXPECT_NEAR(img.GetPixelColor(9, 0).rgbRed, 255, 1) << method;
  }
  long hist[256];
  CxImage img = Flat(3, 3, Rgb(9, 9, 9));
  EXPECT_EQ(img.Histogram(hist), 9);
  // All nine pixels of the 3x3 picture have level 9, so that one entry holds the whole count.
  EXPECT_EQ(hist[9], 9);
}

TEST(CxImageOperations, LevelCurvesAndGamma) {
  CxImage img = MakeImage(3, 1, [](int x, int) {
    const int v = x == 0 ? 0 : x == 1 ? 64 : 255;
    return Rgb(v, v, v);
  });
  // Three copies, because each curve changes its image in place and must start from the same
  // levels.
  CxImage logc(img), root(img), gamma(img);
  ASSERT_TRUE(logc.HistogramLog());
  ASSERT_TRUE(root.HistogramRoot());
  ASSERT_TRUE(gamma.Gamma(2.0f));
  EXPECT_EQ(logc.GetPixelColor(2, 0).rgbRed, 255);
  EXPECT_GT(logc.GetPixelColor(1, 0).rgbRed, 64);
  EXPECT_EQ(root.GetPixelColor(1, 0).rgbRed, 128);
  // Gamma 2 raises the level to the power 1/2 over the full range: 255 * sqrt(64 / 255) is about
  // 127.7, so 128. Black stays black.
  EXPECT_EQ(gamma.GetPixelColor(1, 0).rgbRed, 128);
  EXPECT_EQ(gamma.GetPixelColor(0, 0).rgbRed, 0);
}

TEST(CxImageOperations, ColourChanges) {
  CxImage red = Flat(2, 2, Rgb(255, 0, 0));
  ASSERT_TRUE(red.RedEyeRemove(1.0f));
  // Pure red has no green or blue to fall back on, so at full strength the pixel turns black.
  EXPECT_TRUE(SameRgb(red.GetPixelColor(0, 0), Rgb(0, 0, 0)));

  CxImage shift = Flat(1, 1, Rgb(250, 5, 100));
  ASSERT_TRUE(shift.ShiftRGB(10, -10, 0));
  // 250 + 10 and 5 - 10 stop at 255 and 0 instead of wrapping round a byte.
  EXPECT_TRUE(SameRgb(shift.GetPixelColor(0, 0), Rgb(255, 0, 100)));

  CxImage sol = MakeImage(2, 1, [](int x, int) { return x ? Rgb(200, 100, 100) : Rgb(100, 100, 100); });
  ASSERT_TRUE(sol.Solarize(128, false));
  // Channels are treated one by one: red 200 is above 128 and becomes 255 - 200 = 55, while 100
  // stays.
  EXPECT_TRUE(SameRgb(sol.GetPixelColor(1, 0), Rgb(55, 100, 100)));
  EXPECT_TRUE(SameRgb(sol.GetPixelColor(0, 0), Rgb(100, 100, 100)));

  CxImage grey = Flat(1, 1, Rgb(30, 160, 90));
  ASSERT_TRUE(grey.Saturate(-100, 2));
  const RGBQUAD g = grey.GetPixelColor(0, 0);
  // With all saturation removed the channels should meet; converting to the colour space and back
  // may round them apart by 1.
  EXPECT_NEAR(g.rgbRed, g.rgbGreen, 1);
  EXPECT_NEAR(g.rgbGreen, g.rgbBlue, 1);

  CxImage tint = Flat(1, 1, Rgb(128, 128, 128));
  ASSERT_TRUE(tint.Colorize(0, 255, 1.0f));  // hue 0 is red
  const RGBQUAD t = tint.GetPixelColor(0, 0);
  EXPECT_GT(t.rgbRed, 200);
  EXPECT_LT(t.rgbGreen, 60);

  CxImage yuv = Pattern(6, 6);
  ASSERT_TRUE(yuv.ConvertColorSpace(2, 0));
  // The second call swaps the arguments and so undoes the first. Both conversions round to bytes,
  // hence the tolerance of 3 below.
  ASSERT_TRUE(yuv.ConvertColorSpace(0, 2));
  for (long y = 0; y < 6; ++y)
    for (long x = 0; x < 6; ++x) EXPECT_TRUE(NearRgb(yuv.GetPixelColor(x, y), Pattern(6, 6).GetPixelColor(x, y), 3));
}

TEST(CxImageOperations, ThresholdsMakeBlackAndWhite) {
  // The levels are 0, 80, 160 and 240, so a threshold of 100 falls between pixels 1 and 2.
  CxImage img = MakeImage(4, 1, [](int x, int) { return Rgb(x * 80, x * 80, x * 80); });
  CxImage one(img);
  ASSERT_TRUE(one.Threshold(100));
  EXPECT_EQ(one.GetBpp(), 1);
  EXPECT_EQ(one.GetPixelIndex(1, 0), 0);
  EXPECT_EQ(one.GetPixelIndex(2, 0), 1);

  CxImage two(img);
  ASSERT_TRUE(two.Threshold2(100, true, Rgb(255, 255, 255), true));
  // A pixel under the threshold takes the given colour and alpha 0; one above it keeps its colour
  // and has alpha 255.
  EXPECT_TRUE(SameRgb(two.GetPixelColor(1, 0), Rgb(255, 255, 255)));
  EXPECT_EQ(two.AlphaGet(1, 0), 0);
  EXPECT_TRUE(SameRgb(two.GetPixelColor(2, 0), Rgb(160, 160, 160)));
  EXPECT_EQ(two.AlphaGet(2, 0), 255);

  // A checkerboard of 30 and 220: a threshold anywhere between the two puts (0, 0) on black and
  // (1, 0) on white.
  CxImage adaptive = MakeImage(16, 16, [](int x, int y) { return (x + y) % 2 ? Rgb(220, 220, 220) : Rgb(30, 30, 30); });
  ASSERT_TRUE(adaptive.AdaptiveThreshold(0, 64, nullptr, 0, 0.5f));
  EXPECT_EQ(adaptive.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(adaptive.GetPixelIndex(1, 0), 1);
}

TEST(CxImageOperations, DitherKeepsTheMeanOfAMidGrey) {
  for (long method : {0L, 1L}) {
    CxImage img = Flat(32, 32, Rgb(128, 128, 128));
    ASSERT_TRUE(img.Dither(method));
    EXPECT_EQ(img.GetBpp(), 1);
    int white = 0;
    for (long y = 0; y < 32; ++y)
      for (long x = 0; x < 32; ++x) white += img.GetPixelIndex(x, y);
    // The picture has 32 * 32 = 1024 pixels and index 1 is white, so a grey of 128 should turn
    // about half of them on. The margin of 40 leaves room for the different patterns of the two
    // methods.
    EXPECT_NEAR(white, 512, 40) << method;
  }
}

TEST(CxImageOperations, DecreaseToAGivenPaletteIsExactOnItsColours) {
  const RGBQUAD pal[4] = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(10, 20, 30)};
  CxImage img = MakeImage(8, 3, [&](int x, int) { return pal[x % 4]; });
  for (bool diffuse : {false, true}) {
    CxImage work(img);
    ASSERT_TRUE(work.DecreaseBpp(4, diffuse, pal, 4));
    EXPECT_EQ(work.GetBpp(), 4);
    // The colours are all in the palette, so there is no error to spread and diffusion must pick
    // the same indices as the plain search.
    for (long x = 0; x < 8; ++x) EXPECT_EQ(work.GetPixelIndex(x, 1), x % 4) << diffuse;
    // Goes back up to 24 bits in two steps, so that the pixels can be compared with the
    // true-colour original.
    ASSERT_TRUE(work.IncreaseBpp(8));
    ASSERT_TRUE(work.IncreaseBpp(24));
    EXPECT_TRUE(SamePixels(work, img));
  }
  CxImage std8 = Pattern(9, 9);
  ASSERT_TRUE(std8.DecreaseBpp(8, true));
  EXPECT_EQ(std8.GetBpp(), 8);
}

TEST(CxImageOperations, QuarterTurnsGoTheRightWayAndUndoEachOther) {
  // A 3 x 2 picture, rows from the bottom: the top-left pixel is (0, 1).
  CxImage img = Pattern(3, 2);
  CxImage left(img);
  ASSERT_TRUE(left.RotateLeft());
  EXPECT_EQ(left.GetWidth(), 2u);
  EXPECT_EQ(left.GetHeight(), 3u);
  // Counter-clockwise: the old top-right corner becomes the top-left one.
  EXPECT_TRUE(SameRgb(left.GetPixelColor(0, 2), img.GetPixelColor(2, 1)));
  CxImage right(img);
  ASSERT_TRUE(right.RotateRight());
  // Clockwise: the old bottom-left corner becomes the top-left one.
  EXPECT_TRUE(SameRgb(right.GetPixelColor(0, 2), img.GetPixelColor(0, 0)));
  ASSERT_TRUE(left.RotateRight());
  EXPECT_TRUE(SamePixels(left, img));
  // A positive angle turns clockwise. A quarter turn must match RotateRight pixel for pixel,
  // without any blending.
  CxImage by90(img);
  ASSERT_TRUE(by90.Rotate2(90.0f));
  EXPECT_TRUE(SamePixels(by90, right));
  CxImage half(img), twice(img);
  ASSERT_TRUE(half.Rotate2(180.0f));
  ASSERT_TRUE(twice.RotateRight() && twice.RotateRight());
  EXPECT_TRUE(SamePixels(half, twice));
}

TEST(CxImageOperations, TurnByAnAngleGrowsToItsBoundingBox) {
  CxImage img = Flat(20, 10, Rgb(0, 0, 255));
  const RGBQUAD red = Rgb(255, 0, 0);
  ASSERT_TRUE(img.Rotate2(45.0f, IM_BILINEAR, OM_BACKGROUND, &red, true, false));
  // The box of a 20x10 picture turned by 45 degrees measures (20 + 10) * 0.707 = 21.2 in both
  // directions, rounded up to 22. Its corner lies outside the turned picture and shows the
  // background.
  EXPECT_EQ(img.GetWidth(), 22u);
  EXPECT_EQ(img.GetHeight(), 22u);
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), red));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(11, 11), Rgb(0, 0, 255)));
}

TEST(CxImageOperations, MirrorFlipCropAndExpand) {
  CxImage img = Pattern(5, 4);
  CxImage m(img);
  ASSERT_TRUE(m.Mirror());
  EXPECT_TRUE(SameRgb(m.GetPixelColor(0, 2), img.GetPixelColor(4, 2)));
  CxImage f(img);
  ASSERT_TRUE(f.Flip());
  EXPECT_TRUE(SameRgb(f.GetPixelColor(1, 0), img.GetPixelColor(1, 3)));

  // Crop counts from the top-left corner; kit rows count from the bottom.
  CxImage c(img);
  ASSERT_TRUE(c.Crop(1, 0, 3, 1));
  // The right and bottom bounds are exclusive: 3 - 1 = 2 columns and 1 - 0 = 1 row. The top row of
  // a picture four high is kit row 3.
  EXPECT_EQ(c.GetWidth(), 2u);
  EXPECT_EQ(c.GetHeight(), 1u);
  EXPECT_TRUE(SameRgb(c.GetPixelColor(0, 0), img.GetPixelColor(1, 3)));

  CxImage e(img);
  // The margins are left 1, top 2, right 0 and bottom 3, so the size is 5 + 1 by 4 + 5. The old
  // (0, 0) moves to (1, 3) and the old (4, 3) to (5, 6); row 7 is already in the top margin.
  ASSERT_TRUE(e.Expand(1, 2, 0, 3, Rgb(9, 9, 9)));
  EXPECT_EQ(e.GetWidth(), 6u);
  EXPECT_EQ(e.GetHeight(), 9u);
  EXPECT_TRUE(SameRgb(e.GetPixelColor(0, 0), Rgb(9, 9, 9)));
  EXPECT_TRUE(SameRgb(e.GetPixelColor(1, 3), img.GetPixelColor(0, 0)));
  EXPECT_TRUE(SameRgb(e.GetPixelColor(5, 6), img.GetPixelColor(4, 3)));
  EXPECT_TRUE(SameRgb(e.GetPixelColor(5, 7), Rgb(9, 9, 9)));
}

TEST(CxImageOperations, ResamplingKeepsSizeAndAverages) {
  CxImage img = Pattern(8, 6);
  for (int mode : {0, 1, 2}) {
    CxImage same(img);
    // Resampling to the same size must not blur or shift anything in any of the three modes.
    ASSERT_TRUE(same.Resample(8, 6, mode));
    EXPECT_TRUE(SamePixels(same, img)) << mode;
  }
  CxImage blocks = MakeImage(4, 2, [](int x, int) { return x < 2 ? Rgb(0, 0, 0) : Rgb(200, 100, 50); });
  // Each result pixel averages a 2x2 block, and the blocks line up with the colours, so the right
  // one keeps its exact colour.
  ASSERT_TRUE(blocks.QIShrink(2, 1));
  EXPECT_TRUE(SameRgb(blocks.GetPixelColor(1, 0), Rgb(200, 100, 50)));
  CxImage big = Pattern(4, 4);
  CxImage out;
  // With an output image given, the result goes there and the source keeps its size.
  ASSERT_TRUE(big.Resample(9, 3, 1, &out));
  EXPECT_EQ(out.GetWidth(), 9u);
  EXPECT_EQ(big.GetWidth(), 4u);
}

TEST(CxImageOperations, SkewOfZeroIsTheIdentity) {
  for (bool interpolate : {false, true}) {
    CxImage img = Pattern(9, 7);
    // With both slopes zero the pivot (3, 2) has no influence.
    ASSERT_TRUE(img.Skew(0, 0, 3, 2, interpolate));
    EXPECT_TRUE(SamePixels(img, Pattern(9, 7))) << interpolate;
  }
  // Truncated: a pure shift by whole pixels along x, rows from the pivot.
  CxImage img = Pattern(9, 7);
  // Row 3 is three above the pivot, so x reads x + 3: pixel 2 takes column 5, while pixel 6 would
  // need column 9 of a picture 9 wide and falls outside.
  ASSERT_TRUE(img.Skew(1.0f, 0, 0, 0, false));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2, 3), Pattern(9, 7).GetPixelColor(5, 3)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(6, 3), Pattern(9, 7).GetPixelColor(0, 0)));  // outside: first pixel
}

// The twist on a 640 x 360 frame: R = 367, centre (320, 180) in kit rows.
TEST(CxImageOperations, TwistKeepsTheCornerAndMirrorsNearTheCentre) {
  const CxImage src = Pattern(640, 360);
  CxImage img(src);
  ASSERT_TRUE(img.CircleTransform(2, 0, 100.0f));
  // The corner is about 367.15 from the centre, just beyond the radius of 367. Pixels out there
  // take the first pixel, which for (0, 0) is itself.
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), src.GetPixelColor(0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(320, 180), src.GetPixelColor(320, 180)));
  // Ten pixels right of the centre: l = 10 at angle pi + 0.1 reads (320 + trunc(-9.95), 180 - trunc(-0.998)).
  EXPECT_TRUE(SameRgb(img.GetPixelColor(330, 180), src.GetPixelColor(311, 180)));

  // With a coefficient so large that l / k vanishes the twist is a left-right mirror about xm.
  CxImage mirror(src);
  ASSERT_TRUE(mirror.CircleTransform(2, 0, 1e30f));
  for (long y = 0; y < 360; y += 7) {
    // Starts at 1 because column 0 would mirror to column 640, outside the picture.
    for (long x = 1; x < 640; x += 5) {
      const double l = std::hypot(320.0 - x, 180.0 - y);
      if (l >= 367) continue;
      ASSERT_TRUE(SameRgb(mirror.GetPixelColor(x, y), src.GetPixelColor(640 - x, y))) << x << "," << y;
    }
  }
}

TEST(CxImageOperations, CircleTransformOutsideTheRadiusTakesTheFirstPixel) {
  const CxImage src = Pattern(100, 80);
  CxImage img(src);
  // An explicit radius of 20 replaces the one worked out from the picture size, so most of this
  // 100x80 picture lies outside the circle.
  ASSERT_TRUE(img.CircleTransform(2, 20, 200.0f));
  for (long y = 0; y < 80; y += 3) {
    for (long x = 0; x < 100; x += 3) {
      if (std::hypot(50.0 - x, 40.0 - y) >= 20) {
        ASSERT_TRUE(SameRgb(img.GetPixelColor(x, y), src.GetPixelColor(0, 0))) << x << "," << y;
      }
    }
  }
  // Type 4 reads (x + x mod 32 - 16, y) inside the radius.
  CxImage four(src);
  ASSERT_TRUE(four.CircleTransform(4, 0, 1.0f));
  EXPECT_TRUE(SameRgb(four.GetPixelColor(40, 40), src.GetPixelColor(40 + 8 - 16, 40)));
}

TEST(CxImageOperations, CircleTransformCopiesPaletteIndices) {
  CxImage img(16, 16, 8);
  // The 256 pixels carry 256 different indices, so the index found after the twist tells exactly
  // which pixel was read.
  for (long y = 0; y < 16; ++y)
    for (long x = 0; x < 16; ++x) img.SetPixelIndex(x, y, BYTE(y * 16 + x));
  ASSERT_TRUE(img.CircleTransform(2, 0, 100.0f));
  EXPECT_EQ(img.GetBpp(), 8);
  // (12, 8): l = 4 at angle pi + 0.04 reads (8 + trunc(-3.997), 8 - trunc(-0.16)) = (5, 8).
  EXPECT_EQ(img.GetPixelIndex(12, 8), 8 * 16 + 5);
}

TEST(CxImageOperations, TracePaintsTheOutlineOfARegion) {
  CxImage img = MakeImage(
      8, 8, [](int x, int y) { return (x >= 2 && x <= 5 && y >= 2 && y <= 5) ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
  ASSERT_TRUE(img.Trace(Rgb(0, 0, 0), Rgb(255, 0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(2, 2), Rgb(255, 0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(5, 5), Rgb(255, 0, 0)));
  // The outline replaces the region's own border pixels: (3, 5) is on its edge and is painted, (3,
  // 3) is inside and stays black.
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 5), Rgb(255, 0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(3, 3), Rgb(0, 0, 0)));
  EXPECT_TRUE(SameRgb(img.GetPixelColor(0, 0), Rgb(255, 255, 255)));
  CxImage none = Flat(3, 3, Rgb(255, 255, 255));
  // Without a pixel of the wanted colour there is nothing to follow, and the call reports failure.
  EXPECT_FALSE(none.Trace(Rgb(0, 0, 0), Rgb(255, 0, 0)));
}

TEST(CxImageOperations, GaussianBlurSpreadsADotSymmetrically) {
  // The dot sits in the middle of an odd-sized picture, ten pixels from each border, so the
  // borders should not disturb the symmetry.
  CxImage img = MakeImage(21, 21, [](int x, int y) { return x == 10 && y == 10 ? Rgb(255, 255, 255) : Rgb(0, 0, 0); });
  ASSERT_TRUE(img.GaussianBlur(2.0f));
  const int centre = img.GetPixelColor(10, 10).rgbRed;
  EXPECT_GT(centre, 0);
  EXPECT_LT(centre, 255);
  EXPECT_EQ(img.GetPixelColor(8, 10).rgbRed, img.GetPixelColor(12, 10).rgbRed);
  EXPECT_EQ(img.GetPixelColor(10, 8).rgbRed, img.GetPixelColor(10, 12).rgbRed);
  // The blur must fall off with distance, so one pixel from the centre is brighter than two.
  EXPECT_GT(img.GetPixelColor(9, 10).rgbRed, img.GetPixelColor(8, 10).rgbRed);
}
