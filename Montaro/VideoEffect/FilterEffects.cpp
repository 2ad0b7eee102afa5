// Effects that run one filter of the filter kit over the whole frame: the checkerboard, pencil
// sketch, soft glow, row jitter, texture relief, Gaussian blur and the colour balances. None of
// them honours the area.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kCheckerParams[] = {
    {"Color 1", 0, ParamType::Int32, 0x7C8976},
    {"Color 2", 4, ParamType::Int32, 0xFFFFFF},
    {"Size", 8, ParamType::Int32, 16},
    {"Opacity", 12, ParamType::UInt8, 40},
};
// Blur radii set the work per pixel: held to the page's ranges.
// The range goes through the brightness/contrast change, which holds it to -100..100 anyway.
const EffectParam kPencilParams[] = {{"Pen Size", 0, ParamType::Int32, 3, 1, 200},
                                     {"Range", 4, ParamType::Int32, 3, -100, 100}};
const EffectParam kGlowParams[] = {
    {"Soft", 0, ParamType::Int32, 40, 1, 200},
    {"Brightness", 4, ParamType::Int32, 50},
    {"Contrast", 8, ParamType::Int32, 50},
};
const EffectParam kGlowLightParams[] = {
    {"Soft", 0, ParamType::Int32, 40, 1, 200},
    {"Brightness", 4, ParamType::Int32, 20},
    {"Contrast", 8, ParamType::Int32, 10},
};
const EffectParam kJitterParams[] = {{"Level", 0, ParamType::Int32, 10}};
const EffectParam kTextureParams[] = {{"partImages", 0, ParamType::PartImagesRef}};
const EffectParam kBlurParams[] = {{"Size", 0, ParamType::Int32, 32, 1, 32}};
// The balance takes -100..100; held there before it is negated.
const EffectParam kBalanceParams[] = {{"Level", 0, ParamType::Int32, 60, -100, 100}};

const EffectDesc kDescs[] = {
    {3, "EffectCheckerOverlay", EffectCheckerOverlay, 16, kCheckerParams},
    {8, "EffectPencilSketch", EffectPencilSketch, 8, kPencilParams},
    {9, "EffectSoftGlow", EffectSoftGlow, 12, kGlowParams},
    {10, "EffectSoftGlow", EffectSoftGlow, 12, kGlowLightParams},
    {11, "EffectRowJitter", EffectRowJitter, 4, kJitterParams},
    {18, "EffectTextureRelief", EffectTextureRelief, 20, kTextureParams},
    {51, "EffectGaussianBlur", EffectGaussianBlur, 4, kBlurParams},
    {55, "EffectHighlightsToCyan", EffectHighlightsToCyan, 4, kBalanceParams},
    {56, "EffectHighlightsToRed", EffectHighlightsToRed, 4, kBalanceParams},
    {57, "EffectHighlightsFullRed", EffectHighlightsFullRed, 0, {}},
    {58, "EffectMidtonesWarm", EffectMidtonesWarm, 0, {}},
    {59, "EffectHighlightsToMagenta", EffectHighlightsToMagenta, 0, {}},
};

RGBQUAD KitColour(uint32_t colorRef) {
  RGBQUAD c{};
  c.rgbRed = static_cast<BYTE>(colorRef);
  c.rgbGreen = static_cast<BYTE>(colorRef >> 8);
  c.rgbBlue = static_cast<BYTE>(colorRef >> 16);
  return c;
}

// The kit's colour balance with the lightness kept, as a map of each opaque pixel: the tone
// range's weight is looked up by the pixel's lightness, and pixels whose weight is nought (most
// of the frame for the highlights) are left as they are without any colour-space round trip.
class BalanceMap {
 public:
  BalanceMap(int range, int cyanRed, int magentaGreen, int yellowBlue)
      : amount_{std::clamp(cyanRed, -100, 100) / 100.0, std::clamp(magentaGreen, -100, 100) / 100.0,
                std::clamp(yellowBlue, -100, 100) / 100.0} {
    range = std::clamp(range, 0, 2);
    constexpr double a = 0.25, b = 0.333, scale = 0.7;
    for (int l = 0; l < 256; ++l) {
      const double lightness = l / 255.0;
      double weight;
      if (range == FCEffectColorBalance::TONE_SHADOWS) {
        weight = std::clamp((lightness - b) / -a + 0.5, 0.0, 1.0);
      } else if (range == FCEffectColorBalance::TONE_MIDTONES) {
        weight = std::clamp((lightness - b) / a + 0.5, 0.0, 1.0) * std::clamp((lightness + b - 1) / -a + 0.5, 0.0, 1.0);
      } else {
        weight = std::clamp((lightness + b - 1) / a + 0.5, 0.0, 1.0);
      }
      weight_[l] = weight * scale;
      level_[l] = l / 255.0;
    }
  }

