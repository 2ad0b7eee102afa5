// Effects that run one filter of the filter kit over the whole frame: the checkerboard, pencil
// sketch, soft glow, row jitter, texture relief, Gaussian blur and the colour balances. None of
// them honours the area.
#include <algorithm>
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

void EffectSoftGlow(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectSoftGlow>(frame, ParamInt(params, kGlowParams[0]), ParamInt(params, kGlowParams[1]),
                              ParamInt(params, kGlowParams[2]));
}

void EffectRowJitter(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectRowJitter>(frame, ParamInt(params, kJitterParams[0]));
}

void EffectGaussianBlur(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectGaussianBlur>(frame, ParamInt(params, kBlurParams[0]), true, true);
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

void EffectTextureRelief(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  // The texture is the first part picture; without it nothing changes.
  auto* picture = dynamic_cast<Bitmap*>(PartPicture(params, 0));
  FCObjImage texture;
  if (!picture || !texture.FromBitmap(picture) || !texture.ConvertTo24Bit()) return;
  FCObjImage image;  // a copy of the frame's pixels
  if (!ToKitImage(f, &image)) return;
  texture.Stretch(WidthOf(f), HeightOf(f));
  FCEffectTexture filter(texture, 100, true, false);
  image.ApplyEffect(filter);
  DrawKitImage(f, image, true);
}
