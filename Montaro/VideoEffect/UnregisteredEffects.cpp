// Routines of the effect module that the routine table does not hold and nothing calls: a lens and
// a polar map over the frame, drawings in percent rectangles, and the sampling helpers of those and
// of the second form of the cylinder mirror. They keep the effect routines' argument order.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Montaro/Render/WaterRipple.h"
#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/GdiplusDrawing.h"

using namespace Gdiplus;
using namespace fx;

namespace {

// The block of the percent drawings: the four percent values, the pen and the fill colour.
const EffectParam kPercentParams[] = {
    {"Left", 0, ParamType::Int32, 10},           {"Top", 4, ParamType::Int32, 10},
    {"Right", 8, ParamType::Int32, 30},          {"Bottom", 12, ParamType::Int32, 30},
    {"Width", 16, ParamType::Int32, 1, 0, 1000}, {"Color", 20, ParamType::Int32, 0},
    {"Alpha", 24, ParamType::Int32, 100},        {"Fill", 80, ParamType::Int32, 0},
};
const EffectParam kPolarParams[] = {{"Nearest", 4, ParamType::Int32, 0}};
// The layout of the picture overlay kind: its picture, the angle and the percent rectangle.
const EffectParam kPictureParams[] = {
    {"defaultImage", 0, ParamType::DefaultImageRef},
    {"Angle", 8, ParamType::Int32, 0},
    {"Left", 28, ParamType::Int32, 10},
    {"Top", 32, ParamType::Int32, 10},
    {"Right", 36, ParamType::Int32, 30},
    {"Bottom", 40, ParamType::Int32, 30},
};

// Opaque white, the samplers' answer for a position outside the bitmap.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The four percent values of the block over w x h, as x, y, width and height.
RectF PercentRect(const void* params, double w, double h) {
  // The entries named Right and Bottom act as width and height here: with w 400 and the defaults,
  // x is 40 and the width 120, so the right edge lies at 160.
  auto at = [&](int i) { return ParamInt(params, kPercentParams[i]); };
  return RectF(static_cast<REAL>(w * at(0) / 100), static_cast<REAL>(h * at(1) / 100),
               static_cast<REAL>(w * at(2) / 100), static_cast<REAL>(h * at(3) / 100));
}

// The pen of the block: its colour reference, its alpha percent and its width.
Pen BlockPen(const void* params) {
  // The percentage is clamped before the cast below, because converting a negative double to an
  // unsigned type is undefined. 50 percent gives 127.5 and is cut to 127.
  const double alpha = std::clamp(ParamInt(params, kPercentParams[6]), 0, 100) / 100.0 * 255;
  const uint32_t colour = static_cast<uint32_t>(ParamInt(params, kPercentParams[5]));
  // GDI+ pens and brushes cannot be copied. Returning the unnamed object works through guaranteed
  // copy elision, so storing it in a local variable first would not compile; the same holds for
  // FillBrush.
  return Pen(Color(static_cast<ARGB>(ArgbFromColorRef(colour, static_cast<uint32_t>(alpha)))),
             static_cast<REAL>(ParamInt(params, kPercentParams[4])));
}

// The alpha is fixed at 255, so the block's Alpha value affects the pen but not the fill.
SolidBrush FillBrush(const void* params) {
  return SolidBrush(
      Color(static_cast<ARGB>(ArgbFromColorRef(static_cast<uint32_t>(ParamInt(params, kPercentParams[7])), 255))));
}

// The frame and the area's size; false without a frame.
bool FrameAndArea(Bitmap** frame, const RECT* area, Bitmap** f, double* w, double* h) {
  *f = FrameOf(frame);
  if (!*f) return false;
  // Only the size of the area is handed on, not its position, so the percent rectangles built from
  // it are measured from the frame's origin.
  const Rect a = area ? AreaRect(area) : Rect(0, 0, WidthOf(*f), HeightOf(*f));
  *w = a.Width;
  *h = a.Height;
  return true;
}

// The area copied, then filled with the block's opaque fill colour; null when nothing was copied.
std::unique_ptr<Bitmap> CopyAndFillArea(Bitmap* f, const RECT* area, const void* params) {
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  // The copy comes before the fill, which would otherwise paint over the pixels to be kept. When
  // it fails, the function leaves before touching the frame, and the caller draws nothing.
  std::unique_ptr<Bitmap> copy = CopyRect(f, r);
  if (!copy) return nullptr;
  Graphics g(f);
  SolidBrush fill = FillBrush(params);
  g.FillRectangle(&fill, r);
  return copy;
}

// The pixels of a bitmap as a straight ARGB copy (empty when they cannot be read).
std::vector<uint32_t> ReadAll(Bitmap* bitmap) {
  const int w = WidthOf(bitmap), h = HeightOf(bitmap);
  std::vector<uint32_t> pixels;
  PixelLock lock(bitmap, Rect(0, 0, w, h), false);
  if (!lock.ok()) return pixels;
  pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Rows are copied one at a time because the locked rows may be further apart than w pixels. The
  // result is packed, so callers find a pixel at y * w + x.
  for (int y = 0; y < h; ++y) std::copy(lock.Row(y), lock.Row(y) + w, pixels.begin() + static_cast<ptrdiff_t>(y) * w);
  return pixels;
}

// Where the lens of strength s takes the pixel (x, y) from; false outside the lens.
bool LensSource(int x, int y, int w, int h, int strength, double* sx, double* sy) {
  // The halves are integer ones, and the lens is a circle that touches the two nearer sides of the
  // picture.
  const double cx = w / 2, cy = h / 2, radius = std::min(w, h) / 2;
  const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
  // On false, sx and sy keep their values; LensRemapCopy relies on this. The centre itself is
  // refused too, since the direction below is found by dividing by r.
  if (radius <= 0 || r >= radius || r == 0) return false;
  const double k = strength / 50.0;
  // The source distance is radius * ((1 + k)^(r / radius) - 1) / k. With strength 100, k is 2, and
  // at radius 100 a pixel 50 from the centre reads from 36.6, so the middle is enlarged. At the
  // rim the source distance equals the radius, and the lens joins its surroundings without a jump.
  // Strength 0 would divide by zero, so callers keep it out.
  const double from = radius * (std::exp(r / radius * std::log1p(k)) - 1) / k;
  *sx = cx + dx * from / r;
  *sy = cy + dy * from / r;
  return true;
}

// The 24-bit pixel at (x, y) of w x h, or white outside.
const BYTE* Pixel24(const BYTE* pixels, int w, int h, int stride, int x, int y) {
  // Static, because the caller reads the three bytes through the returned pointer after this
  // function has ended.
  static const BYTE kWhite24[3] = {255, 255, 255};
  if (x < 0 || y < 0 || x >= w || y >= h) return kWhite24;
  return pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 3;
}

// Runs the routine's drawing on a Graphics of the frame.
template <class Draw>
void DrawOnFrame(Bitmap** frame, const RECT* area, const void* params, Draw draw) {
  Bitmap* f = nullptr;
  double w = 0, h = 0;
  // Without a frame the drawing is not run at all. Otherwise it receives a Graphics that lives for
  // this one call and the percent rectangle already converted to pixels.
  if (!FrameAndArea(frame, area, &f, &w, &h)) return;
  Graphics g(f);
  draw(g, PercentRect(params, w, h));
}

// The percent rectangle, or its ellipse, outlined with the block's pen and filled with its colour.
void OutlineAndFill(Bitmap** frame, const RECT* area, void* params, bool ellipse) {
  DrawOnFrame(frame, area, params, [&](Graphics& g, const RectF& r) {
    Pen pen = BlockPen(params);
    SolidBrush fill = FillBrush(params);
    if (ellipse) {
      // The outline is drawn first and the opaque fill then covers its inner half: of a pen 10
      // wide, the outer 5 pixels stay visible. OutlineAndFillPie works in the opposite order and
      // keeps the full line.
      g.DrawEllipse(&pen, r);
      g.FillEllipse(&fill, r);
    } else {
      g.DrawRectangle(&pen, r);
      g.FillRectangle(&fill, r);
    }
  });
}

// The area copied and filled with the block's colour; the copy drawn into the percent rectangle,
// or painted into its ellipse through a texture brush.
void DrawAreaCopy(Bitmap** frame, const RECT* area, void* params, bool throughEllipse) {
  Bitmap* f = nullptr;
  double w = 0, h = 0;
  if (!FrameAndArea(frame, area, &f, &w, &h)) return;
  std::unique_ptr<Bitmap> copy = CopyAndFillArea(f, area, params);
  if (!copy) return;
  Graphics g(f);
  if (throughEllipse) {
    // The texture is anchored at the frame's origin, not at the ellipse, so the ellipse acts as a
    // window onto the tiled copy. The other branch scales the whole copy into the rectangle
    // instead.
    TextureBrush texture(copy.get(), WrapModeTile);
    g.FillEllipse(&texture, PercentRect(params, w, h));
  } else {
    g.DrawImage(copy.get(), PercentRect(params, w, h));
  }
}

void FillPieWithHole(Bitmap** frame, const RECT* area, void* params) {
  DrawOnFrame(frame, area, params, [&](Graphics& g, const RectF& r) {
    // The hole takes its height from the width as well, so it is cut from a circle even when the
    // rectangle is not square. A width of 120 gives a hole 40 across, centred in the rectangle.
    const REAL hole = r.Width / 3;
    GraphicsPath middle;
    middle.AddPie(r.X + (r.Width - hole) / 2, r.Y + (r.Height - hole) / 2, hole, hole, 240.0f, 300.0f);
    // Excluding the middle from the clip keeps its pixels as they were, where painting over it
    // would need a background colour.
    g.SetClip(&middle, CombineModeExclude);
    SolidBrush fill = FillBrush(params);
    // GDI+ angles run clockwise from the x axis. Starting at 240 and sweeping 300 ends at 540,
    // that is 180, which leaves an open wedge between 180 and 240 degrees.
    g.FillPie(&fill, r, 240.0f, 300.0f);
    g.ResetClip();
  });
}

void OutlineAndFillPie(Bitmap** frame, const RECT* area, void* params) {
  DrawOnFrame(frame, area, params, [&](Graphics& g, const RectF& r) {
    SolidBrush fill = FillBrush(params);
    Pen pen = BlockPen(params);
    g.FillPie(&fill, r, 240.0f, 300.0f);
    g.DrawPie(&pen, r, 240.0f, 300.0f);
  });
}

}  // namespace

