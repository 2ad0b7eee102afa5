// Bilinear reads of 32-bit pictures, shared by the kit's displacing filters and the effects that
// work the same arithmetic straight on a frame's pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/imaging/ColorMath.h"

namespace imaging {

// Mixes four neighbouring B, G, R, A pixels, p00 and p10 side by side and p01 and p11 the pair
// below them, at the fractions fx across and fy down: each channel mixed across first, then down,
// in doubles, rounded and held to 0..255.
inline void BilinearPixel(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, double fx,
                          double fy, uint8_t* out) {
  // Four opaque pixels mix to opaque: 255 + 0 * f is 255 at every step.
  const int channels = (p00[3] & p10[3] & p01[3] & p11[3]) == 255 ? 3 : 4;
  if (channels == 3) out[3] = 255;
  for (int c = 0; c < channels; ++c) {
    const double top = p00[c] + (p10[c] - p00[c]) * fx;
    const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
    out[c] = Clamp8(int(top + (bottom - top) * fy + 0.5));
  }
}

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
  BilinearPixel(row(y0) + 4 * x0, row(y0) + 4 * x1, row(y1) + 4 * x0, row(y1) + 4 * x1, fx, fy, out);
}

// BilinearRead at each of n places (xs[i], ys[i]) of a picture of w x h whose rows start at
// `pixels`, `stride` bytes apart, into the 4-byte pixels from `out`: the same bytes, the four
// channels of a pixel mixed at once where the processor has AVX2 (the same steps in doubles).
void BilinearReadRow(const uint8_t* pixels, ptrdiff_t stride, int w, int h, const double* xs, const double* ys, int n,
                     uint8_t* out);

}  // namespace imaging
