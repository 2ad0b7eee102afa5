// A picture kept at a fraction of its size (a list's picture within the screen, a photo turned as
// its file says) is the average of the area each new pixel covers, however many times it is
// reduced: a picture whose lines alternate black and white, where any weight too large or too
// small shows, comes out within a level or two of the true average at every pixel, across and down,
// with and without alpha, as stored and turned; and a long screenshot fitted to the screen keeps
// the look of its page of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/TempFolder.h"

namespace {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

struct Rgba {
  double r, g, b, a;
};

enum class Side { kAcross, kDown };

// The shown picture's lines along the side reduced alternate: even ones white, odd ones black (and
// with alpha, the black ones partly clear, so that the average weighs the colours by their alpha).
Rgba ShownPixel(int along, bool alpha) {
  if (along % 2 == 0) return {255, 255, 255, 255};
  return {0, 0, 0, alpha ? 96.0 : 255.0};
}

struct Format {
  const char* name;
  Gdiplus::PixelFormat format;
  int bytes;
  bool alpha;
};
const Format kFormats[] = {{"Rgb24", Gdiplus::PixelFormat24bppRGB, 3, false},
                           {"Rgb32", Gdiplus::PixelFormat32bppRGB, 4, false},
                           {"Argb32", Gdiplus::PixelFormat32bppARGB, 4, true}};

// The shown point of stored point (x, y) of a stored picture `storedH` rows high, for the EXIF
// orientations used here: 1 as stored, 6 a quarter clockwise (the stored bottom left comes to the
// top left).
void ShownPoint(int orientation, int x, int y, int storedH, int* X, int* Y) {
  if (orientation == 6) {
    *X = storedH - 1 - y;
    *Y = x;
  } else {
    *X = x;
    *Y = y;
  }
}

// The stored picture that is shown `shownW` x `shownH` with the pattern along `side`.
BitmapPtr StoredPicture(const Format& f, int orientation, Side side, int shownW, int shownH) {
  const int w = orientation == 6 ? shownH : shownW, h = orientation == 6 ? shownW : shownH;
  auto stored = std::make_unique<Gdiplus::Bitmap>(w, h, f.format);
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data{};
  if (stored->LockBits(&all, Gdiplus::ImageLockModeWrite, f.format, &data) != Gdiplus::Ok) return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride;
    for (int x = 0; x < w; ++x) {
      int X = 0, Y = 0;
      ShownPoint(orientation, x, y, h, &X, &Y);
      const Rgba p = ShownPixel(side == Side::kAcross ? X : Y, f.alpha);
      uint8_t* px = row + x * f.bytes;
      px[0] = uint8_t(p.b), px[1] = uint8_t(p.g), px[2] = uint8_t(p.r);
      if (f.bytes == 4) px[3] = uint8_t(p.a);
    }
  }
  stored->UnlockBits(&data);
  return stored;
}

// The true average of new pixel i of `to` over the shown lines it covers of `from`, each line
// weighed by how much of it the pixel covers (and its colour by its alpha).
Rgba AreaAverage(int i, int from, int to, bool alpha) {
  Rgba sum{0, 0, 0, 0};
  double weights = 0;
  for (int k = 0; k < from; ++k) {
    const double lo = std::max(double(k) * to, double(i) * from),
                 hi = std::min(double(k + 1) * to, double(i + 1) * from);
    if (hi <= lo) continue;
    const double w = hi - lo;
    const Rgba p = ShownPixel(k, alpha);
    sum.r += w * p.a * p.r, sum.g += w * p.a * p.g, sum.b += w * p.a * p.b, sum.a += w * p.a;
    weights += w;
  }
  return {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / weights};
}

// How far the worst pixel of the reduced picture lies from the true average, in levels; where it
// lies, in `where`.
double WorstDistance(Gdiplus::Bitmap* reduced, const Format& f, Side side, int from, std::string* where) {
  const int w = int(reduced->GetWidth()), h = int(reduced->GetHeight());
  const int to = side == Side::kAcross ? w : h;
  double worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Gdiplus::Color c;
      reduced->GetPixel(x, y, &c);
      const Rgba want = AreaAverage(side == Side::kAcross ? x : y, from, to, f.alpha);
      const double got[] = {double(c.GetR()), double(c.GetG()), double(c.GetB()), double(c.GetA())};
      const double wanted[] = {want.r, want.g, want.b, f.alpha ? want.a : 255.0};
      for (int n = 0; n < 4; ++n)
        if (std::abs(got[n] - wanted[n]) > worst) {
          worst = std::abs(got[n] - wanted[n]);
          *where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + "RGBA"[n] + " is " +
                   std::to_string(int(got[n])) + " where " + std::to_string(wanted[n]) + " is the average";
        }
    }
  return worst;
}

