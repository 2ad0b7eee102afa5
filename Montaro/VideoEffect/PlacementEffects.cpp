// Effects that redraw the frame at another place, size or slant: the tilt into a parallelogram,
// the shift towards the bottom-right corner, the turn about the area's centre, the tile grid of
// another id and the zoom about the frame's centre.
#include <algorithm>
#include <cmath>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/GdiplusDrawing.h"

using namespace Gdiplus;
using namespace fx;

namespace {

// Routines pick entries by position, as in kTiltParams[1], so reordering a table changes which
// value they read. The number after each name is the value's byte offset in the parameter block.
const EffectParam kTiltParams[] = {{"Angle", 0, ParamType::Int32, 30}, {"Vertical", 4, ParamType::Int32, 0}};
const EffectParam kShiftParams[] = {{"X", 0, ParamType::Int32, 30}, {"Y", 4, ParamType::Int32, 30}};
const EffectParam kTurnParams[] = {{"Angle", 0, ParamType::Int32, 30}};
// Read by the tile grid routine, which holds it to its own range.
const EffectParam kGridParams[] = {{"Level", 0, ParamType::Int32, 3, 1, 100}};
const EffectParam kZoomParams[] = {
    {"Zoom", 0, ParamType::Float, 2.0},
    {"Center X", 4, ParamType::Int32, 50},
    {"Center Y", 8, ParamType::Int32, 50},
};

const EffectDesc kDescs[] = {
    {94, "EffectTilt", EffectTilt, 8, kTiltParams},
    {96, "EffectShiftToCorner", EffectShiftToCorner, 8, kShiftParams},
    {97, "EffectTurnAboutCentre", DrawnOnWords<EffectTurnAboutCentre>, 4, kTurnParams},
    {98, "EffectTileGridTwin", EffectTileGridTwin, 4, kGridParams},
    {99, "EffectZoomCentre", DrawnOnWords<EffectZoomCentre>, 12, kZoomParams},
};

}  // namespace

std::span<const EffectDesc> PlacementEffectDescs() { return kDescs; }

void EffectTilt(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  const double theta = ParamInt(params, kTiltParams[0]) * 3.1415926535 / 180;
  Point corners[3];
  if (ParamInt(params, kTiltParams[1]) != 0) {
    const double a = std::cos(theta) * (W / 2), b = std::sin(theta) * (H / 4), c = W / 2;
    corners[0] = Point(TruncInt(c - a), TruncInt(a));
    corners[1] = Point(TruncInt(c - a), TruncInt(H - a));
    corners[2] = Point(TruncInt(c + a), TruncInt(b));
  } else {
    // The corners receive the picture's upper left, upper right and lower left; GDI+ derives the
    // fourth. For 400 x 200 and 30 degrees, a is 86.6, b is 50 and c is 100, which gives (86, 13),
    // (313, 13) and (50, 150).
    const double a = std::cos(theta) * (H / 2), b = std::sin(theta) * (W / 4), c = H / 2;
    corners[0] = Point(TruncInt(a), TruncInt(c - a));
    corners[1] = Point(TruncInt(W - a), TruncInt(c - a));
    corners[2] = Point(TruncInt(b), TruncInt(c + b));
  }
  // The copy must exist before Clear wipes the frame, since it is the source of the drawing. If
  // copying fails, the frame stays black.
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  if (copy) g.DrawImage(copy.get(), corners, 3);
}

void EffectShiftToCorner(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  if (!copy) return;
  // The picture is shrunk into the remaining space, not cut off: at W 640 and X 30, x0 is 192 and
  // the drawn width 448. Multiplying as double keeps a large percentage from overflowing an int.
  const double x0 = std::trunc(double(W) * ParamInt(params, kShiftParams[0]) / 100);
  const double y0 = std::trunc(double(H) * ParamInt(params, kShiftParams[1]) / 100);
  g.DrawImage(copy.get(), RectF(static_cast<REAL>(x0), static_cast<REAL>(y0), static_cast<REAL>(W - x0),
                                static_cast<REAL>(H - y0)));
}

void EffectTurnAboutCentre(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  Rect a = area ? AreaRect(area) : Rect(0, 0, WidthOf(f), HeightOf(f));
  // The halves are integer ones, so a width of 101 puts the centre 50 from the left edge.
  const double cx = double(a.X) + a.Width / 2, cy = double(a.Y) + a.Height / 2;
  CGdiplusDrawing::RotateBitmap(f, static_cast<float>(cx), static_cast<float>(cy),
                                static_cast<float>(ParamInt(params, kTurnParams[0])));
}

void EffectTileGridTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  uint8_t defaults[4];
  // A null block is replaced by a local one holding the table's default. Its four bytes must cover
  // the whole table, and it lives until the call below returns.
  if (!params) {
    WriteParamDefaults(defaults, sizeof defaults, kGridParams);
    params = defaults;
  }
  EffectTileGrid(dc, area, frame, params);
}

void EffectZoomCentre(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int W = WidthOf(f), H = HeightOf(f);
  SetWholeFrame(area, W, H);
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  const double z = ParamFloat(params, kZoomParams[0]);
  const int64_t zw = TruncInt(W * z), zh = TruncInt(H * z);
  // Half of the growth goes to each side, which keeps the middle in place: W 640 at zoom 2 gives
  // width 1280 from x -320, and zoom 0.5 gives width 320 from x 160.
  const Rect target(static_cast<INT>(-((zw - W) / 2)), static_cast<INT>(-((zh - H) / 2)), static_cast<INT>(zw),
                    static_cast<INT>(zh));
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  g.SetClip(Rect(0, 0, W, H), CombineModeReplace);
  // A zoom that is negative or truncates to no width or height leaves the frame black.
  if (copy && zw > 0 && zh > 0) g.DrawImage(copy.get(), target);
  g.SetClip(Rect(0, 0, 0, 0), CombineModeReplace);
}