  // 0x00RRGGBB in and out.
  uint32_t operator()(uint32_t p) const {
    const int in[3] = {int(Red(p)), int(Green(p)), int(Blue(p))};
    const int mx = std::max({in[0], in[1], in[2]}), mn = std::min({in[0], in[1], in[2]});
    const int original = (mx + mn + 1) / 2;  // the lightness, halves rounded up
    const double weight = weight_[original];
    if (weight == 0) return p;
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = imaging::RoundHalfAway(std::clamp(level_[in[c]] + amount_[c] * weight, 0.0, 1.0) * 255);
    }
    if (rgb[0] == in[0] && rgb[1] == in[1] && rgb[2] == in[2]) return p;
    imaging::Hsl hsl = imaging::RgbToHsl(rgb[0], rgb[1], rgb[2]);
    hsl.l = original;
    imaging::HslToRgb(hsl, &rgb[0], &rgb[1], &rgb[2]);
    return MakeArgb(0, uint32_t(rgb[0]), uint32_t(rgb[1]), uint32_t(rgb[2]));
  }

 private:
  double amount_[3];
  double weight_[256];
  double level_[256];
};

// Maps each pixel of `height` rows (`row(y)` the first of `width` ARGB words) through the balance,
// alpha kept, rows on the cores. Frames repeat colours: each band keeps the last colours it
// mapped, by a hash of the colour (no colour is 0xFFFFFFFF, the mark of an empty place).
template <class Rows>
void MapBalance(const BalanceMap& map, int width, int height, const Rows& row) {
  imaging::ParallelRows(height, [&](int begin, int end) {
    constexpr int kBits = 12;
    std::vector<uint32_t> from(size_t(1) << kBits, 0xFFFFFFFFu), to(size_t(1) << kBits);
    for (int y = begin; y < end; ++y) {
      uint32_t* pixels = row(y);
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixels[x] & 0x00FFFFFFu;
        const uint32_t slot = (p * 2654435761u) >> (32 - kBits);
        if (from[slot] != p) {
          from[slot] = p;
          to[slot] = map(p);
        }
        pixels[x] = (pixels[x] & 0xFF000000u) | to[slot];
      }
    }
  });
}

// The balance over the whole frame. An opaque 32-bit ARGB frame or a 24-bit frame is changed in
// place on the cores (the kit's result drawn over an opaque frame replaces it). A 32-bit ARGB frame
// with see-through pixels has the kit's image of it mapped on the cores and drawn over it as the
// filter pass draws it (mixing see-through pixels with the frame beneath). Any other frame takes
// the filter pass.
void Balance(Bitmap** frame, int range, int cyanRed, int magentaGreen, int yellowBlue) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const PixelFormat format = f->GetPixelFormat();
  if (format == PixelFormat32bppARGB || format == PixelFormat24bppRGB) {
    const BalanceMap map(range, cyanRed, magentaGreen, yellowBlue);
    {
      PixelLock lock(f, Rect(0, 0, WidthOf(f), HeightOf(f)), true);
      if (lock.ok() && AllOpaque(lock)) {
        MapBalance(map, lock.width(), lock.height(), [&lock](int y) { return lock.Row(y); });
        return;
      }
    }
    FCObjImage image;
    if (ToKitImage(f, &image)) {
      MapBalance(map, image.Width(), image.Height(),
                 [&image](int y) { return reinterpret_cast<uint32_t*>(image.GetBits(y)); });
      DrawKitImage(f, image, false);
      return;
    }
  }
  RunFilter<FCEffectColorBalance>(frame, true, range, cyanRed, magentaGreen, yellowBlue);
}

