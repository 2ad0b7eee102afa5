/*
 * Turns what a window, the screen, a picture file or a sound shows into numbers that end-to-end
 * tests can compare. Pictures travel as row-by-row vectors of 0xRRGGBB values with width and
 * height passed separately, so the readers feed the same measuring functions: lit box, quarter
 * colours, differing pixels. LookAtScreenOver chains these into one ScreenLook. The sound side
 * works on PcmSound, and ExpectFlashesWithTheirTones joins both by matching bright frames to
 * tones. No state is kept between calls; unusable input mostly gives an empty vector or zero,
 * which callers must tell from a real result.
 */
#include "tests/EndToEnd/kit/Looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/TestDriver.h"

namespace e2e {

namespace {

// Length in seconds of one frame at 25 frames per second, 0.04 s; the flash and tone tolerances
// build on it.
constexpr double kFrame = 1.0 / 25;

}  // namespace

// Only the pixel's top byte is masked off, so colour must arrive as plain 0xRRGGBB. An empty
// picture gives 0 instead of dividing by zero.
double ShareNear(const std::vector<uint32_t>& pixels, uint32_t colour) {
  if (pixels.empty()) return 0;
  size_t n = 0;
  for (uint32_t px : pixels) n += ColourDistance(px & 0xFFFFFF, colour) <= 30;
  return static_cast<double>(n) / static_cast<double>(pixels.size());
}

// Averages the middle of each quarter, in the order top left, top right, bottom left, bottom
// right. The outer parts are left out so that blurred seams and edges don't tint the result.
std::vector<uint32_t> QuarterColours(const std::vector<uint32_t>& pixels, int width, int height) {
  if (width < 4 || height < 4 || pixels.size() < static_cast<size_t>(width) * height) return {};
  std::vector<uint32_t> quarters;
  for (int q = 0; q < 4; ++q) {
    // Both ends are inclusive. With width 100 the left quarters sample columns 12 to 37 and the
    // right ones 62 to 87; at the minimum width of 4 they are 0 to 1 and 2 to 3, still inside the
    // row.
    const int x0 = (q % 2) * width / 2 + width / 8, x1 = (q % 2) * width / 2 + 3 * width / 8;
    const int y0 = (q / 2) * height / 2 + height / 8, y1 = (q / 2) * height / 2 + 3 * height / 8;
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += (pixels[static_cast<size_t>(y) * width + x] >> (16 - 8 * c)) & 0xFF;
    // Adding 0.5 before the cast rounds each channel to the nearest whole value.
    quarters.push_back((uint32_t(sum[0] / n + 0.5) << 16) | (uint32_t(sum[1] / n + 0.5) << 8) |
                       uint32_t(sum[2] / n + 0.5));
  }
  return quarters;
}

// Finds the smallest box holding every pixel clearly different from black, so black bars around a
// picture fall outside it. Black at the picture's own edge is cut off too.
PictureBox LitBox(const std::vector<uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return {};
  // Starts inside out, so the first lit pixel sets all four edges; if none is lit, x1 stays below
  // x0 and the default box is returned.
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (ColourDistance(pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF, 0x000000) > 60) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < x0) return {};
  return PictureBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::vector<uint32_t> LitPart(const std::vector<uint32_t>& pixels, int width, int height, int* partWidth,
                              int* partHeight) {
  const PictureBox box = LitBox(pixels, width, height);
  *partWidth = box.width;
  *partHeight = box.height;
  std::vector<uint32_t> part;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) part.push_back(pixels[static_cast<size_t>(y) * width + x]);
  return part;
}

// Works out where a picture of this aspect (width over height) would lie when fitted whole into
// the area, then allows slack pixels on size and position. For a 1000 x 1000 area and aspect 2, h
// is 500 and w is 1000, so the box should start at 0, 250.
bool IsWholeAndCentred(const PictureBox& box, int areaWidth, int areaHeight, double aspect, int slack) {
  // Written as a negated comparison so that a NaN aspect is refused as well.
  if (areaWidth <= 0 || areaHeight <= 0 || !(aspect > 0)) return false;
  const double h = std::min(areaWidth / aspect, static_cast<double>(areaHeight)), w = aspect * h;
  return std::abs(box.width - w) <= slack && std::abs(box.height - h) <= slack &&
         std::abs(box.x - (areaWidth - w) / 2) <= slack && std::abs(box.y - (areaHeight - h) / 2) <= slack;
}

std::string BoxText(const PictureBox& box, int areaWidth, int areaHeight) {
  return std::to_string(box.width) + " x " + std::to_string(box.height) + " at " + std::to_string(box.x) + ", " +
         std::to_string(box.y) + " in " + std::to_string(areaWidth) + " x " + std::to_string(areaHeight);
}

