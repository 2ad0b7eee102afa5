// The colour arithmetic's rounding without the library call must round as std::lround does, and
// the YUV and HSL conversions built on it must give what they gave with std::lround for every colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/imaging/ColorMath.h"

// Compares the colour code with std::lround, first on single values and then through whole
// conversions over all 256 x 256 x 256 triples. Each triple is used twice: as a colour to convert
// from RGB, and as raw Y, U, V or H, S, L numbers to convert back, so out-of-gamut input is
// covered too. The YUV reference is written inline, the HSL one as two helper functions.
TEST(ColorMath, RoundHalfAwayRoundsAsTheLibrary) {
  // Halves are where rounding rules differ. 0.49999999999999994 is the largest double below 0.5:
  // adding 0.5 to it gives exactly 1.0, so a plain floor(v + 0.5) would answer 1 where std::lround
  // answers 0.
  const double values[] = {0.0,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           254.5,
                           255.49999999999997,
                           127.50000000000001,
                           1e6 + 0.5,
                           -1e6 - 0.5,
                           3.7,
                           -3.7};
  for (double v : values) {
    EXPECT_EQ(imaging::RoundHalfAway(v), int(std::lround(v))) << v;
    // The nearest doubles on both sides of each value, so that a tie decided one step too early or
    // too late shows.
    EXPECT_EQ(imaging::RoundHalfAway(std::nextafter(v, 1e9)), int(std::lround(std::nextafter(v, 1e9)))) << v;
    EXPECT_EQ(imaging::RoundHalfAway(std::nextafter(v, -1e9)), int(std::lround(std::nextafter(v, -1e9)))) << v;
  }
}

TEST(ColorMath, YuvConversionsMatchTheLibraryRoundingForEveryColour) {
  auto round8 = [](double v) { return imaging::Clamp8(int(std::lround(v))); };
  int wrong = 0;
  // The limit is tested between red values only, so a broken conversion still finishes its 65,536
  // colours before the run stops.
  for (int r = 0; r < 256 && wrong < 5; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const imaging::Yuv yuv = imaging::RgbToYuv(r, g, b);
        // U and V take the unrounded y. Pure red has y = 76.245, which gives Y 76, U 85 (84.92)
        // and V 255 (255.45).
        if (yuv.y != round8(y) || yuv.u != round8((b - y) * 0.565 + 128) || yuv.v != round8((r - y) * 0.713 + 128)) {
          ADD_FAILURE() << "to YUV " << r << " " << g << " " << b;
          ++wrong;
        }
        // (r, g, b) read as Y, U and V.
        const double u = g - 128.0, v = b - 128.0;
        int rr, gg, bb;
        imaging::YuvToRgb(imaging::Yuv{r, g, b}, &rr, &gg, &bb);
        if (rr != round8(r + 1.403 * v) || gg != round8(r - 0.344 * u - 0.714 * v) || bb != round8(r + 1.770 * u)) {
          ADD_FAILURE() << "from YUV " << r << " " << g << " " << b;
          ++wrong;
        }
      }
    }
  }
}

namespace {

// The HSL conversions as they were, rounding with std::lround.
imaging::Hsl LibraryRgbToHsl(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  imaging::Hsl out{0, 0, int(std::lround((mx + mn) / 2.0))};
  // Greys leave here with hue and saturation 0; below, d would be 0 and divide.
  if (mx == mn) return out;
  const double d = mx - mn;
  // The divisor is the largest spread this lightness allows. For (200, 40, 40) the sum is 240, so
  // s = 160 / 240, stored as 170.
  const double s = (mx + mn) <= 255 ? d / (mx + mn) : d / (510 - mx - mn);
  double h = mx == r ? (g - b) / d : (mx == g ? 2 + (b - r) / d : 4 + (r - g) / d);
  h /= 6;
  // Red as the maximum with more blue than green gives a negative hue, which is brought round into
  // 0 to 1.
  if (h < 0) h += 1;
  out.h = int(std::lround(h * 255)) % 256;
  out.s = int(std::lround(s * 255));
  return out;
}

void LibraryHslToRgb(imaging::Hsl c, int* r, int* g, int* b) {
  const double l = c.l / 255.0, s = c.s / 255.0, h = c.h / 255.0;
  if (c.s == 0) {
    *r = *g = *b = imaging::Clamp8(int(std::lround(l * 255)));
    return;
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  *r = imaging::Clamp8(int(std::lround(imaging::HueToChannel(p, q, h + 1.0 / 3) * 255)));
  *g = imaging::Clamp8(int(std::lround(imaging::HueToChannel(p, q, h) * 255)));
  *b = imaging::Clamp8(int(std::lround(imaging::HueToChannel(p, q, h - 1.0 / 3) * 255)));
}

}  // namespace

TEST(ColorMath, HslConversionsMatchTheLibraryRoundingForEveryColour) {
  int wrong = 0;
  for (int r = 0; r < 256 && wrong < 5; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const imaging::Hsl hsl = imaging::RgbToHsl(r, g, b), expected = LibraryRgbToHsl(r, g, b);
        if (hsl.h != expected.h || hsl.s != expected.s || hsl.l != expected.l) {
          ADD_FAILURE() << "to HSL " << r << " " << g << " " << b;
          ++wrong;
        }
        // (r, g, b) read as H, S and L.
        int rr, gg, bb, er, eg, eb;
        imaging::HslToRgb(imaging::Hsl{r, g, b}, &rr, &gg, &bb);
        LibraryHslToRgb(imaging::Hsl{r, g, b}, &er, &eg, &eb);
        if (rr != er || gg != eg || bb != eb) {
          ADD_FAILURE() << "from HSL " << r << " " << g << " " << b;
          ++wrong;
        }
      }
    }
  }
}
