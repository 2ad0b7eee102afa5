// The four-pixel mix of a bilinear read of a 32-bit picture, as the displacing filters' Sample mixes.
#pragma once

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

}  // namespace imaging
