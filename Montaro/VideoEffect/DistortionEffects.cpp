// Effects that run a circle transform, the skew or the light change of the bitmap-handle image
// kit on the frame or on the area: cylinder mirrors, fish eyes, swirls, darken, white-out and the
// skew, and the twin of the edge sketch. The circle transforms and the skew work straight on the
// frame's pixels over the cores (GeometryRemap), giving the pixels of the kit's pass.
#include <cmath>
#include <memory>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/GeometryRemap.h"
#include "Montaro/VideoEffect/ImageKitPass.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kFishEyeParams[] = {{"Reserved", 0, ParamType::Int32, 0}, {"Level", 4, ParamType::Int32, 200}};
const EffectParam kDarkenParams[] = {{"Level", 0, ParamType::Int32, -50}, {"Contrast", 4, ParamType::Int32, 0}};
const EffectParam kWhiteOutParams[] = {{"Brightness", 0, ParamType::Int32, 200}, {"Contrast", 4, ParamType::Int32, 0}};
const EffectParam kSkewParams[] = {
    {"Slope X", 0, ParamType::Int32, 10},       {"Slope Y", 4, ParamType::Int32, -10},
    {"Pivot X", 8, ParamType::Int32, 0},        {"Pivot Y", 12, ParamType::Int32, 0},
    {"Interpolation", 16, ParamType::Int32, 1},
};
const EffectParam kSwirlParams[] = {{"Max Radius", 0, ParamType::Int32, 0}, {"Koeff", 4, ParamType::Int32, 200}};
const EffectParam kCylinderParams[] = {{"Max Radius", 0, ParamType::Int32, 0}, {"Koeff", 4, ParamType::Int32, 100}};

const EffectDesc kDescs[] = {
    {65, "EffectCylinderMirror", EffectCylinderMirror, 0, {}},
    {66, "EffectFishEye", EffectFishEye, 8, kFishEyeParams},
    {67, "EffectFishEyeTwin", EffectFishEyeTwin, 8, kFishEyeParams},
    {68, "EffectSwirlFrame", EffectSwirlFrame, 0, {}},
    {71, "EffectDarken", EffectDarken, 8, kDarkenParams},
    {81, "EffectWhiteOut", EffectWhiteOut, 8, kWhiteOutParams},
    {91, "EffectEdgeSketchTwin", EffectEdgeSketchTwin, 0, {}},
    {95, "EffectSkew", EffectSkew, 20, kSkewParams},
    {101, "EffectSwirl", EffectSwirl, 8, kSwirlParams},
    {104, "EffectCylinderMirrorRadius", EffectCylinderMirrorRadius, 8, kCylinderParams},
};

void Run(CxImageManager& m, const std::function<void(CxImage&)>& operation) {
  if (m.m_image) operation(*m.m_image);
}

// The pass over the area, drawn back at the area.
void AreaPass(Bitmap* f, RECT* area, const std::function<void(CxImage&)>& operation) {
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  HandlePass(f, r, r, [&](CxImageManager& m) { Run(m, operation); });
}

// The whole frame, which the area becomes when asked.
Rect WholeFrame(Bitmap* f, RECT* area, bool overwriteArea) {
  if (overwriteArea) SetWholeFrame(area, WidthOf(f), HeightOf(f));
  return Rect(0, 0, WidthOf(f), HeightOf(f));
}

// The pass over the whole frame, drawn back over it; the area becomes the whole frame when asked.
void FramePass(Bitmap* f, RECT* area, bool overwriteArea, const std::function<void(CxImage&)>& operation) {
  const Rect whole = WholeFrame(f, area, overwriteArea);
  HandlePass(f, whole, whole, [&](CxImageManager& m) { Run(m, operation); });
}

}  // namespace

std::span<const EffectDesc> DistortionEffectDescs() { return kDescs; }

void EffectCylinderMirror(CDC*, RECT* area, Bitmap** frame, void*) {
  if (Bitmap* f = FrameOf(frame)) CircleTransformRect(f, WholeFrame(f, area, true), 3, 0, 100.0f);
}

void EffectFishEye(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const float level = static_cast<float>(ParamInt(params, kFishEyeParams[1]));
  CircleTransformRect(f, ClipArea(area, WidthOf(f), HeightOf(f)), 0, 0, level);
}

void EffectFishEyeTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) { EffectFishEye(dc, area, frame, params); }

void EffectSwirlFrame(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  // The whole frame swirled as the kit's twist command swirls it, drawn shrunk into the area.
  CircleTransformInto(f, AreaRect(area), 2, 0, 100.0f);
}

void EffectDarken(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int brightness = ParamInt(params, kDarkenParams[0]), contrast = ParamInt(params, kDarkenParams[1]);
  if (const std::unique_ptr<PixelLock> lock = LockForFastPass(f, ClipArea(area, WidthOf(f), HeightOf(f)))) {
    MapLight(*lock, brightness, contrast);
    return;
  }
  AreaPass(f, area, [=](CxImage& image) { image.Light(brightness, contrast); });
}

void EffectWhiteOut(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int brightness = ParamInt(params, kWhiteOutParams[0]), contrast = ParamInt(params, kWhiteOutParams[1]);
  if (const std::unique_ptr<PixelLock> lock = LockForFastPass(f, WholeFrame(f, area, true))) {
    MapLight(*lock, brightness, contrast);
    return;
  }
  FramePass(f, area, true, [=](CxImage& image) { image.Light(brightness, contrast); });
}

void EffectEdgeSketchTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  EffectEdgeSketch(dc, area, frame, params);
}

void EffectSkew(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  if (r.Width <= 0 || r.Height <= 0) return;
  const float gx = ParamInt(params, kSkewParams[0]) / 100.0f, gy = ParamInt(params, kSkewParams[1]) / 100.0f;
  const long px = ParamInt(params, kSkewParams[2]), py = ParamInt(params, kSkewParams[3]);
  const bool interpolate = ParamInt(params, kSkewParams[4]) != 0;
  // The area skewed as the kit skews a copy of it, drawn over the area filled with black.
  SkewRect(f, r, gx, gy, px, py, interpolate);
}

void EffectSwirl(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const long radius = ParamInt(params, kSwirlParams[0]);
  const float koeff = static_cast<float>(ParamInt(params, kSwirlParams[1]));
  CircleTransformRect(f, WholeFrame(f, area, true), 2, radius, koeff);
}

void EffectCylinderMirrorRadius(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const long radius = ParamInt(params, kCylinderParams[0]);
  const float koeff = static_cast<float>(ParamInt(params, kCylinderParams[1]));
  CircleTransformRect(f, WholeFrame(f, area, false), 3, radius, koeff);
}