// ---- Sampling helpers ----

bool IsInsideBitmap(Bitmap* bitmap, int x, int y) {
  // The null test has to stay first, since the size calls after it use the bitmap.
  return bitmap && x >= 0 && y >= 0 && x < WidthOf(bitmap) && y < HeightOf(bitmap);
}

uint32_t GetPixelOrWhite(Bitmap* bitmap, int x, int y) {
  if (!IsInsideBitmap(bitmap, x, y)) return kWhite;
  Color c;
  // A failed read gives white too, so callers cannot tell it from a position outside.
  return bitmap->GetPixel(x, y, &c) == Ok ? c.GetValue() : kWhite;
}

uint32_t SampleBilinear(Bitmap* bitmap, float x, float y) {
  // Infinity and NaN are turned away here because casting them to int is undefined.
  if (!bitmap || !std::isfinite(x) || !std::isfinite(y)) return kWhite;
  const int w = WidthOf(bitmap), h = HeightOf(bitmap);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  // A base of -1 is let through since its right or lower neighbours can still lie inside: x -0.5
  // blends column 0 with white. One step further out, no neighbour could contribute.
  if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) return kWhite;
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const uint32_t p[4] = {GetPixelOrWhite(bitmap, x0, y0), GetPixelOrWhite(bitmap, x0 + 1, y0),
                         GetPixelOrWhite(bitmap, x0, y0 + 1), GetPixelOrWhite(bitmap, x0 + 1, y0 + 1)};
  uint32_t out = 0;
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h) {
    // All four inside: 8-bit fixed-point weights.
    const uint32_t ax = static_cast<uint32_t>(fx * 256), ay = static_cast<uint32_t>(fy * 256);
    // The four weights sum to 65536, which the shift by 16 divides out again. With fx 0.25 and fy
    // 0.5, ax is 64 and ay 128, giving 24576, 8192, 24576 and 8192. The largest sum, 255 * 65536,
    // still fits in 32 bits.
    const uint32_t weight[4] = {(256 - ax) * (256 - ay), ax * (256 - ay), (256 - ax) * ay, ax * ay};
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t sum = 0;
      for (int i = 0; i < 4; ++i) sum += ((p[i] >> shift) & 0xFF) * weight[i];
      out |= ((sum >> 16) & 0xFF) << shift;
    }
    return out;
  }
  // Within one pixel of the edge: float weights, white beyond it.
  const float weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  // Alpha is blended like the colours. Halfway off the left edge, at x -0.5 beside an opaque black
  // pixel, each colour sums to 127.5 and comes out as 128, while alpha stays 255.
  for (int shift = 0; shift < 32; shift += 8) {
    float sum = 0;
    for (int i = 0; i < 4; ++i) sum += static_cast<float>((p[i] >> shift) & 0xFF) * weight[i];
    out |= static_cast<uint32_t>(ClampByte(static_cast<double>(sum + 0.5f))) << shift;
  }
  return out;
}

