/*
 * Makes the colour-bar clips of the colour tests and reads the bars back from pictures. BarsOf
 * finds the bars in a picture and gives each a place as a fraction of the width, so that
 * ColoursAtBars can look for the same bars in a picture of another size. WaitForBars repeats that
 * look until the colours are near enough. Both readers average a small box of pixels through
 * MeanAround, so that a single odd pixel does not decide a colour.
 */
#include "tests/EndToEnd/kit/ColourBars.h"

#include <algorithm>
#include <cctype>

#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Waits.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace e2e {

// A case's last two fields must agree with its tags: "smpte170m" and "pc" go with
// AVCOL_SPC_SMPTE170M and AVCOL_RANGE_JPEG.
std::vector<ColourBarsCase> ColourBarsCases() {
  return {
      {"camera hd bt709.mp4",
       true,
       1920,
       1080,
       {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
        "-color_range", "tv"},
       AVCOL_SPC_BT709,
       AVCOL_RANGE_MPEG},
      {"full range bt601.mp4",
       false,
       320,
       240,
       {"-pix_fmt", "yuvj420p", "-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m",
        "-color_range", "pc"},
       AVCOL_SPC_SMPTE170M,
       AVCOL_RANGE_JPEG},
      {"untagged.mp4", false, 320, 240, {"-pix_fmt", "yuv420p"}, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED},
  };
}

std::string MakeColourBars(MediaMaker& maker, const ColourBarsCase& c) {
  return maker.ColourBars(c.name, 2, c.width, c.height, c.hd, c.options);
}

// `index` is not checked and must be below the number of cases. "untagged.mp4" becomes
// "untagged_mp4".
std::string ColourBarsTestName(size_t index) {
  std::string name;
  for (char ch : std::string(ColourBarsCases()[index].name))
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

namespace {

// The mean colour of the box of half-width `rx` and half-height `ry` around (x, y).
uint32_t MeanAround(const std::vector<uint32_t>& pixels, int width, int height, int x, int y, int rx, int ry) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  // The box is cut to the picture: x = 2 with rx = 5 covers columns 0 to 7.
  for (int py = std::max(0, y - ry); py <= std::min(height - 1, y + ry); ++py)
    for (int px = std::max(0, x - rx); px <= std::min(width - 1, x + rx); ++px) {
      const uint32_t c = pixels[static_cast<size_t>(py) * width + px];
      for (int k = 0; k < 3; ++k) sum[k] += (c >> (16 - 8 * k)) & 0xFF;
      ++n;
    }
  // A box wholly outside the picture has no pixels to divide by.
  if (n == 0) return 0;
  uint32_t mean = 0;
  // Adding 0.5 rounds to the nearest level; 255 still gives 255, so no channel spills into its
  // neighbour.
  for (int k = 0; k < 3; ++k) mean = (mean << 8) | static_cast<uint32_t>(sum[k] / n + 0.5);
  return mean;
}

}  // namespace

std::vector<Bar> BarsOf(const RgbPicture& picture) {
  std::vector<Bar> bars;
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return bars;
  const std::vector<uint32_t> pixels = PixelsOf(picture);
  const int y = std::clamp(static_cast<int>(kBarsRow * h), 0, h - 1);
  const auto at = [&](int x) { return pixels[static_cast<size_t>(y) * w + x]; };
  int start = 0;
  // x runs one past the last column, so that the run touching the right edge is closed too.
  for (int x = 1; x <= w; ++x) {
    if (x < w && ColourDistance(at(x), at(start)) <= 8) continue;
    // At a width of 320 a run needs 16 pixels. One from 0 to 46 lies at 23 / 320 and is averaged
    // 11 pixels to either side, clear of its edges.
    if (x - start >= std::max(3, w / 20))
      bars.push_back({(start + x) / 2.0 / w, MeanAround(pixels, w, h, (start + x) / 2, y, (x - start) / 4, h / 50)});
    start = x;
  }
  return bars;
}

std::vector<uint32_t> ColoursOf(const std::vector<Bar>& bars) {
  std::vector<uint32_t> colours;
  for (const Bar& bar : bars) colours.push_back(bar.colour);
  return colours;
}

std::vector<uint32_t> ColoursAtBars(const std::vector<uint32_t>& pixels, int width, int height,
                                    const std::vector<Bar>& bars) {
  int w = 0, h = 0;
  const std::vector<uint32_t> lit = LitPart(pixels, width, height, &w, &h);
  std::vector<uint32_t> colours;
  if (lit.empty()) return colours;
  const int y = std::clamp(static_cast<int>(kBarsRow * h), 0, h - 1);
  for (const Bar& bar : bars)
    colours.push_back(MeanAround(lit, w, h, std::clamp(static_cast<int>(bar.at * w), 0, w - 1), y, w / 100, h / 100));
  return colours;
}

std::vector<uint32_t> ColoursAtBars(const RgbPicture& picture, const std::vector<Bar>& bars) {
  return ColoursAtBars(PixelsOf(picture), picture.width, picture.height, bars);
}

std::vector<uint32_t> WaitForBars(const std::function<std::vector<uint32_t>(int* width, int* height)>& look,
                                  const std::vector<Bar>& bars, const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> seen;
  WaitFor(
      [&] {
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = look(&w, &h);
        // Kept outside the wait, so that the caller gets the last colours even when the time runs
        // out.
        return ColoursNear(seen = ColoursAtBars(pixels, w, h, bars), colours, kBarsSlack);
      },
      kStepLimit, kUiLookPace);
  return seen;
}

}  // namespace e2e
