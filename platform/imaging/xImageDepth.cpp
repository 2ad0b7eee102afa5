// CxImage depth changes: reduction to a palette with optional error diffusion, expansion, and
// dithering to black and white.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/ColorMath.h"
#include "platform/imaging/xImageInternal.h"

using imaging::Clamp8;

// Gives each pixel the nearest entry of the new palette. A depth above the present one is refused,
// but an equal depth is accepted and fits the picture to another palette.
bool CxImage::DecreaseBpp(DWORD bits, bool errorDiffusion, const RGBQUAD* palette, DWORD colorCount) {
  if (!IsValid() || (bits != 1 && bits != 4 && bits != 8) || bits > m_bpp) return false;
  CxImage out;
  if (!out.Create(m_width, m_height, bits)) return false;
  // Only the entries the caller supplied take part in the search, so a short palette never yields
  // an index beyond its end.
  DWORD count = out.m_colors;
  if (palette) {
    if (colorCount && colorCount < count) count = colorCount;
    out.SetPalette(palette, count);
  } else {
    out.SetStdPalette();
  }
  const RGBQUAD* table = out.GetPalette();
  const long w = long(m_width);
  // Errors carried to the current and the next row, three channels each, with a pixel of margin.
  std::vector<int> errNow, errNext;
  if (errorDiffusion) {
    // Column x is stored at x + 1, so the neighbours to the left and right exist at both ends of a
    // row without a bounds test.
    errNow.assign(size_t(w + 2) * 3, 0);
    errNext.assign(size_t(w + 2) * 3, 0);
  }
  // Top row first, so the error flows down the picture as it is seen.
  for (long y = long(m_height) - 1; y >= 0; --y) {
    for (long x = 0; x < w; ++x) {
      const RGBQUAD c = RawColor(x, y);
      int want[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
      if (errorDiffusion) {
        // Errors are held in sixteenths and divided only here, which keeps the fractions while
        // contributions add up.
        for (int k = 0; k < 3; ++k) want[k] = Clamp8(want[k] + errNow[size_t(x + 1) * 3 + k] / 16);
      }
      const int index = imaging::NearestEntry(table, count, want[0], want[1], want[2]);
      out.RawSetIndex(x, y, BYTE(index));
      if (errorDiffusion) {
        const int got[3] = {table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue};
        // The error is shared as 7, 3, 5 and 1 sixteenths. An error of 32 sends 14 to the right, 6
        // below left, 10 below and 2 below right, 32 in total.
        for (int k = 0; k < 3; ++k) {
          const int e = want[k] - got[k];
          errNow[size_t(x + 2) * 3 + k] += e * 7;
          errNext[size_t(x) * 3 + k] += e * 3;
          errNext[size_t(x + 1) * 3 + k] += e * 5;
          errNext[size_t(x + 2) * 3 + k] += e;
        }
      }
    }
    if (errorDiffusion) {
      // The next row's errors become current, and the old buffer is cleared for reuse.
      errNow.swap(errNext);
      std::fill(errNext.begin(), errNext.end(), 0);
    }
  }
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  // Indices change meaning with the new palette, so transparency is carried over as a colour and
  // the background is matched to its nearest entry. Both must be read before Transfer replaces
  // this image.
  out.m_transColor = GetTransColor();
  out.m_transColorSet = IsTransparent();
  if (m_bkgndColorSet || m_bkgndIndex >= 0) {
    const RGBQUAD b = GetOutsideColor();
    out.m_bkgndIndex = imaging::NearestEntry(table, count, b.rgbRed, b.rgbGreen, b.rgbBlue);
  }
  Transfer(out);
  return true;
}

bool CxImage::IncreaseBpp(DWORD bits) {
  if (!IsValid() || (bits != 4 && bits != 8 && bits != 24) || bits < m_bpp) return false;
  if (bits == m_bpp) return true;
  if (bits == 24) return MakeTrueColor();
  CxImage out;
  if (!out.Create(m_width, m_height, bits)) return false;
  // The old palette moves along and indices are copied unchanged, so every pixel keeps its exact
  // colour.
  out.SetPalette(GetPalette(), m_colors);
  for (long y = 0; y < long(m_height); ++y) {
    for (long x = 0; x < long(m_width); ++x) out.RawSetIndex(x, y, RawIndex(x, y));
  }
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  out.CopyAttributes(*this);
  Transfer(out);
  return true;
}

// Method 0 spreads each pixel's error to its neighbours; any other method compares against a
// repeating 4 by 4 pattern.
bool CxImage::Dither(long method) {
  if (!IsValid()) return false;
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  CxImage out;
  if (!out.Create(m_width, m_height, 1)) return false;
  out.SetStdPalette();
  const long w = long(m_width);
  std::vector<int> errNow(size_t(w + 2), 0), errNext(size_t(w + 2), 0);
  for (long y = long(m_height) - 1; y >= 0; --y) {
    const long row = long(m_height) - 1 - y;  // counted from the top
    for (long x = 0; x < w; ++x) {
      const RGBQUAD c = RawColor(x, y);
      const int g = imaging::Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
      if (method != 0) {
        // Pattern entry 0 turns white from grey 8 and entry 15 from grey 248, so pure black stays
        // black and pure white stays white everywhere.
        if (g * 16 > kBayer[row % 4][x % 4] * 255 + 127) out.RawSetIndex(x, y, 1);
        continue;
      }
      // The sum is left unclamped so that no error is lost. A first pixel of grey 100 becomes
      // black and passes 700 sixteenths, or 43, to its right neighbour.
      const int want = g + errNow[size_t(x + 1)] / 16;
      const int got = want > 127 ? 255 : 0;
      if (got) out.RawSetIndex(x, y, 1);
      const int e = want - got;
      errNow[size_t(x + 2)] += e * 7;
      errNext[size_t(x)] += e * 3;
      errNext[size_t(x + 1)] += e * 5;
      errNext[size_t(x + 2)] += e;
    }
    errNow.swap(errNext);
    std::fill(errNext.begin(), errNext.end(), 0);
  }
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  Transfer(out);
  return true;
}
