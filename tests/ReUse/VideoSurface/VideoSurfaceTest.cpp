// The picture surface: pictures of the surface's size or smaller go from the writer to the reader
// whole, and a picture lies fitted in a window whole at its proportions, centred.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "ReUse/VideoSurface/VideoSurface.h"

namespace {

using videosurface::FitInto;
using videosurface::Placement;

TEST(VideoSurfaceFitTest, APictureLiesWholeAtItsProportionsCentredInTheArea) {
  const struct {
    int areaWidth, areaHeight;
    double width, height;
    Placement at;
  } cases[] = {
      {1347, 882, 1280, 720, {0, 62, 1347, 758}},  // wide: bands above and below
      {1347, 882, 1024, 576, {0, 62, 1347, 758}},  // PAL 16:9 as shown
      {1347, 882, 360, 640, {425, 0, 496, 882}},   // standing: bands beside
      {64, 48, 32, 48, {16, 0, 32, 48}},
      {64, 48, 64, 48, {0, 0, 64, 48}},    // the area's own proportions
      {100, 50, 1, 1000, {49, 0, 1, 50}},  // at least a pixel wide
      {64, 48, 0, 48, {0, 0, 64, 48}},     // no proportions: the whole area
      {0, 48, 32, 48, {0, 0, 0, 48}},      // no area
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitInto(c.areaWidth, c.areaHeight, c.width, c.height), c.at)
        << c.width << " x " << c.height << " in " << c.areaWidth << " x " << c.areaHeight;
  }
  // A picture fitted once lies the same when fitted again in the same area, so that what the player
  // made for the area and what the window shows of it are one place.
  for (const auto& c : cases) {
    const Placement once = FitInto(c.areaWidth, c.areaHeight, c.width, c.height);
    if (once.width <= 0 || once.height <= 0) continue;
    EXPECT_EQ(FitInto(c.areaWidth, c.areaHeight, once.width, once.height), once);
  }
}

TEST(VideoSurfaceTest, PicturesSmallerThanTheSurfaceComeWholeAtTheirOwnSize) {
  const std::string name = videosurface::SurfaceName(getpid(), 9101);
  videosurface::Writer writer;
  ASSERT_TRUE(writer.Create(name, 8, 6));
  videosurface::Reader reader;
  ASSERT_TRUE(reader.Attach(name));
  std::vector<uint32_t> small(3 * 6);
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint32_t>(i + 1);
  writer.Publish(small.data(), 3, 6);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(reader.ReadNew(&pixels, &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(pixels, small);
  // The whole size again.
  const std::vector<uint32_t> whole(8 * 6, 0x102030);
  writer.Publish(whole.data());
  ASSERT_TRUE(reader.ReadNew(&pixels, &w, &h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(pixels, whole);
  // A picture larger than the surface, or of no size, is not published.
  const std::vector<uint32_t> large(9 * 6, 0xFFFFFF);
  writer.Publish(large.data(), 9, 6);
  writer.Publish(large.data(), 0, 6);
  EXPECT_FALSE(reader.ReadNew(&pixels, &w, &h));
  reader.Detach();
}

}  // namespace
