// Effects that run a displacing or sketching filter of the filter kit over the whole frame: zoom
// blur, column wave, scatter, row waves, ripples, the pencil sketch and the tile reflection. None
// of them honours the area; the ripple overwrites it with the whole frame.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "platform/gdiplus/detail/Pixels.h"
#include "platform/imaging/Bilinear.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kZoomBlurParams[] = {
    // A length past the frame's width sends every sample outside it; held to the page's range so
    // the shrinking offsets stay inside 64-bit arithmetic.
    {"Length", 0, ParamType::Int32, 10, 1, 100},
    {"Offset X", 4, ParamType::Int32, 0, -200, 200},
    {"Offset Y", 8, ParamType::Int32, 0, -200, 200},
};
const EffectParam kCurtainParams[] = {{"Swing", 0, ParamType::Int32, 20}, {"Frequence", 4, ParamType::Int32, 20}};
const EffectParam kScatterParams[] = {{"Percent", 0, ParamType::Int32, 10}};
const EffectParam kRowWaveParams[] = {
    {"Wave Length", 0, ParamType::Int32, 30},
    {"Amplitude", 4, ParamType::Int32, 10},
    {"Phase", 8, ParamType::Int32, 1},
};
const EffectParam kRowWaveTwinParams[] = {
    {"Wave Length", 0, ParamType::Int32, 20},
    {"Amplitude", 4, ParamType::Int32, 20},
    {"Phase", 8, ParamType::Int32, 1},
};
// The kit doubles the wavelength: held far below where that could overflow.
const EffectParam kRippleParams[] = {
    {"Wave Length", 0, ParamType::Int32, 10, 1, 1000000},
    {"Amplitude", 4, ParamType::Int32, 20},
    {"Phase", 8, ParamType::Int32, 1},
};
const EffectParam kRipplePhaseParams[] = {
    {"Wave Length", 0, ParamType::Int32, 20, 1, 1000000},
    {"Amplitude", 4, ParamType::Int32, 20},
    {"Phase", 8, ParamType::Int32, 1},
};
// The pen size is the blur radius, which sets the work per pixel: held to the page's range.
const EffectParam kSketchParams[] = {{"Pen Size", 0, ParamType::Int32, 2, 1, 100},
                                     {"Rough", 4, ParamType::Int32, 5, -100, 100}};
const EffectParam kTileParams[] = {
    {"Square Size", 0, ParamType::Int32, 20},
    {"Curvature", 4, ParamType::Int32, 20},
    {"Angle", 8, ParamType::Int32, 45},
};

const EffectDesc kDescs[] = {
    {69, "EffectZoomBlur", EffectZoomBlur, 12, kZoomBlurParams},
    {70, "EffectCurtainWave", EffectCurtainWave, 8, kCurtainParams},
    {83, "EffectScatter", EffectScatter, 4, kScatterParams},
    {88, "EffectRowWave", EffectRowWave, 12, kRowWaveParams},
    {89, "EffectRipple", EffectRipple, 12, kRippleParams},
    {90, "EffectSketch", EffectSketch, 8, kSketchParams},
    {102, "EffectRowWaveTwin", EffectRowWaveTwin, 12, kRowWaveTwinParams},
    {103, "EffectRippleWithPhase", EffectRippleWithPhase, 12, kRipplePhaseParams},
    {105, "EffectTileReflection", EffectTileReflection, 12, kTileParams},
};

// DisplaceFrame for a 24-bit RGB frame: its pixels converted on the cores to opaque ARGB words in
// memory kept from call to call on the thread (the copy the displacement reads), each row of the
// result made as words and written back at 24 bits (the alpha dropped), as a lock of the frame
// as ARGB words would write it. False when the frame cannot be locked.
template <class Source>
bool DisplaceRgb24(Bitmap* frame, const Source& source) {
  const int w = WidthOf(frame), h = HeightOf(frame);
  thread_local std::vector<uint32_t> words;
  try {
    words.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (frame->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data) != Ok) return false;
  const std::vector<ARGB> none;
  auto* const pixels = reinterpret_cast<uint8_t*>(words.data());  // this thread's, written by the rows' threads
  auto* const rgb = static_cast<BYTE*>(data.Scan0);
  imaging::ParallelRows(h, [&](int begin, int end) {
    detail::ConvertBlock(rgb + ptrdiff_t(begin) * data.Stride, data.Stride, PixelFormat24bppRGB, none, 0,
                         pixels + ptrdiff_t(begin) * w * 4, w * 4, PixelFormat32bppARGB, none, 0, w, end - begin);
  });
  imaging::ParallelRows(h, [&](int begin, int end) {
    std::vector<double> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = begin; y < end; ++y) {
      for (int x = 0; x < w; ++x) source(x, y, &xs[size_t(x)], &ys[size_t(x)]);
      imaging::BilinearReadRow(pixels, ptrdiff_t(w) * 4, w, h, xs.data(), ys.data(), w, row.data());
      detail::ConvertBlock(row.data(), w * 4, PixelFormat32bppARGB, none, 0, rgb + ptrdiff_t(y) * data.Stride,
                           data.Stride, PixelFormat24bppRGB, none, 0, w, 1);
    }
  });
  frame->UnlockBits(&data);
  return true;
}

