// Effects that change the pixels of the area through the bitmap-handle image kit: tint and
// brighten, grey noise, equalisation, colourise and the edge sketch. Pixels outside the area are
// never touched.
#include <cmath>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kTintParams[] = {
    {"Level", 0, ParamType::Int8, 100}, {"Red", 1, ParamType::Int8, 100},       {"Green", 2, ParamType::Int8, 90},
    {"Blue", 3, ParamType::Int8, 85},   {"Brightness", 4, ParamType::Int8, 80}, {"Reserved", 5, ParamType::UInt8, 255},
};
const EffectParam kColorizeParams[] = {{"Hue", 0, ParamType::Int32, 100}};

const EffectDesc kDescs[] = {
    {0, "EffectTintAndBrighten", EffectTintAndBrighten, 24, kTintParams},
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
  AreaPass(frame, area, [brightness](CxImage& image) { image.Light(brightness, 0); });
}

void EffectGreyNoise(CDC*, RECT* area, Bitmap** frame, void*) {
  AreaPass(frame, area, [](CxImage& image) {
    image.Noise(80);
    image.GrayScale();
  });
}

void EffectEqualize(CDC*, RECT* area, Bitmap** frame, void*) {
  AreaPass(frame, area, [](CxImage& image) { image.HistogramEqualize(); });
}

void EffectColorize(CDC*, RECT* area, Bitmap** frame, void* params) {
  const BYTE hue = static_cast<BYTE>(ParamInt(params, kColorizeParams[0]) & 0xFF);
  AreaPass(frame, area, [hue](CxImage& image) { image.Colorize(hue, 12, 0.5f); });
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
