// Effects that change the pixels of the area through the bitmap-handle image kit: tint and
// brighten, grey noise, equalisation, colourise and the edge sketch. Pixels outside the area are
// never touched.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/RandRun.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kTintParams[] = {
    {"Level", 0, ParamType::Int8, 100}, {"Red", 1, ParamType::Int8, 100},       {"Green", 2, ParamType::Int8, 90},
    {"Blue", 3, ParamType::Int8, 85},   {"Brightness", 4, ParamType::Int8, 80}, {"Reserved", 5, ParamType::UInt8, 255},
};
const EffectParam kColorizeParams[] = {{"Hue", 0, ParamType::Int32, 100}};

const EffectDesc kDescs[] = {
    {0, "EffectTintAndBrighten", DrawnOnWords<EffectTintAndBrighten>, 24, kTintParams},
    {1, "EffectGreyNoise", EffectGreyNoise, 0, {}},
    {45, "EffectEqualize", EffectEqualize, 0, {}},
    {46, "EffectColorize", EffectColorize, 4, kColorizeParams},
    {49, "EffectEdgeSketch", EffectEdgeSketch, 0, {}},
};

// The bitmap-handle pass over the area, drawn back at the area.
void AreaPass(Bitmap** frame, RECT* area, const std::function<void(CxImage&)>& operation) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  HandlePass(f, r, r, [&](CxImageManager& m) {
    if (m.m_image) operation(*m.m_image);
  });
}

// A percentage of `scale`, truncated and taken to 8 bits.
BYTE PercentOf(int percent, double scale) {
  return static_cast<BYTE>(static_cast<int>(std::trunc(percent / 100.0 * scale)) & 0xFF);
}

}  // namespace

std::span<const EffectDesc> ImageKitEffectDescs() { return kDescs; }

void EffectTintAndBrighten(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  if (r.Width <= 0 || r.Height <= 0) return;
  {
    Graphics g(f);
    SolidBrush tint(
        Color(PercentOf(ParamSByte(params, kTintParams[0]), 128), PercentOf(ParamSByte(params, kTintParams[1]), 255),
              PercentOf(ParamSByte(params, kTintParams[2]), 255), PercentOf(ParamSByte(params, kTintParams[3]), 255)));
    g.FillRectangle(&tint, r);
  }
  const int brightness = ParamSByte(params, kTintParams[4]);
  const std::unique_ptr<PixelLock> lock = LockForFastPass(f, r);
  if (!lock) {
    AreaPass(frame, area, [brightness](CxImage& image) { image.Light(brightness, 0); });
    return;
  }
  MapLight(*lock, brightness, 0);
}

// The kit's noise at level 80 and its grey, straight on the frame's pixels. The kit walks its
// rows from the bottom, left to right, drawing red, green and blue for each pixel: each range of
// rows reads its own stretch of one run of draws.
void EffectGreyNoise(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  const std::unique_ptr<PixelLock> lock = LockForFastPass(f, r);
  if (!lock) {
    AreaPass(frame, area, [](CxImage& image) {
      image.Noise(80);
      image.GrayScale();
    });
    return;
  }
  static const std::array<int8_t, 32768> kOffset = [] {
    std::array<int8_t, 32768> t{};
    for (int d = 0; d < 32768; ++d) t[size_t(d)] = int8_t(std::trunc((d / 32767.0 - 0.5) * 80.0));
    return t;
  }();
  const int w = r.Width, h = r.Height;
  const imaging::Rand15Run draws(int64_t(w) * h * 3);
  imaging::ParallelRows(h, [&](int begin, int end) {
    imaging::Rand15Run::Reader next = draws.From(int64_t(h - end) * w * 3);
    for (int y = end - 1; y >= begin; --y) {
      uint32_t* row = lock->Row(y);
      for (int x = 0; x < w; ++x) {
        const uint32_t c = OverWhite(row[x]);
        const int red = int((c >> 16) & 0xFF) + kOffset[size_t(next.Next())];
        const int green = int((c >> 8) & 0xFF) + kOffset[size_t(next.Next())];
        const int blue = int(c & 0xFF) + kOffset[size_t(next.Next())];
        const uint32_t grey = imaging::Grey(imaging::Clamp8(red), imaging::Clamp8(green), imaging::Clamp8(blue));
        row[x] = MakeArgb(255, grey, grey, grey);
      }
    }
  });
}

