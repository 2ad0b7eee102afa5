#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ReUse/ImageWorks/ImageFrameManager.h"

using namespace Gdiplus;

namespace {

// A w x h bitmap whose pixel (x, y) has the colour `at` gives.
void Paint(Bitmap* b, const std::function<Color(int, int)>& at) {
  for (int y = 0; y < static_cast<int>(b->GetHeight()); ++y)
    for (int x = 0; x < static_cast<int>(b->GetWidth()); ++x) b->SetPixel(x, y, at(x, y));
}

BYTE AlphaAt(Bitmap* b, int x, int y) {
  Color c;
  b->GetPixel(x, y, &c);
  return c.GetA();
}

TEST(ImageFrame, SetPixelAlphaKeepsTheColour) {
  Bitmap b(2, 1, PixelFormat32bppARGB);
  b.SetPixel(1, 0, Color(255, 10, 20, 30));
  EXPECT_EQ(CImageFrameManager::SetPixelAlpha(&b, 1, 0, 77), Ok);
  Color c;
  b.GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetA(), 77);
  EXPECT_EQ(c.GetR(), 10);
  EXPECT_EQ(c.GetG(), 20);
  EXPECT_EQ(c.GetB(), 30);
  EXPECT_NE(CImageFrameManager::SetPixelAlpha(&b, 5, 0, 0), Ok);
  EXPECT_NE(CImageFrameManager::SetPixelAlpha(nullptr, 0, 0, 0), Ok);
}

TEST(ImageFrame, ASolidFrameHidesThePictureWholly) {
  Bitmap frame(12, 9, PixelFormat32bppARGB), picture(12, 9, PixelFormat32bppARGB);
  Paint(&frame, [](int, int) { return Color(200, 0, 0, 255); });
  Paint(&picture, [](int, int) { return Color(255, 255, 0, 0); });
  Rect out(-1, -1, -1, -1);
  CImageFrameManager::MaskPictureByFrame(&picture, &frame, nullptr, &out);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(AlphaAt(&picture, x, y), 0) << x << "," << y;
  EXPECT_EQ(out.X, 0);
  EXPECT_EQ(out.Y, 0);
  EXPECT_EQ(out.Width, 12);
  EXPECT_EQ(out.Height, 9);
}

// A 20 x 20 frame: two outside rows and columns around it (transparent), a solid border three
// pixels wide, and a transparent opening [5, 15) in the middle.
TEST(ImageFrame, ThePictureKeepsOnlyTheOpening) {
  Bitmap frame(20, 20, PixelFormat32bppARGB), picture(20, 20, PixelFormat32bppARGB);
  auto inOpening = [](int x, int y) { return x >= 5 && x < 15 && y >= 5 && y < 15; };
  auto outside = [](int x, int y) { return x < 2 || x >= 18 || y < 2 || y >= 18; };
  Paint(&frame, [&](int x, int y) {
    if (outside(x, y)) return Color(0, 0, 0, 0);
    if (inOpening(x, y)) return Color(127, 0, 0, 0);  // just below solid
    return Color(128, 0, 0, 255);
  });
  Paint(&picture, [](int, int) { return Color(255, 0, 255, 0); });
  CImageFrameManager::MaskPictureByFrame(&picture, &frame, nullptr, nullptr);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(AlphaAt(&picture, x, y), inOpening(x, y) ? 255 : 0) << x << "," << y;
}

// The rectangle lies within the outside parts met by the walks: a frame with rounded corners (a
// transparent triangle of three pixels in each) gives the margins of the corners.
TEST(ImageFrame, TheMarginsOfTheOutsidePartsGiveTheRectangle) {
  Bitmap frame(20, 16, PixelFormat32bppARGB), picture(20, 16, PixelFormat32bppARGB);
  auto corner = [](int x, int y) {
    const int cx = std::min(x, 19 - x), cy = std::min(y, 15 - y);
    return cx + cy < 2;
  };
  Paint(&frame, [&](int x, int y) { return corner(x, y) ? Color(0, 0, 0, 0) : Color(255, 9, 9, 9); });
  Paint(&picture, [](int, int) { return Color(255, 255, 255, 255); });
  Rect out;
  CImageFrameManager::MaskPictureByFrame(&picture, &frame, nullptr, &out);
  EXPECT_EQ(out.X, 1);
  EXPECT_EQ(out.Y, 1);
  EXPECT_EQ(out.Width, 17);   // the right margin is column 18
  EXPECT_EQ(out.Height, 13);  // the bottom margin is row 14
  EXPECT_EQ(AlphaAt(&picture, 0, 0), 0);
  EXPECT_EQ(AlphaAt(&picture, 10, 8), 0);  // no opening: the solid frame hides it all
}

TEST(ImageFrame, APictureSmallerThanItsFrameIsCutWhereItLies) {
  Bitmap frame(10, 10, PixelFormat32bppARGB), picture(4, 4, PixelFormat32bppARGB);
  Paint(&frame, [](int, int) { return Color(255, 0, 0, 0); });
  Paint(&picture, [](int, int) { return Color(255, 1, 2, 3); });
  CImageFrameManager::MaskPictureByFrame(&picture, &frame, nullptr, nullptr);
  EXPECT_EQ(AlphaAt(&picture, 3, 3), 0);
  CImageFrameManager::MaskPictureByFrame(nullptr, &frame, nullptr, nullptr);
}

}  // namespace
