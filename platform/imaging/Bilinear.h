// The bilinear read of the displacement filters, shared by the kit's filters and the effects that
// work the same arithmetic straight on a frame's pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/imaging/ColorMath.h"

namespace imaging {

// The 4-byte pixel at (x, y) of a picture of w x h, read bilinear, each byte rounded to the
// nearest; (x, y) lies within the picture (0..w-1, 0..h-1). `row(y)` gives the first byte of row
// y. A read on a whole row or column mixes its two pixels (the third mix would add nothing).
template <class Rows>
inline void BilinearRead(const Rows& row, int w, int h, double x, double y, uint8_t* out) {
  const int x0 = int(x), y0 = int(y);
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  if (fy == 0 || fx == 0) {
    const uint8_t* a = row(y0) + 4 * x0;
    const uint8_t* b = fy == 0 ? row(y0) + 4 * x1 : row(y1) + 4 * x0;
    const double f = fy == 0 ? fx : fy;
    for (int c = 0; c < 4; ++c) out[c] = Clamp8(int(a[c] + (b[c] - a[c]) * f + 0.5));
    return;
  }
  const uint8_t* p00 = row(y0) + 4 * x0;
  const uint8_t* p10 = row(y0) + 4 * x1;
  const uint8_t* p01 = row(y1) + 4 * x0;
  const uint8_t* p11 = row(y1) + 4 * x1;
  for (int c = 0; c < 4; ++c) {
    const double top = p00[c] + (p10[c] - p00[c]) * fx;
    const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
    out[c] = Clamp8(int(top + (bottom - top) * fy + 0.5));
  }
}

}  // namespace imaging