// Runs a filter whose `Render` works rows of 4- or 3-byte pixels in place straight on a 24-bit
// frame's own pixels or on an opaque 32-bit ARGB frame; false for any other frame (see-through
// pixels, other formats), which takes the filter pass.
template <class Filter>
bool RenderInPlace(Bitmap* f, const Filter& filter) {
  const int w = WidthOf(f), h = HeightOf(f);
  const PixelFormat format = f->GetPixelFormat();
  if (format == PixelFormat24bppRGB) {
    Rect all(0, 0, w, h);
    BitmapData data{};
    if (f->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data) != Ok) return false;
    filter.Render(static_cast<BYTE*>(data.Scan0), w, h, data.Stride, 3);
    f->UnlockBits(&data);
    return true;
  }
  if (format != PixelFormat32bppARGB) return false;
  PixelLock lock(f, Rect(0, 0, w, h), true);
  if (!lock.ok() || !AllOpaque(lock)) return false;
  filter.Render(reinterpret_cast<BYTE*>(lock.Row(0)), w, h, lock.stride(), 4);
  return true;
}

}  // namespace

std::span<const EffectDesc> FilterEffectDescs() { return kDescs; }

void EffectCheckerOverlay(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int opacity = ParamUByte(params, kCheckerParams[3]) * 255 / 100;
  FCEffectFillGrid filter(KitColour(static_cast<uint32_t>(ParamInt(params, kCheckerParams[0]))),
                          KitColour(static_cast<uint32_t>(ParamInt(params, kCheckerParams[1]))),
                          ParamInt(params, kCheckerParams[2]), opacity);
  FilterPass(f, filter);
}

void EffectPencilSketch(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectPencilSketch>(frame, ParamInt(params, kPencilParams[0]), ParamInt(params, kPencilParams[1]));
}

// An opaque 32-bit ARGB frame glows in place, a 24-bit frame in its own pixels (the kit's result of
// either is opaque and its drawing replaces the frame); one with see-through pixels takes the
// filter pass.
void EffectSoftGlow(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  FCEffectSoftGlow filter(ParamInt(params, kGlowParams[0]), ParamInt(params, kGlowParams[1]),
                          ParamInt(params, kGlowParams[2]));
  if (!RenderInPlace(f, filter)) FilterPass(f, filter);
}

void EffectRowJitter(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectRowJitter>(frame, ParamInt(params, kJitterParams[0]));
}

// A 24-bit frame is blurred in its own pixels, three channels; an opaque 32-bit ARGB frame in place
// (an opaque picture's alpha blurs to opaque: the weights add up to exactly one). The kit's result
// of either is opaque and its drawing replaces the frame. A frame with see-through pixels takes the
// filter pass.
void EffectGaussianBlur(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const FCEffectGaussianBlur filter(ParamInt(params, kBlurParams[0]), true, true);
  if (RenderInPlace(f, filter)) return;
  FCEffectGaussianBlur pass = filter;
  FilterPass(f, pass);
}

void EffectHighlightsToCyan(CDC*, RECT*, Bitmap** frame, void* params) {
  Balance(frame, FCEffectColorBalance::TONE_HIGHLIGHTS, -ParamInt(params, kBalanceParams[0]), 0, 0);
}

void EffectHighlightsToRed(CDC*, RECT*, Bitmap** frame, void* params) {
  Balance(frame, FCEffectColorBalance::TONE_HIGHLIGHTS, ParamInt(params, kBalanceParams[0]), 0, 0);
}

void EffectHighlightsFullRed(CDC*, RECT*, Bitmap** frame, void*) {
  Balance(frame, FCEffectColorBalance::TONE_HIGHLIGHTS, 100, 0, 0);
}

void EffectMidtonesWarm(CDC*, RECT*, Bitmap** frame, void*) {
  Balance(frame, FCEffectColorBalance::TONE_MIDTONES, 50, 50, 80);
}

void EffectHighlightsToMagenta(CDC*, RECT*, Bitmap** frame, void*) {
  Balance(frame, FCEffectColorBalance::TONE_HIGHLIGHTS, 0, -80, 0);
}