void ScaleToSquareRadius(float a, float b, float* outA, float* outB) {
  if (!outA || !outB) return;
  *outA = a;
  *outB = b;
  if (a == 0 && b == 0) return;
  const float m = std::fabs(std::trunc(a)) > std::fabs(std::trunc(b)) ? a : b;
  // Reached when both values truncate to 0 and b is 0, such as a 0.5 and b 0. Leaving here avoids
  // a division by zero, and the outputs already hold the inputs.
  if (m == 0) return;
  const float k = std::fabs(std::trunc(std::sqrt(a * a + b * b) / m));
  *outA = a * k;
  *outB = b * k;
}

// The points array holds w * h pairs, row by row, each giving the source position for one
// destination pixel. Source and dest must be separate buffers, or pixels already written would be
// read again as source.
void RemapNearest(const BYTE* source, BYTE* dest, int w, int h, int stride, const float* points) {
  if (!source || !dest || !points || w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* pt = points + 2 * (static_cast<size_t>(y) * w + x);
      const BYTE* s =
          Pixel24(source, w, h, stride, static_cast<int>(std::lround(pt[0])), static_cast<int>(std::lround(pt[1])));
      std::copy(s, s + 3, dest + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 3);
    }
}

void RemapBilinear(const BYTE* source, BYTE* dest, int w, int h, int stride, const float* points) {
  if (!source || !dest || !points || w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* pt = points + 2 * (static_cast<size_t>(y) * w + x);
      // Such a pixel keeps what dest already held, unlike a finite position outside the picture,
      // which comes out white.
      if (!std::isfinite(pt[0]) || !std::isfinite(pt[1])) continue;
      // Floor rather than a plain cast, so that -0.4 gives -1 and the fraction 0.6. A cast would
      // give 0 and a negative weight.
      const int x0 = static_cast<int>(std::floor(pt[0])), y0 = static_cast<int>(std::floor(pt[1]));
      const float fx = pt[0] - static_cast<float>(x0), fy = pt[1] - static_cast<float>(y0);
      const BYTE* q[4] = {Pixel24(source, w, h, stride, x0, y0), Pixel24(source, w, h, stride, x0 + 1, y0),
                          Pixel24(source, w, h, stride, x0, y0 + 1), Pixel24(source, w, h, stride, x0 + 1, y0 + 1)};
      const float weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      BYTE* d = dest + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 3;
      for (int c = 0; c < 3; ++c) {
        float sum = 0;
        for (int i = 0; i < 4; ++i) sum += q[i][c] * weight[i];
        d[c] = ClampByte(static_cast<double>(sum + 0.5f));
      }
    }
}

