// The colour arithmetic's rounding without the library call must round as std::lround does, and
// the YUV conversions built on it must give what they gave with std::lround for every colour.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/imaging/ColorMath.h"

TEST(ColorMath, RoundHalfAwayRoundsAsTheLibrary) {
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
    EXPECT_EQ(imaging::RoundHalfAway(std::nextafter(v, 1e9)), int(std::lround(std::nextafter(v, 1e9)))) << v;
    EXPECT_EQ(imaging::RoundHalfAway(std::nextafter(v, -1e9)), int(std::lround(std::nextafter(v, -1e9)))) << v;
  }
}

TEST(ColorMath, YuvConversionsMatchTheLibraryRoundingForEveryColour) {
  auto round8 = [](double v) { return imaging::Clamp8(int(std::lround(v))); };
  int wrong = 0;
  for (int r = 0; r < 256 && wrong < 5; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const imaging::Yuv yuv = imaging::RgbToYuv(r, g, b);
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