// The kit's equalisation: the grey levels' histogram spread over 0..255, applied to the Y of each
// pixel in YUV. The histogram is counted in parts over the cores and summed.
void EffectEqualize(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const std::unique_ptr<PixelLock> lock = LockForFastPass(f, ClipArea(area, WidthOf(f), HeightOf(f)));
  if (!lock) {
    AreaPass(frame, area, [](CxImage& image) { image.HistogramEqualize(); });
    return;
  }
  std::vector<std::array<int64_t, 256>> parts(size_t(imaging::ParallelWorkers()));
  for (auto& part : parts) part.fill(0);
  imaging::ParallelRanges(lock->height(), [&](int range, int begin, int end) {
    std::array<int64_t, 256>& count = parts[size_t(range)];
    for (int y = begin; y < end; ++y) {
      const uint32_t* row = lock->Row(y);
      for (int x = 0; x < lock->width(); ++x) {
        const uint32_t c = OverWhite(row[x]);
        ++count[imaging::Grey(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))];
      }
    }
  });
  int64_t grey[256];
  for (int i = 0; i < 256; ++i) {
    grey[i] = 0;
    for (const auto& part : parts) grey[i] += part[size_t(i)];
  }
  std::array<uint8_t, 256> spread{};
  if (!imaging::EqualizeTable(grey, spread.data())) {  // nothing to spread: the pixels as the kit loaded them
    MapAreaPixels(*lock, [](uint32_t c) { return c; });
    return;
  }
  MapAreaPixels(*lock, [&spread](uint32_t c) {
    imaging::Yuv yuv = imaging::RgbToYuv(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
    yuv.y = spread[size_t(yuv.y)];
    int r, g, b;
    imaging::YuvToRgb(yuv, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  });
}

// The kit's colourise: hue and saturation set in HSL, blended half and half with the pixel.
void EffectColorize(CDC*, RECT* area, Bitmap** frame, void* params) {
  const BYTE hue = static_cast<BYTE>(ParamInt(params, kColorizeParams[0]) & 0xFF);
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const std::unique_ptr<PixelLock> lock = LockForFastPass(f, ClipArea(area, WidthOf(f), HeightOf(f)));
  if (!lock) {
    AreaPass(frame, area, [hue](CxImage& image) { image.Colorize(hue, 12, 0.5f); });
    return;
  }
  // The kit keeps only the lightness of each pixel's HSL, (max + min) / 2 rounded, and sets the hue
  // and saturation: the colour it gives depends on max + min alone. Blending half and half,
  // trunc(x * 0.5 + v * 0.5 + 0.5), is (x + v + 1) / 2 in whole numbers.
  std::array<uint32_t, 511> tinted{};
  for (int sum = 0; sum <= 510; ++sum) {
    int r, g, b;
    imaging::HslToRgb(imaging::Hsl{hue, 12, int(std::lround(sum / 2.0))}, &r, &g, &b);
    tinted[size_t(sum)] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  }
  MapAreaPixels(*lock, [&tinted](uint32_t c) {
    const uint32_t red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
    const uint32_t t = tinted[std::max({red, green, blue}) + std::min({red, green, blue})];
    return (((t >> 16) + red + 1) / 2) << 16 | ((((t >> 8) & 0xFF) + green + 1) / 2) << 8 | ((t & 0xFF) + blue + 1) / 2;
  });
}

void EffectEdgeSketch(CDC*, RECT* area, Bitmap** frame, void*) {
  static const long kKernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  if (DirectFilterPass(frame, area, kKernel, -1, 255)) return;
  AreaPass(frame, area, [](CxImage& image) { image.Filter(kKernel, 3, -1, 255); });
}

void EffectEdgeSketchOnClone(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const std::unique_ptr<Bitmap> clone = CopyRect(f, ClipArea(area, WidthOf(f), HeightOf(f)));
  EffectEdgeSketch(dc, area, frame, params);
}