// A displacement filter worked straight on a 32-bit ARGB or 24-bit RGB frame, rows on the cores:
// pixel (x, y) reads a copy of the frame, bilinear as the kit's filter reads its copy (the kit
// image of the frame, the same straight ARGB pixels), where `source(x, y, &sx, &sy)` says (within
// the frame). The kit's result of an opaque frame (a 24-bit frame is opaque) is opaque and its
// drawing over the frame replaces the frame's pixels: they are written straight. With see-through
// pixels the result is made as the kit's image and drawn over the frame as the filter pass draws
// it. False (nothing done) for a frame of another format, which takes the filter pass.
template <class Source>
bool DisplaceFrame(Bitmap* frame, const Source& source) {
  const int w = WidthOf(frame), h = HeightOf(frame);
  const PixelFormat format = frame->GetPixelFormat();
  if (w <= 0 || h <= 0 || (format != PixelFormat32bppARGB && format != PixelFormat24bppRGB)) return false;
  const Rect all(0, 0, w, h);
  if (format == PixelFormat24bppRGB) return DisplaceRgb24(frame, source);
  std::unique_ptr<Bitmap> copy = CopyFrameToScratch(frame);
  if (!copy) return false;
  PixelLock from(copy.get(), all, false);
  if (!from.ok()) return false;
  const auto* pixels = reinterpret_cast<const uint8_t*>(from.Row(0));
  auto displace = [&](const auto& rowOut) {
    imaging::ParallelRows(h, [&](int begin, int end) {
      // The places a row reads, worked out first, then read together.
      std::vector<double> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
      for (int y = begin; y < end; ++y) {
        for (int x = 0; x < w; ++x) source(x, y, &xs[size_t(x)], &ys[size_t(x)]);
        imaging::BilinearReadRow(pixels, from.stride(), w, h, xs.data(), ys.data(), w, rowOut(y));
      }
    });
  };
  if (AllOpaque(from)) {
    PixelLock to(frame, all, true);
    if (!to.ok()) return false;
    displace([&to](int y) { return reinterpret_cast<uint8_t*>(to.Row(y)); });
    return true;
  }
  FCObjImage result;
  if (!result.Create(w, h, 32)) return false;
  displace([&result](int y) { return result.GetBits(y); });
  DrawKitImage(frame, result, false);
  return true;
}

}  // namespace

std::span<const EffectDesc> FilterDistortionEffectDescs() { return kDescs; }

void EffectZoomBlur(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int length = TruncInt(double(WidthOf(f)) * ParamInt(params, kZoomBlurParams[0]) / 100);
  // The page's offsets of -200..200 are the centre's fractions of -2..2 of the half frame.
  FCEffectBlurZoom filter(length, ParamInt(params, kZoomBlurParams[1]) / 100.0,
                          ParamInt(params, kZoomBlurParams[2]) / 100.0);
  if (!DirectZoomBlurPass(f, filter)) FilterPass(f, filter, true);
}

void EffectCurtainWave(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  FCEffectColumnWave filter(ParamInt(params, kCurtainParams[0]), ParamInt(params, kCurtainParams[1]));
  FilterPass(f, filter, true);
}

void EffectScatter(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectScatter>(frame, std::max(3, ParamInt(params, kScatterParams[0])));
}

void EffectRowWave(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  FCEffectWave filter(ParamInt(params, kRowWaveParams[0]), ParamInt(params, kRowWaveParams[1]),
                      ParamInt(params, kRowWaveParams[2]) != 0);
  // Each row moves as a whole: its shift is worked out once.
  const int w = WidthOf(f);
  std::vector<double> shifts(size_t(HeightOf(f)));
  for (size_t y = 0; y < shifts.size(); ++y) shifts[y] = filter.Shift(int(y));
  if (DisplaceFrame(f, [&](int x, int y, double* sx, double* sy) {
        *sx = FCEffectWave::SourceX(x, w, shifts[size_t(y)]);
        *sy = y;
      }))
    return;
  FilterPass(f, filter);
}

void EffectRowWaveTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  uint8_t defaults[12];
  if (!params) {
    WriteParamDefaults(defaults, sizeof defaults, kRowWaveTwinParams);
    params = defaults;
  }
  EffectRowWave(dc, area, frame, params);
}

void EffectRipple(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  SetWholeFrame(area, WidthOf(f), HeightOf(f));
  FCEffectRipple filter(ParamInt(params, kRippleParams[0]), ParamInt(params, kRippleParams[1]), 0.0);
  if (!DirectRipplePass(f, filter)) FilterPass(f, filter);
}

void EffectRippleWithPhase(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  FCEffectRipple filter(ParamInt(params, kRipplePhaseParams[0]), ParamInt(params, kRipplePhaseParams[1]),
                        ParamInt(params, kRipplePhaseParams[2]) / 100.0);
  if (!DirectRipplePass(f, filter)) FilterPass(f, filter);
}

void EffectSketch(CDC*, RECT*, Bitmap** frame, void* params) {
  RunFilter<FCEffectPencilSketch>(frame, ParamInt(params, kSketchParams[0]), ParamInt(params, kSketchParams[1]));
}

void EffectTileReflection(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  FCEffectTileReflection filter(ParamInt(params, kTileParams[0]), ParamInt(params, kTileParams[1]),
                                ParamInt(params, kTileParams[2]));
  const int w = WidthOf(f), h = HeightOf(f);
  if (DisplaceFrame(f, [&](int x, int y, double* sx, double* sy) { filter.SourceOf(w, h, x, y, sx, sy); })) return;
  FilterPass(f, filter);
}