void ClearRippleMaps(CWaterRipple* ripple) {
  if (ripple) ripple->Clear();
}

// ---- Lens ----

void LensRemapInPlace(Bitmap* bitmap, int strength) {
  // A strength of zero or less is refused because LensSource divides by a value proportional to
  // it.
  if (!bitmap || strength <= 0) return;
  const int w = WidthOf(bitmap), h = HeightOf(bitmap);
  // Every pixel is read from the picture as it was.
  const std::vector<uint32_t> before = ReadAll(bitmap);
  if (before.empty()) return;
  PixelLock lock(bitmap, Rect(0, 0, w, h), true);
  if (!lock.ok()) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sx, sy;
      if (!LensSource(x, y, w, h, strength, &sx, &sy)) continue;
      // The casts cut the position down to a whole pixel, and the clamp keeps the index inside the
      // packed copy.
      const int ix = std::clamp(static_cast<int>(sx), 0, w - 1), iy = std::clamp(static_cast<int>(sy), 0, h - 1);
      lock.At(x, y) = before[static_cast<size_t>(iy) * w + ix];
    }
}

// The caller owns the returned bitmap and has to delete it; null means that a size, lock or
// allocation check failed.
Bitmap* LensRemapCopy(Bitmap* bitmap, int strength) {
  if (!bitmap || WidthOf(bitmap) <= 0 || HeightOf(bitmap) <= 0) return nullptr;
  const int w = WidthOf(bitmap), h = HeightOf(bitmap);
  const bool indexed = bitmap->GetPixelFormat() == PixelFormat8bppIndexed;
  // Indexed pictures stay indexed, one byte per pixel; others are read as 24-bit, so their alpha
  // is not carried over.
  const PixelFormat format = indexed ? PixelFormat8bppIndexed : PixelFormat24bppRGB;
  const int bytes = indexed ? 1 : 3;
  BitmapData in{}, out{};
  const Rect all(0, 0, w, h);
  if (bitmap->LockBits(&all, ImageLockModeRead, format, &in) != Ok) return nullptr;
  auto copy = std::make_unique<Bitmap>(w, h, format);
  if (copy->GetLastStatus() != Ok || copy->LockBits(&all, ImageLockModeWrite, format, &out) != Ok) {
    // The source was locked above and has to be unlocked on this early way out as well.
    bitmap->UnlockBits(&in);
    return nullptr;
  }
  // The loop below moves palette indices, not colours, so the copy shows the right picture only
  // with the source's palette. Its size varies with the number of entries, hence the byte buffer.
  if (indexed) {
    const INT size = bitmap->GetPaletteSize();
    if (size > 0) {
      std::vector<BYTE> palette(static_cast<size_t>(size));
      auto* p = reinterpret_cast<ColorPalette*>(palette.data());
      if (bitmap->GetPalette(p, size) == Ok) copy->SetPalette(p);
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The position starts as the pixel's own, so pixels outside the lens, or every pixel when
      // strength is not positive, are copied straight across.
      double sx = x, sy = y;
      if (strength > 0) LensSource(x, y, w, h, strength, &sx, &sy);
      const int ix = std::clamp(static_cast<int>(sx), 0, w - 1), iy = std::clamp(static_cast<int>(sy), 0, h - 1);
      const BYTE* s = static_cast<const BYTE*>(in.Scan0) + static_cast<ptrdiff_t>(iy) * in.Stride + ix * bytes;
      BYTE* d = static_cast<BYTE*>(out.Scan0) + static_cast<ptrdiff_t>(y) * out.Stride + x * bytes;
      std::copy(s, s + bytes, d);
    }
  // Unlocking writes the buffer back into the new bitmap, so it has to happen before the bitmap is
  // handed out.
  copy->UnlockBits(&out);
  bitmap->UnlockBits(&in);
  return copy.release();
}

// ---- Routines ----

void EffectLensUnused(CDC*, RECT*, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  if (!copy) return;
  // The lens bends the copy, and the frame is cleared only after that. A strength of 100 makes k
  // equal 2 in LensSource.
  LensRemapInPlace(copy.get(), 100);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  g.DrawImage(copy.get(), 0, 0, WidthOf(f), HeightOf(f));
}

void EffectPolarRemapUnused(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const int w = WidthOf(f), h = HeightOf(f);
  const double cx = w / 2, cy = h / 2, m = std::max(cx, cy);
  // A frame of one pixel has both halves at 0 and would divide by zero below.
  if (m <= 0) return;
  std::vector<float> points(static_cast<size_t>(w) * h * 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
      // In a 400 x 200 frame m is 200: a pixel 100 right of the centre has scale 0.5 and reads
      // from 50 right, so the middle is enlarged. The corner (0, 0) has scale 1.118 and reads from
      // outside, which gives white.
      const double scale = r > 0 ? r / m : 0;  // (r^2 / m) along the unit vector (dx, dy) / r
      float* p = &points[2 * (static_cast<size_t>(y) * w + x)];
      p[0] = static_cast<float>(cx + dx * scale);
      p[1] = static_cast<float>(cy + dy * scale);
    }
  const Rect all(0, 0, w, h);
  BitmapData data{};
  if (f->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat24bppRGB, &data) != Ok) return;
  const int stride = data.Stride;
  BYTE* pixels = static_cast<BYTE*>(data.Scan0);
  // The remap writes into the locked buffer while reading from other positions, so it needs the
  // old pixels in a buffer of their own.
  const std::vector<BYTE> source(pixels, pixels + static_cast<ptrdiff_t>(stride) * h);
  if (ParamInt(params, kPolarParams[0]) != 0)
    RemapNearest(source.data(), pixels, w, h, stride, points.data());
  else
    RemapBilinear(source.data(), pixels, w, h, stride, points.data());
  f->UnlockBits(&data);
}