std::vector<uint32_t> VideoAreaPixels(HWND hwnd, const RECT& area, int* width, int* height) {
  *width = *height = 0;
  if (!hwnd || IsRectEmpty(&area)) return {};
  int w = 0, h = 0;
  const std::vector<uint32_t> all = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  // The area is clipped to the pixels actually read, so the returned size can be smaller than the
  // one asked for; callers must use width and height, not the rectangle.
  const int x0 = std::max(0, int(area.left)), x1 = std::min(w, int(area.right));
  const int y0 = std::max(0, int(area.top)), y1 = std::min(h, int(area.bottom));
  if (x1 <= x0 || y1 <= y0) return {};
  std::vector<uint32_t> video;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) video.push_back(all[static_cast<size_t>(y) * w + x]);
  *width = x1 - x0;
  *height = y1 - y0;
  return video;
}

std::vector<uint32_t> ScreenPixels(const RECT& area, int* width, int* height) {
  *width = *height = 0;
  int sw = 0, sh = 0;
  const std::vector<uint32_t> screen = user::TestDriver::ReadScreen(&sw, &sh);
  const int x0 = std::max(0, int(area.left)), x1 = std::min(sw, int(area.right));
  const int y0 = std::max(0, int(area.top)), y1 = std::min(sh, int(area.bottom));
  if (screen.empty() || x1 <= x0 || y1 <= y0) return {};
  std::vector<uint32_t> part;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) part.push_back(screen[static_cast<size_t>(y) * sw + x] & 0xFFFFFF);
  *width = x1 - x0;
  *height = y1 - y0;
  return part;
}

// Compares colour only, ignoring the top byte. Pictures of different length count as wholly
// different, with the larger size as the result.
size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

std::string ScreenLook::Text() const {
  return BoxText(box, width, height) + ", quarters " + ColourText(quarters) + ", " + std::to_string(hidden) +
         " pixels hidden by other windows" + (coversScreen ? "" : ", the window does not cover the screen");
}

// video and videoOnScreen must describe the same rectangle, once in the window's picture and once
// on the screen. The screen copy is compared with the window's own pixels, and each mismatch
// counts as hidden. If only one of the two is clipped, the sizes differ and the whole area counts.
ScreenLook LookAtScreenOver(HWND hwnd, const RECT& video, const RECT& videoOnScreen, const RECT& window) {
  ScreenLook look;
  const std::vector<uint32_t> screen = ScreenPixels(videoOnScreen, &look.width, &look.height);
  int w = 0, h = 0;
  const std::vector<uint32_t> own = VideoAreaPixels(hwnd, video, &w, &h);
  look.hidden = DifferingPixels(screen, own);
  look.box = LitBox(screen, look.width, look.height);
  // Quarters are taken from the lit part, not the whole area, so black bars don't shift the
  // quarter borders.
  int pw = 0, ph = 0;
  const std::vector<uint32_t> part = LitPart(screen, look.width, look.height, &pw, &ph);
  look.quarters = QuarterColours(part, pw, ph);
  look.coversScreen = window.left == 0 && window.top == 0 && window.right == ::GetSystemMetrics(SM_CXSCREEN) &&
                      window.bottom == ::GetSystemMetrics(SM_CYSCREEN);
  return look;
}

std::vector<uint32_t> PixelsOf(const RgbPicture& picture) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) pixels.push_back(picture.At(x, y));
  return pixels;
}

std::vector<uint32_t> BitmapPixels(Gdiplus::Bitmap& bitmap) {
  std::vector<uint32_t> pixels;
  for (UINT y = 0; y < bitmap.GetHeight(); ++y)
    for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
      Gdiplus::Color px;
      bitmap.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &px);
      pixels.push_back(px.GetValue() & 0xFFFFFF);
    }
  return pixels;
}

std::vector<uint32_t> PictureFilePixels(const std::string& path, int* width, int* height) {
  *width = *height = 0;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFile(CString(path.c_str()).ToWide().c_str()));
  // FromFile can return an object even when loading failed, so the status is checked as well as
  // the pointer. GDI+ must already be started by the caller.
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return {};
  *width = static_cast<int>(picture->GetWidth());
  *height = static_cast<int>(picture->GetHeight());
  return BitmapPixels(*picture);
}

std::vector<uint32_t> QuarterColours(const RgbPicture& picture) {
  return QuarterColours(PixelsOf(picture), picture.width, picture.height);
}

std::string ColourText(const std::vector<uint32_t>& colours) {
  std::string text;
  for (uint32_t colour : colours) {
    char item[16];
    std::snprintf(item, sizeof item, "%06X ", colour);
    text += item;
  }
  return text;
}

std::vector<uint32_t> QuarterSquares() {
  return QuarterSquares({kQuarterRed, kQuarterGreen, kQuarterBlue, kQuarterWhite});
}

