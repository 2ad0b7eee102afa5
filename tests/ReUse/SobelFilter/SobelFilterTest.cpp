#include <gtest/gtest.h>

#include <vector>

#include "ReUse/SobelFilter.h"

namespace {

using Bytes = std::vector<BYTE>;

SobelPlane MakePlane(int width, int height, Bytes pixels) {
  SobelPlane p;
  p.width = width;
  p.height = height;
  p.pixels = std::move(pixels);
  return p;
}

SobelPlane Filter(const SobelPlane& source, bool blend) {
  CSobelFilter filter;
  filter.m_blend = blend;
  SobelPlane out;
  filter.FilterPlane(source, out);
  return out;
}

// A 6 x 5 plane, 0 in columns 0 to 2 and 255 in columns 3 to 5.
SobelPlane VerticalStep() {
  Bytes px;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) px.push_back(x < 3 ? 0 : 255);
  }
  return MakePlane(6, 5, px);
}

}  // namespace

TEST(SobelFilter, UniformPlaneHasNoEdges) {
  const SobelPlane grey = MakePlane(5, 4, Bytes(20, 201));
  EXPECT_EQ(Filter(grey, false).pixels, Bytes(20, 255));
  EXPECT_EQ(Filter(grey, true).pixels, Bytes(20, 100));  // half of 201, truncated
}

TEST(SobelFilter, VerticalStepGivesFullStrengthBesideTheStep) {
  const SobelPlane out = Filter(VerticalStep(), false);
  ASSERT_EQ(out.width, 6);
  ASSERT_EQ(out.height, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool edge = y > 0 && y < 4 && (x == 2 || x == 3);
      EXPECT_EQ(out.pixels[static_cast<size_t>(y * 6 + x)], edge ? 0 : 255) << x << "," << y;
    }
  }

  const SobelPlane blended = Filter(VerticalStep(), true);
  EXPECT_EQ(blended.pixels[1 * 6 + 2], 127);  // 255 * 0.5 + 0 * 0.5
  EXPECT_EQ(blended.pixels[1 * 6 + 3], 255);  // 255 * 0.5 + 255 * 0.5
  EXPECT_EQ(blended.pixels[1 * 6 + 1], 0);    // no edge over black
  EXPECT_EQ(blended.pixels[0 * 6 + 4], 127);  // border: strength 0 over white
}

TEST(SobelFilter, StrengthOfOneNeighbourWorkedByHand) {
  // Only the bottom-right neighbour of the centre is set: gx = -90, gy = +90, so the strength is
  // sqrt(16200) = 127.28, truncated to 127.
  SobelPlane p = MakePlane(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 90});
  EXPECT_EQ(Filter(p, false).pixels, (Bytes{255, 255, 255, 255, 128, 255, 255, 255, 255}));
  EXPECT_EQ(Filter(p, true).pixels, (Bytes{0, 0, 0, 0, 63, 0, 0, 0, 45}));

  // The kernels' signs: a bright left column and a bright top row.
  SobelPlane left = MakePlane(3, 3, {10, 0, 0, 20, 0, 0, 10, 0, 0});  // gx = 10 + 40 + 10 = 60, gy = 0
  EXPECT_EQ(Filter(left, true).pixels[4], 30);
  SobelPlane top = MakePlane(3, 3, {0, 30, 0, 0, 0, 0, 0, 0, 0});  // gy = -60, gx = 0
  EXPECT_EQ(Filter(top, true).pixels[4], 30);
}

TEST(SobelFilter, ThinPicturesHaveOnlyBorderPixels) {
  struct Case {
    int width, height;
  } cases[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {2, 7}, {7, 2}};
  for (const Case& c : cases) {
    const size_t n = static_cast<size_t>(c.width * c.height);
    Bytes px(n);
    for (size_t i = 0; i < n; ++i) px[i] = static_cast<BYTE>(i * 60);
    EXPECT_EQ(Filter(MakePlane(c.width, c.height, px), false).pixels, Bytes(n, 255)) << c.width << "x" << c.height;
  }
}

TEST(SobelFilter, MismatchedPlaneGivesAnEmptyResult) {
  const SobelPlane out = Filter(MakePlane(4, 4, Bytes(10, 0)), false);
  EXPECT_EQ(out.width, 0);
  EXPECT_EQ(out.height, 0);
  EXPECT_TRUE(out.pixels.empty());
}

TEST(SobelFilter, ApplyFiltersEachByteOfAPixelAsItsOwnChannel) {
  // 6 x 5 pixels: byte 0 uniform, byte 1 the vertical step, byte 2 one bright spot.
  const SobelPlane step = VerticalStep();
  Bytes buffer;
  for (int i = 0; i < 30; ++i) {
    buffer.push_back(77);
    buffer.push_back(step.pixels[static_cast<size_t>(i)]);
    buffer.push_back(i == 2 * 6 + 2 ? 200 : 0);
  }
  Bytes spot(30, 0);
  spot[2 * 6 + 2] = 200;

  CSobelFilter filter;
  filter.Apply(6, 5, buffer.data());

  const Bytes c1 = Filter(step, false).pixels;
  const Bytes c2 = Filter(MakePlane(6, 5, spot), false).pixels;
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(buffer[i * 3], 255) << i;
    EXPECT_EQ(buffer[i * 3 + 1], c1[i]) << i;
    EXPECT_EQ(buffer[i * 3 + 2], c2[i]) << i;
  }
  EXPECT_EQ(buffer[(1 * 6 + 1) * 3 + 2], 0);  // the spot's neighbours reach full strength
}

TEST(SobelFilter, ApplyIgnoresEmptyInput) {
  CSobelFilter filter;
  filter.Apply(0, 5, nullptr);
  BYTE px[3] = {1, 2, 3};
  filter.Apply(0, 1, px);
  filter.Apply(1, -1, px);
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[2], 3);
  filter.Apply(1, 1, px);  // one pixel: border only
  EXPECT_EQ(px[0], 255);
}
