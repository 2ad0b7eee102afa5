// A test picture of four coloured quarters (red top left, green top right, blue bottom left, white
// bottom right, as stored), and which colour each quarter of a bitmap shows: where a picture is
// turned or mirrored, the quarters tell how.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

namespace quarters {

enum Quarter : uint32_t { kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF };

// The quarter colour nearest to a colour (0xRRGGBB in the low bytes).
inline uint32_t NearestQuarter(uint32_t rgb) {
  const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t q : {kRed, kGreen, kBlue, kWhite}) {
    const int dr = r - int(q >> 16), dg = g - int((q >> 8) & 0xFF), db = b - int(q & 0xFF);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = q;
  }
  return best;
}

// The quarter colour nearest to a pixel.
inline uint32_t QuarterAt(Gdiplus::Bitmap* b, int x, int y) {
  Gdiplus::Color c;
  b->GetPixel(x, y, &c);
  return NearestQuarter(c.GetValue() & 0xFFFFFF);
}

// The colours of the four quarters of a bitmap: top left, top right, bottom left, bottom right.
inline std::vector<uint32_t> Quarters(Gdiplus::Bitmap* b) {
  const int w = static_cast<int>(b->GetWidth()), h = static_cast<int>(b->GetHeight());
  return {QuarterAt(b, w / 4, h / 4), QuarterAt(b, 3 * w / 4, h / 4), QuarterAt(b, w / 4, 3 * h / 4),
          QuarterAt(b, 3 * w / 4, 3 * h / 4)};
}

}  // namespace quarters
