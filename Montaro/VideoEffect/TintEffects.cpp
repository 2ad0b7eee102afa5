// Effects that tint pixels directly or draw simple shapes: the rose wash over the area, the old
// film with its lift and random scratches, the two green-blue lifts, the colour jitter over the
// whole frame and the picture framed inside a border.
#include <algorithm>
#include <cmath>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/MathManager.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kJitterParams[] = {{"Percent", 0, ParamType::Int32, 80}};
const EffectParam kInsetParams[] = {
    {"Start X", 0, ParamType::Float, 10.0},   {"Start Y", 4, ParamType::Float, 10.0},
    {"End X", 8, ParamType::Float, 80.0},     {"End Y", 12, ParamType::Float, 80.0},
    {"Line Width", 16, ParamType::Int32, 20}, {"Color", 20, ParamType::Int32, 0xFF00FF},
    {"Alpha", 24, ParamType::Int32, 100},
};

// A block size of 0 with an empty table marks effects whose routines ignore the params argument.
const EffectDesc kDescs[] = {
    {72, "EffectRoseWash", EffectRoseWash, 0, {}},
    {73, "EffectOldFilm", EffectOldFilm, 0, {}},
    {74, "EffectLiftGreenBlue50", EffectLiftGreenBlue50, 0, {}},
    {75, "EffectLiftGreenBlue100", EffectLiftGreenBlue100, 0, {}},
    {82, "EffectFrameJitter", EffectFrameJitter, 4, kJitterParams},
    {106, "EffectFramedInset", EffectFramedInset, 32, kInsetParams},
};

// Adds the lift to each of red, green and blue; a channel above its limit becomes 255.
void Lift(Bitmap* f, int red, int green, int blue) {
  PixelLock lock(f, Rect(0, 0, WidthOf(f), HeightOf(f)), true);
  if (!lock.ok()) return;
  // The limit is tested before adding, so no sum passes 255 and spills into the next channel when
  // packed: with a lift of 42, 213 becomes 255 by addition and 214 is set to 255. The lift has to
  // lie in 0 to 255.
  auto lift = [](uint32_t v, int add) { return v > static_cast<uint32_t>(255 - add) ? 255u : v + add; };
  for (int y = 0; y < lock.height(); ++y) {
    uint32_t* row = lock.Row(y);
    for (int x = 0; x < lock.width(); ++x) {
      uint32_t p = row[x];
      row[x] = MakeArgb(Alpha(p), lift(Red(p), red), lift(Green(p), green), lift(Blue(p), blue));
    }
  }
}

// Null means there is no frame, so callers use the result both as the bitmap and as the check.
Bitmap* WholeFrame(RECT* area, Bitmap** frame) {
  Bitmap* f = FrameOf(frame);
  if (f) SetWholeFrame(area, WidthOf(f), HeightOf(f));
  return f;
}

}  // namespace

std::span<const EffectDesc> TintEffectDescs() { return kDescs; }

void EffectRoseWash(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  Graphics g(f);
  // Alpha 128 lets about half of the old colour through: a red of 100 becomes roughly 144.
  SolidBrush brush(Color(128, 187, 167, 167));
  g.FillRectangle(&brush, AreaRect(area));
}

void EffectOldFilm(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = WholeFrame(area, frame);
  if (!f) return;
  // The lift runs first because its pixel lock has to be released before a Graphics draws on the
  // same bitmap.
  Lift(f, 42, 29, 29);
  const int W = WidthOf(f), H = HeightOf(f);
  const int left = 0, top = 0, bottom = H;
  CMathManager::SeedRandom(nullptr);
  const int scratches = CMathManager::RandomInRange(0, 5);
  CMathManager::SeedRandom(nullptr);
  Graphics g(f);
  Pen pen(Color(200, 220, 205, 205), 0.5f);
  for (int i = 0; i < scratches; ++i) {
    const int x = left + CMathManager::RandomInRange(0, W);
    int y = top + CMathManager::RandomInRange(0, H);
    // A scratch is broken by a 30 pixel gap: with y 100 it runs from 0 to 100 and again from 130
    // to the bottom. With y 0 there is no upper part, and one unbroken line crosses the frame.
    if (y > top) {
      g.DrawLine(&pen, x, top, x, y);
      y += 30;
    }
    g.DrawLine(&pen, x, y, x, bottom);
  }
}

void EffectLiftGreenBlue50(CDC*, RECT* area, Bitmap** frame, void*) {
  if (Bitmap* f = WholeFrame(area, frame)) Lift(f, 7, 50, 50);
}

// Green or blue above 155 ends at 255 here, so bright areas lose more detail than with the lift of
// 50.
void EffectLiftGreenBlue100(CDC*, RECT* area, Bitmap** frame, void*) {
  if (Bitmap* f = WholeFrame(area, frame)) Lift(f, 7, 100, 100);
}

void EffectFrameJitter(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  if (!WholeFrame(area, frame)) return;
  // The jitter gets its own rectangle, which also covers a caller that passes no area.
  RECT whole = area ? *area : RECT{0, 0, WidthOf(*frame), HeightOf(*frame)};
  uint8_t defaults[4];
  if (!params) {
    WriteParamDefaults(defaults, sizeof defaults, kJitterParams);
    params = defaults;
  }
  JitterPixelColors(dc, &whole, frame, params);
}

void EffectFramedInset(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const Rect a = AreaRect(area);
  const int L = ParamInt(params, kInsetParams[4]);
  const uint32_t colour = static_cast<uint32_t>(ParamInt(params, kInsetParams[5]));
  // 100 percent gives 255, and 50 percent gives 127 after truncation.
  const BYTE alpha = ClampByte(std::trunc(ParamInt(params, kInsetParams[6]) / 100.0 * 255));
  // Copied before the black fill below covers the area.
  std::unique_ptr<Bitmap> copy = CopyRect(f, ClipArea(area, WidthOf(f), HeightOf(f)));
  Graphics g(f);
  SolidBrush black(Color(0xFF000000));
  g.FillRectangle(&black, a);
  Pen pen(Color(static_cast<ARGB>(ArgbFromColorRef(colour, alpha))), static_cast<REAL>(L));
  // The pen straddles the rectangle's edge, so a width of 20 reaches 10 pixels inwards. The
  // picture starts 20 pixels in, which leaves a black band of 10 between them.
  g.DrawRectangle(&pen, a);
  const double w = double(a.Width) - 2.0 * L, h = double(a.Height) - 2.0 * L;
  // A border that uses up the width or height leaves no room, and the picture is left out.
  if (copy && w > 0 && h > 0)
    g.DrawImage(copy.get(), RectF(static_cast<REAL>(double(a.X) + L), static_cast<REAL>(double(a.Y) + L),
                                  static_cast<REAL>(w), static_cast<REAL>(h)));
}