// Spreads four quarter colours over a 4 x 4 grid, row by row, each filling a 2 x 2 block. Square 5
// (row 1, column 1) takes quarter 0 and square 10 (row 2, column 2) takes quarter 3. Missing
// quarters become black.
std::vector<uint32_t> QuarterSquares(const std::vector<uint32_t>& quarters) {
  std::vector<uint32_t> squares;
  for (int i = 0; i < 16; ++i) {
    const size_t quarter = static_cast<size_t>((i / 8) * 2 + (i % 4) / 2);
    squares.push_back(quarter < quarters.size() ? quarters[quarter] : 0);
  }
  return squares;
}

bool ColoursNear(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& expected, int slack) {
  if (seen.size() != expected.size()) return false;
  for (size_t i = 0; i < seen.size(); ++i)
    if (ColourDistance(seen[i], expected[i]) > slack) return false;
  return true;
}

// Records a time only where the level rises above 128, so a flash lasting several frames counts
// once. Levels 10, 200, 210, 50, 180 give the times of the second and fifth frames. A bright first
// frame counts as a flash.
std::vector<double> FlashTimes(const std::vector<FrameLevel>& frames) {
  std::vector<double> times;
  bool bright = false;
  for (const FrameLevel& f : frames) {
    if (f.level > 128 && !bright) times.push_back(f.time);
    bright = f.level > 128;
  }
  return times;
}

void ExpectFlashesWithTheirTones(const std::string& file, const std::vector<double>& at) {
  const std::vector<double> flashes = FlashTimes(ReadFrameLevels(file));
  const PcmSound sound = ReadSound(file);
  ASSERT_GT(sound.sampleRate, 0) << "the file has no sound";
  // The loop below indexes flashes by k, so the counts must match first. A failed ASSERT leaves
  // only this function; the caller carries on.
  ASSERT_EQ(flashes.size(), at.size()) << ::testing::PrintToString(flashes);
  for (size_t k = 0; k < at.size(); ++k) {
    SCOPED_TRACE("flash " + std::to_string(k));
    // The search starts half a second before the expected time, so an early tone is still found
    // while earlier ones are passed over.
    const double tone = sound.FirstLoud(0.3f, at[k] - 0.5 - sound.startSeconds);
    ASSERT_GT(tone, 0) << "no tone near " << at[k] << " s";
    EXPECT_NEAR(flashes[k], at[k], kFrame + 0.01) << "the flash is not where the project has it";
    EXPECT_NEAR(tone, at[k], kFrame + 0.01) << "the tone is not where the project has it";
    // Flash and tone could each be within 0.05 s of the target yet on opposite sides of it, so
    // their distance from each other is held to about one frame.
    EXPECT_LE(std::fabs(flashes[k] - tone), kFrame + 0.001) << "flash " << flashes[k] << " s, tone " << tone << " s";
  }
}

// Measures how strong one frequency is around centre by correlating the channel average with a
// cosine and a sine under a Hann window. Taking the length of both parts makes the result
// independent of phase, and a steady sine of amplitude A gives about A. Channels in opposite phase
// cancel out.
double ToneAmplitude(const PcmSound& s, double hz, double centre, double span) {
  if (s.channels <= 0 || s.sampleRate <= 0) return 0;
  const int64_t frames = static_cast<int64_t>(s.samples.size()) / s.channels;
  const int64_t n = static_cast<int64_t>(span * s.sampleRate);
  const int64_t first = static_cast<int64_t>(std::llround(centre * s.sampleRate)) - n / 2;
  double re = 0, im = 0, weights = 0;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t i = first + k;
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (k + 0.5) / n);
    // The weight is added before the range check, so frames outside the sound count as silence and
    // lower the result.
    weights += w;
    if (i < 0 || i >= frames) continue;
    double x = 0;
    for (int c = 0; c < s.channels; ++c) x += s.samples[static_cast<size_t>(i * s.channels + c)];
    x /= s.channels;
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / s.sampleRate;
    re += w * x * std::cos(phase);
    im -= w * x * std::sin(phase);
  }
  return weights > 0 ? 2 * std::hypot(re, im) / weights : 0;
}

// Slides a 5 ms window in 1 ms steps, so a short dropout or burst shows up even if it falls across
// a window border. A range shorter than one window leaves quietest and loudest at their initial
// values, while peak is still measured.
SoundWindows LookAtSoundWindows(const PcmSound& s, double from, double to) {
  constexpr double kWindow = 0.005, kLookStep = 0.001;
  SoundWindows w;
  // The 1e-9 keeps the last window from being lost to rounding as t adds up.
  for (double t = from; t + kWindow <= to + 1e-9; t += kLookStep) {
    w.quietest = std::min(w.quietest, s.Rms(t, t + kWindow));
    w.loudest = std::max(w.loudest, s.Rms(t, t + kWindow));
  }
  w.peak = s.Peak(from, to);
  return w;
}

}  // namespace e2e
