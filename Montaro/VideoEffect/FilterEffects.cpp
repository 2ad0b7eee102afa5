// Effects that run one filter of the filter kit over the whole frame: the checkerboard, pencil
// sketch, soft glow, row jitter, texture relief, Gaussian blur and the colour balances. None of
// them honours the area.
#include <memory>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"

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

void Balance(Bitmap** frame, int range, int cyanRed, int magentaGreen, int yellowBlue) {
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
