// Inside the CxImage kit: the nearest table entry, the colour-map walk of the colour operations
// and the pixel walk of the neighbourhood filters.
#pragma once

#include "platform/imaging/xImage.h"

namespace imaging {

// The index of the first of `count` table entries nearest to (r, g, b).
BYTE NearestEntry(const RGBQUAD* table, DWORD count, int r, int g, int b);

}  // namespace imaging

template <class Map>
bool CxImage::MapColors(Map map) {
  if (!IsValid()) return false;
  if (m_colors && m_selection.empty()) {
    RGBQUAD* table = GetPalette();
    for (DWORD i = 0; i < m_colors; ++i) {
      const RGBQUAD c = map(table[i]);
      table[i].rgbBlue = c.rgbBlue;
      table[i].rgbGreen = c.rgbGreen;
      table[i].rgbRed = c.rgbRed;
    }
    return true;
  }
  if (!MakeTrueColor()) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    BYTE* p = Row(long(y));
    const BYTE* sel = m_selection.empty() ? nullptr : m_selection.data() + size_t(y) * m_width;
    for (DWORD x = 0; x < m_width; ++x, p += 3) {
      const int s = sel ? sel[x] : 255;
      if (s == 0) continue;
      const RGBQUAD c = map(RGBQUAD{p[0], p[1], p[2], 0});
      if (s == 255) {
        p[0] = c.rgbBlue;
        p[1] = c.rgbGreen;
        p[2] = c.rgbRed;
      } else {
        p[0] = BYTE((c.rgbBlue * s + p[0] * (255 - s)) / 255);
        p[1] = BYTE((c.rgbGreen * s + p[1] * (255 - s)) / 255);
        p[2] = BYTE((c.rgbRed * s + p[2] * (255 - s)) / 255);
      }
    }
  }
  return true;
}

template <class PixelFn>
bool CxImage::ReplaceEachPixel(PixelFn fn) {
  if (!MakeTrueColor()) return false;
  CxImage out;
  if (!out.Copy(*this)) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    BYTE* d = out.Row(long(y));
    for (DWORD x = 0; x < m_width; ++x, d += 3) fn(long(x), long(y), d);
  }
  out.KeepUnselected(*this);
  Transfer(out);
  return true;
}