class PictureReductionTest : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Reduced 2 to 400 times (the ratios not whole: each new pixel covers parts of the lines at its
// edges), across or down, the other side kept: every pixel within two levels of the true average.
TEST_P(PictureReductionTest, EveryPixelIsTheAverageOfTheAreaItCoversAtEveryRatio) {
  const Format& f = kFormats[std::get<0>(GetParam())];
  const int orientation = std::get<1>(GetParam());
  const PictureTurn turn = PictureTurnOfOrientation(orientation);
  constexpr int kTo = 5, kOther = 3;
  for (Side side : {Side::kAcross, Side::kDown}) {
    for (int ratio : {2, 3, 7, 16, 23, 24, 31, 64, 100, 255, 256, 300, 400}) {
      const int from = kTo * ratio + 2;
      SCOPED_TRACE(std::string(side == Side::kAcross ? "across" : "down") + ", " + std::to_string(from) + " to " +
                   std::to_string(kTo));
      const int shownW = side == Side::kAcross ? from : kOther, shownH = side == Side::kAcross ? kOther : from;
      BitmapPtr stored = StoredPicture(f, orientation, side, shownW, shownH);
      ASSERT_TRUE(stored);
      BitmapPtr reduced =
          ShownPicture(stored.get(), turn, side == Side::kAcross ? kTo : kOther, side == Side::kAcross ? kOther : kTo);
      ASSERT_TRUE(reduced);
      std::string where;
      EXPECT_LE(WorstDistance(reduced.get(), f, side, from, &where), 2.0) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureReductionTest,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Values(1, 6)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           return std::string(kFormats[std::get<0>(info.param)].name) + "Orientation" +
                                  std::to_string(std::get<1>(info.param));
                         });

// A long screenshot (a page of text scrolled through, 30000 rows, white with a black line every 37
// rows; a third of a phone's 1080 pixels wide, which the reduction down does not depend on) read
// from its PNG file fitted to a 1600 x 1000 screen, 30 times smaller each way: every row of the
// strip is as light as the area it covers (246 to 255), never a dark streak.
TEST(PictureReduction, ALongScreenshotFittedToTheScreenKeepsItsLook) {
  constexpr int kW = 360, kH = 30000, kLineEvery = 37;
  TempFolder dir;
  const std::string path = dir / "long screenshot.png";
  {
    Gdiplus::Bitmap page(kW, kH, Gdiplus::PixelFormat24bppRGB);
    Gdiplus::Rect all(0, 0, kW, kH);
    Gdiplus::BitmapData data{};
    ASSERT_EQ(page.LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat24bppRGB, &data), Gdiplus::Ok);
    for (int y = 0; y < kH; ++y)
      std::memset(static_cast<uint8_t*>(data.Scan0) + static_cast<std::ptrdiff_t>(y) * data.Stride,
                  y % kLineEvery == kLineEvery - 1 ? 0 : 255, kW * 3);
    page.UnlockBits(&data);
    ASSERT_TRUE(CGdiplusDrawing::SaveImageAs(&page, "image/png", path.c_str()));
  }
  BitmapPtr strip(LoadPictureFile(path.c_str(), 1600, 1000));
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->GetHeight(), 1000u);
  ASSERT_EQ(strip->GetWidth(), 12u);
  int dark = 0;
  std::string first;
  for (int y = 0; y < 1000; ++y) {
    // The true average of the 30 rows the strip's row covers: its share of black lines.
    int black = 0;
    for (int k = y * kH / 1000; k < (y + 1) * kH / 1000; ++k) black += k % kLineEvery == kLineEvery - 1;
    const double want = 255.0 * (1 - black / 30.0);
    Gdiplus::Color c;
    strip->GetPixel(6, y, &c);
    if (std::abs(c.GetR() - want) > 2 || std::abs(c.GetG() - want) > 2 || std::abs(c.GetB() - want) > 2) {
      if (dark++ == 0)
        first = "row " + std::to_string(y) + " is " + std::to_string(c.GetR()) + " where " + std::to_string(want) +
                " is the average";
    }
  }
  EXPECT_EQ(dark, 0) << "rows unlike the page; the first: " << first;
}

}  // namespace
