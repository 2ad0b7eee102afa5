// Effects that flip or turn the whole frame in place, or mirror a strip at one of its edges so
// that the picture continues as its own reflection. The strip mirrors overwrite the area with the
// whole frame.
#include <algorithm>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kStripRightParams[] = {{"Side", 0, ParamType::Int8, 63}, {"Level", 4, ParamType::Int32, 30}};
const EffectParam kStripBottomParams[] = {{"Side", 0, ParamType::Int8, 64}, {"Level", 4, ParamType::Int32, 30}};
const EffectParam kFlipParams[] = {{"Rough", 0, ParamType::Int32, 0}};
const EffectParam kTurnParams[] = {{"Rotate Type", 0, ParamType::Int8, 1}};
const EffectParam kStripParams[] = {{"Mirror Type", 0, ParamType::UInt8, 0}, {"Level", 4, ParamType::Int32, 30}};

const EffectDesc kDescs[] = {
    {60, "EffectFlipHorizontal", EffectFlipHorizontal, 0, {}},
    {61, "EffectFlipVertical", EffectFlipVertical, 0, {}},
    {62, "EffectTurnHalf", EffectTurnHalf, 0, {}},
    {63, "EffectMirrorStripHorizontal", DrawnOnWords<EffectMirrorStripHorizontal>, 8, kStripRightParams},
    {64, "EffectMirrorStripVertical", DrawnOnWords<EffectMirrorStripVertical>, 8, kStripBottomParams},
    {92, "EffectFlipChoice", EffectFlipChoice, 4, kFlipParams},
    {93, "EffectTurnChoice", EffectTurnChoice, 1, kTurnParams},
    {100, "EffectMirrorStrip", DrawnOnWords<EffectMirrorStrip>, 8, kStripParams},
};

void Turn(Bitmap** frame, int type) {
  if (Bitmap* f = FrameOf(frame)) f->RotateFlip(static_cast<RotateFlipType>(type));
}

// The strip width for p percent of `size`: never more than half of it, so the mirrored source
// strip stays inside the frame (a larger percentage mirrors the half).
int StripSize(int size, int percent) {
  int64_t d = int64_t{size} * percent / 100;
  return static_cast<int>(std::clamp<int64_t>(d, 0, size / 2));
}

// Draws the kept part K back at its place and the mirrored source strip over S.
void DrawStrip(Bitmap* f, const Rect& keep, const Rect& strip, const Rect& source, RotateFlipType mirror) {
  std::unique_ptr<Bitmap> kept = CopyRect(f, keep);
  std::unique_ptr<Bitmap> mirrored = CopyRect(f, source);
  if (mirrored) mirrored->RotateFlip(mirror);
  Graphics g(f);
  if (kept) g.DrawImage(kept.get(), keep.X, keep.Y, keep.Width, keep.Height);
  if (mirrored) g.DrawImage(mirrored.get(), strip.X, strip.Y, strip.Width, strip.Height);
}

}  // namespace

std::span<const EffectDesc> MirrorEffectDescs() { return kDescs; }

void EffectFlipHorizontal(CDC*, RECT*, Bitmap** frame, void*) { Turn(frame, RotateNoneFlipX); }
void EffectFlipVertical(CDC*, RECT*, Bitmap** frame, void*) { Turn(frame, RotateNoneFlipY); }
void EffectTurnHalf(CDC*, RECT*, Bitmap** frame, void*) { Turn(frame, Rotate180FlipNone); }

void EffectFlipChoice(CDC*, RECT*, Bitmap** frame, void* params) {
  Turn(frame, ParamInt(params, kFlipParams[0]) != 0 ? RotateNoneFlipX : RotateNoneFlipY);
}

void EffectTurnChoice(CDC*, RECT*, Bitmap** frame, void* params) {
  const int type = ParamSByte(params, kTurnParams[0]);
  if (type >= RotateNoneFlipNone && type <= Rotate270FlipX) Turn(frame, type);
}

void EffectMirrorStripHorizontal(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  const int d = StripSize(W, ParamInt(params, kStripRightParams[1]));
  if (d <= 0) return;
  if (ParamSByte(params, kStripRightParams[0]) != 0) {
    DrawStrip(f, Rect(0, 0, W - d, H), Rect(W - d, 0, d, H), Rect(W - 2 * d, 0, d, H), RotateNoneFlipX);
  } else {
    DrawStrip(f, Rect(d, 0, W - d, H), Rect(0, 0, d, H), Rect(d, 0, d, H), RotateNoneFlipX);
  }
}

void EffectMirrorStripVertical(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  const int d = StripSize(H, ParamInt(params, kStripBottomParams[1]));
  if (d <= 0) return;
  if (ParamSByte(params, kStripBottomParams[0]) == 1) {
    DrawStrip(f, Rect(0, d, W, H - d), Rect(0, 0, W, d), Rect(0, d, W, d), RotateNoneFlipY);
  } else {
    DrawStrip(f, Rect(0, 0, W, H - d), Rect(0, H - d, W, d), Rect(0, H - 2 * d, W, d), RotateNoneFlipY);
  }
}

void EffectMirrorStrip(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  // The type byte doubles as the side byte of the strip routine: 0 left, 2 right, 1 top, 3 bottom.
  uint8_t defaults[8];
  if (!params) {
    WriteParamDefaults(defaults, sizeof defaults, kStripParams);
    params = defaults;
  }
  switch (ParamUByte(params, kStripParams[0])) {
    case 0:
    case 2: EffectMirrorStripHorizontal(dc, area, frame, params); break;
    case 1:
    case 3: EffectMirrorStripVertical(dc, area, frame, params); break;
    default: break;
  }
}