void DrawPictureInPercentRect(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !params) return;
  auto* picture =
      static_cast<Image*>(CEffectReferences::Resolve(ParamToken(params, kPictureParams[0]), EffectRefKind::Picture));
  if (!picture) return;
  const int angle = ParamInt(params, kPictureParams[1]);
  // The picture itself is turned, as a bitmap, about its centre.
  if (angle != 0 && picture->GetType() == ImageTypeBitmap) {
    // The cast is valid because the type was tested just above; a metafile skips this branch and
    // is drawn unturned.
    auto* bitmap = static_cast<Bitmap*>(picture);
    CGdiplusDrawing::RotateBitmap(bitmap, static_cast<float>(WidthOf(bitmap)) / 2,
                                  static_cast<float>(HeightOf(bitmap)) / 2, static_cast<float>(angle));
  }
  const double W = WidthOf(f), H = HeightOf(f);
  // Right and Bottom are edges here, unlike in PercentRect: 10 and 30 percent of a width of 400
  // give x 40 and a width of 80, not 120.
  const int l = ParamInt(params, kPictureParams[2]), t = ParamInt(params, kPictureParams[3]);
  const int r = ParamInt(params, kPictureParams[4]), b = ParamInt(params, kPictureParams[5]);
  Graphics g(f);
  g.DrawImage(picture, RectF(static_cast<REAL>(W * l / 100), static_cast<REAL>(H * t / 100),
                             static_cast<REAL>(W * (r - l) / 100), static_cast<REAL>(H * (b - t) / 100)));
}

