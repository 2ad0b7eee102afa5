/*
 * Splits interleaved pixels into three planes, filters each into a separate result and writes it
 * back into the same buffer. FilterPlane needs the unfiltered neighbours of every pixel, so it
 * must not write into its source. It keeps no state besides m_blend.
 */
#include "ReUse/SobelFilter.h"

#include <cmath>

void CSobelFilter::Apply(int width, int height, BYTE* pixels) const {
  if (!pixels || width < 1 || height < 1) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

  SobelPlane planes[3];
  for (int c = 0; c < 3; ++c) {
    planes[c].width = width;
    planes[c].height = height;
    planes[c].pixels.resize(count);
    for (size_t i = 0; i < count; ++i) planes[c].pixels[i] = pixels[i * 3 + c];
  }
  for (int c = 0; c < 3; ++c) {
    SobelPlane result;
    FilterPlane(planes[c], result);
    for (size_t i = 0; i < count; ++i) pixels[i * 3 + c] = result.pixels[i];
  }
}

void CSobelFilter::FilterPlane(const SobelPlane& source, SobelPlane& destination) const {
  // The destination is emptied before the source is checked, so the two must be different objects.
  destination.width = 0;
  destination.height = 0;
  destination.pixels.clear();
  const int w = source.width;
  const int h = source.height;
  if (w < 1 || h < 1 || source.pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  destination.width = w;
  destination.height = h;
  destination.pixels.resize(source.pixels.size());

  const BYTE* src = source.pixels.data();
  auto at = [src, w](int x, int y) { return static_cast<int>(src[static_cast<size_t>(y) * w + x]); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int m = 0;
      if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
        // Left column weighs +1 +2 +1, right column -1 -2 -1; row above -1 -2 -1, row below +1 +2 +1.
        const int gx = (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1)) -
                       (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1));
        const int gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                       (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
        m = static_cast<int>(std::sqrt(static_cast<double>(gx * gx + gy * gy)));
        // Each gradient can reach 1020, so the strength can reach 1442 and has to be capped to fit
        // a byte.
        if (m > 255) m = 255;
      }
      const int s = at(x, y);
      // Border pixels, with strength 0, come out white, or at half their value when blending.
      // Strength 100 over source 51 gives 75.5, stored as 75.
      const int out = m_blend ? static_cast<int>(m * 0.5 + s * 0.5) : 255 - m;
      destination.pixels[static_cast<size_t>(y) * w + x] = static_cast<BYTE>(out);
    }
  }
}
