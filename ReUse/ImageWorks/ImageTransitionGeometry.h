// Measures shared by the picture transition engine's files: the target rectangle of a step, the
// size of a picture, products of a step's fraction, and the placement of a picture by fit mode.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/gdiplus.h"

namespace image_special {

// A memory picture larger than this (per side, in all) is not made: no frame needs one.
constexpr int64_t kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

// The target rectangle of a step: left, top, right, bottom, width and height.
struct Frame {
  int L = 0, T = 0, R = 0, B = 0, W = 0, H = 0;
};

// Coordinates beyond this lie outside every frame; keeping within it leaves room for the shapes'
// arithmetic.
constexpr int64_t kMaxCoordinate = int64_t(1) << 30;

// False for a rectangle that is turned inside out, too large for a memory picture or far outside
// any frame.
inline bool Measure(const RECT& r, Frame* f) {
  const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) return false;
  for (int64_t v : {int64_t(r.left), int64_t(r.top), int64_t(r.right), int64_t(r.bottom)})
    if (v < -kMaxCoordinate || v > kMaxCoordinate) return false;
  *f = Frame{static_cast<int>(r.left),   static_cast<int>(r.top), static_cast<int>(r.right),
             static_cast<int>(r.bottom), static_cast<int>(w),     static_cast<int>(h)};
  return true;
}

// The picture's size in pixels; false (and 0 x 0) for no picture or one without pixels.
inline bool PictureSize(Gdiplus::Image* picture, int* width, int* height) {
  *width = *height = 0;
  if (!picture) return false;
  const UINT w = picture->GetWidth(), h = picture->GetHeight();
  if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// a x b / c, multiplications first, the division truncating; 0 when c is 0.
inline int Scale(uint64_t a, uint64_t b, uint64_t c) {
  if (c == 0) return 0;
  const uint64_t v = a * b / c;
  return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

inline bool FitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// Where a picture of pw x ph goes in the rectangle: mode 0 centred at its natural size, 1 fitted
// keeping its aspect, 2 stretched, 3 the tile rectangle (its right at pw when the rectangle is at
// least that wide, its bottom at ph when at least that high). False for another mode, an empty
// picture or coordinates beyond an int.
inline bool PlaceRect(const RECT& rect, int mode, int pw, int ph, RECT* out) {
  if (pw <= 0 || ph <= 0) return false;
  int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  const int64_t w = r - l, h = b - t;
  switch (mode) {
    case 0:
      if (w < pw) {
        l -= (pw - w) / 2;
        r += (pw - w) / 2;
      } else {
        l += (w - pw) / 2;
        r -= (w - pw) / 2;
      }
      if (h < ph) {
        t -= (ph - h) / 2;
        b += (ph - h) / 2;
      } else {
        t += (h - ph) / 2;
        b -= (h - ph) / 2;
      }
      break;
    case 1:
      if (int64_t(pw) * h < int64_t(ph) * w) {
        const int64_t nw = int64_t(pw) * h / ph;
        l += (w - nw) / 2;
        r -= (w - nw) / 2;
      } else {
        const int64_t nh = int64_t(ph) * w / pw;
        t += (h - nh) / 2;
        b -= (h - nh) / 2;
      }
      break;
    case 2: break;
    case 3:
      if (w >= pw) r = pw;
      if (h >= ph) b = ph;
      break;
    default: return false;
  }
  if (!FitsInt(l) || !FitsInt(t) || !FitsInt(r) || !FitsInt(b) || !FitsInt(r - l) || !FitsInt(b - t)) return false;
  *out = RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
  return true;
}

// Draws a picture of pw x ph into the rectangle by the fit mode through draw(destination). Mode 3
// draws one tile per column and row of the rectangle, counted from the DC origin; tiles that fall
// outside the DC's visible area are skipped. 1 when the mode is known and the picture has pixels.
template <class Draw>
int PlacePicture(HDC dc, const RECT& rect, int mode, int pw, int ph, Draw draw) {
  RECT placed;
  if (!PlaceRect(rect, mode, pw, ph, &placed)) return 0;
  if (mode != 3) {
    draw(placed);
    return 1;
  }
  const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
  const int64_t tw = int64_t(placed.right) - placed.left, th = int64_t(placed.bottom) - placed.top;
  const int64_t cols = (w + pw - 1) / pw, rows = (h + ph - 1) / ph;
  if (tw <= 0 || th <= 0 || cols <= 0 || rows <= 0) return 1;
  RECT box;
  const int kind = GetClipBox(dc, &box);
  if (kind == ERROR || kind == NULLREGION) return 1;
  const int64_t i0 = std::max<int64_t>(0, box.left / tw),
                i1 = std::min<int64_t>(cols - 1, (int64_t(box.right) - 1) / tw);
  const int64_t j0 = std::max<int64_t>(0, box.top / th),
                j1 = std::min<int64_t>(rows - 1, (int64_t(box.bottom) - 1) / th);
  for (int64_t j = j0; j <= j1; ++j)
    for (int64_t i = i0; i <= i1; ++i) {
      const int64_t x = tw * i, y = th * j;
      if (!FitsInt(x + tw) || !FitsInt(y + th)) continue;
      draw(RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + tw), static_cast<LONG>(y + th)});
    }
  return 1;
}

// AlphaBlend(dest, 0, 0, w, h, source, xs, ys, w, h) with the constant alpha `alpha` and no
// alpha of the source's own, split over the machine's cores: every byte of dest becomes
// (source byte x alpha + dest byte x (255 - alpha) + 127) / 255, exactly as AlphaBlend makes it.
// Only where both are 32-bit pictures of memory DCs, dest unclipped, and both rectangles wholly in
// their pictures; false (nothing done) otherwise, for AlphaBlend to do.
bool BlendOnCores(HDC dest, int w, int h, HDC source, int xs, int ys, BYTE alpha);

}  // namespace image_special