void DrawLineInPercent(CDC*, RECT* area, Bitmap** frame, void* params) {
  DrawOnFrame(frame, area, params, [&](Graphics& g, const RectF& r) {
    Pen pen = BlockPen(params);
    // The four values are the two end points here.
    g.DrawLine(&pen, r.X, r.Y, r.Width, r.Height);
  });
}

void DrawRectangleInPercent(CDC*, RECT* area, Bitmap** frame, void* params) {
  OutlineAndFill(frame, area, params, false);
}

void DrawEllipseInPercent(CDC*, RECT* area, Bitmap** frame, void* params) { OutlineAndFill(frame, area, params, true); }

void DrawAreaCopyInPercentRect(CDC*, RECT* area, Bitmap** frame, void* params) {
  DrawAreaCopy(frame, area, params, false);
}

void DrawTexturedEllipse(CDC*, RECT* area, Bitmap** frame, void* params) { DrawAreaCopy(frame, area, params, true); }

void DrawPieInPercent(CDC*, RECT* area, Bitmap** frame, void* params) { OutlineAndFillPie(frame, area, params); }
// Forwards to the routine above, so a change there shows in both; the hole variant below is paired
// in the same way.
void DrawPieInPercentTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  DrawPieInPercent(dc, area, frame, params);
}
void DrawPieWithHole(CDC*, RECT* area, Bitmap** frame, void* params) { FillPieWithHole(frame, area, params); }
void DrawPieWithHoleTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  DrawPieWithHole(dc, area, frame, params);
}

// This and the four after it hand back the frame pointer as it came, null included, without
// reading a pixel.
Bitmap** EffectIdleC(CDC*, RECT*, Bitmap** frame, void*) { return frame; }
Bitmap** EffectIdleD(CDC*, RECT*, Bitmap** frame, void*) { return frame; }
Bitmap** EffectIdleE(CDC*, RECT*, Bitmap** frame, void*) { return frame; }
Bitmap** EffectIdleF(CDC*, RECT*, Bitmap** frame, void*) { return frame; }
Bitmap** EffectIdleG(CDC*, RECT*, Bitmap** frame, void*) { return frame; }