namespace {

// The texture's relief as the kit's texture filter takes it from the texture stretched to the
// frame's size (nearest pixel, as the kit stretches): e(x, y) = (t.r + t.g + t.b - 384) * 100 / 765
// of the texture pixel that lands on (x, y), subtracted from blue, green and red. The relief of
// each texture pixel is worked out once and each frame column knows its texture column, so a frame
// row costs one look-up per pixel.
class Relief {
 public:
  Relief(const FCObjImage& texture, int w, int h) : tw_(texture.Width()), th_(texture.Height()), w_(w), h_(h) {
    relief_.resize(size_t(tw_) * size_t(th_));
    for (int y = 0; y < th_; ++y) {
      const BYTE* t = texture.GetBits(y);
      for (int x = 0; x < tw_; ++x, t += 3) relief_[size_t(y) * size_t(tw_) + size_t(x)] = int8_t(Of(t));
    }
    column_.resize(size_t(w));
    for (int x = 0; x < w; ++x) column_[size_t(x)] = std::min(int((int64_t(x) * tw_) / w), tw_ - 1);
  }

  // The relief of row y, one value per column.
  void Row(int y, int8_t* out) const {
    const int ty = std::min(int((int64_t(y) * th_) / h_), th_ - 1);
    const int8_t* from = &relief_[size_t(ty) * size_t(tw_)];
    for (int x = 0; x < w_; ++x) out[x] = from[column_[size_t(x)]];
  }

  // The kit's change of one 0x..RRGGBB word by the relief e (the top byte kept).
  static uint32_t Apply(uint32_t p, int e) {
    return (p & 0xFF000000u) | uint32_t(imaging::Clamp8(int((p >> 16) & 0xFF) - e)) << 16 |
           uint32_t(imaging::Clamp8(int((p >> 8) & 0xFF) - e)) << 8 | uint32_t(imaging::Clamp8(int(p & 0xFF) - e));
  }

 private:
  static int Of(const BYTE* t) { return (t[0] + t[1] + t[2] - 384) * 100 / 765; }

  int tw_, th_, w_, h_;
  std::vector<int8_t> relief_;
  std::vector<int> column_;
};

// Changes `height` rows of `width` ARGB words (`row(y)` the first of row y) by the relief, rows on
// the cores.
template <class Rows>
void ApplyRelief(const Relief& relief, int width, int height, const Rows& row) {
  imaging::ParallelRows(height, [&](int begin, int end) {
    std::vector<int8_t> e(static_cast<size_t>(width));
    for (int y = begin; y < end; ++y) {
      relief.Row(y, e.data());
      uint32_t* pixels = row(y);
      for (int x = 0; x < width; ++x) pixels[x] = Relief::Apply(pixels[x], e[size_t(x)]);
    }
  });
}

}  // namespace

// The kit's texture filter (depth 100, tiled) over the frame, drawn over black. An opaque 32-bit
// ARGB frame or a 24-bit frame is changed in place (the kit's result is opaque and its drawing
// replaces the frame); with see-through pixels the kit's image of the frame is changed and drawn
// as the filter pass draws it.
void EffectTextureRelief(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  // The texture is the first part picture; without it nothing changes.
  auto* picture = dynamic_cast<Bitmap*>(PartPicture(params, 0));
  FCObjImage texture;
  if (!picture || !texture.FromBitmap(picture) || !texture.ConvertTo24Bit()) return;
  const int w = WidthOf(f), h = HeightOf(f);
  if (texture.Width() <= 0 || texture.Height() <= 0 || w <= 0 || h <= 0) return;
  const PixelFormat format = f->GetPixelFormat();
  if (format == PixelFormat32bppARGB || format == PixelFormat24bppRGB) {
    const Relief relief(texture, w, h);
    {
      PixelLock lock(f, Rect(0, 0, w, h), true);
      if (lock.ok() && AllOpaque(lock)) {
        ApplyRelief(relief, w, h, [&lock](int y) { return lock.Row(y); });
        return;
      }
    }
    FCObjImage image;
    if (!ToKitImage(f, &image)) return;
    ApplyRelief(relief, w, h, [&image](int y) { return reinterpret_cast<uint32_t*>(image.GetBits(y)); });
    DrawKitImage(f, image, true);
    return;
  }
  FCObjImage image;  // a copy of the frame's pixels
  if (!ToKitImage(f, &image)) return;
  texture.Stretch(w, h);
  FCEffectTexture filter(texture, 100, true, false);
  image.ApplyEffect(filter);
  DrawKitImage(f, image, true);
}
