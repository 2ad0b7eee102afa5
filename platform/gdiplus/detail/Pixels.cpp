/*
 * Converts pixels between the 32-, 24- and 16-bit and indexed layouts, with straight 32-bit ARGB
 * as the common form in the middle. ConvertBlock first tries plain copies and direct loops;
 * remaining pairs go row by row through RowToArgb into a line buffer and out again through
 * RowFromArgb. The opacity tests tell callers whether alpha matters, and StoreOpaque may remember
 * its answer in the store. Formats and strides are taken as given, so callers must pass buffers
 * that fit them.
 */
#include "platform/gdiplus/detail/Pixels.h"

#include <cstring>

#include "platform/gdiplus/Image.h"

namespace Gdiplus::detail {
namespace {

// Rounded c * a / 255 without a division, for values up to 255. For c = 200 and a = 128: t =
// 25728, t >> 8 = 100, and 25828 >> 8 = 100, where the exact value is 100.4.
inline uint32_t Mul255(uint32_t c, uint32_t a) {
  uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

// Pixel data may hold an index beyond a short palette; it reads as opaque black instead of running
// past the end.
inline ARGB PaletteAt(const std::vector<ARGB>& palette, uint32_t index) {
  return index < palette.size() ? palette[index] : 0xFF000000u;
}

// Searches for the smallest sum of squared differences over alpha, red, green and blue. On a tie
// the lower index wins, an exact match ends the search, and an empty palette gives 0. Entries past
// 256 are left out because the result is one byte.
BYTE NearestIndex(const std::vector<ARGB>& palette, ARGB c) {
  if (palette.empty()) return 0;
  int best = 0;
  // Negative means that nothing has been compared yet, so the first entry is taken whatever its
  // distance.
  long bestD = -1;
  int a = c >> 24, r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    ARGB p = palette[i];
    long da = a - int(p >> 24), dr = r - int((p >> 16) & 0xff), dg = g - int((p >> 8) & 0xff), db = b - int(p & 0xff);
    long d = da * da + dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<BYTE>(best);
}

// Reads byte by byte, low byte first, so the address needs no alignment.
inline uint16_t Rd16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Wr16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 = 255
// and 16 becomes 128 | 4 = 132. A plain shift would leave white at 248.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// The same for six bits: 63 becomes 252 | 3 = 255.
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

// Scales each colour by its alpha: 0x80FF8000 becomes 0x80804000. The input and output may be the
// same row. Alpha 255 and 0 are handled apart, which spares the arithmetic for the commonest
// pixels and clears the colour of fully transparent ones.
void PremultiplyRow(const uint32_t* in, uint32_t* out, INT count) {
  for (INT i = 0; i < count; ++i) {
    uint32_t p = in[i];
    uint32_t a = p >> 24;
    if (a == 255) {
      out[i] = p;
    } else if (a == 0) {
      out[i] = 0;
    } else {
      out[i] =
          (a << 24) | (Mul255((p >> 16) & 0xff, a) << 16) | (Mul255((p >> 8) & 0xff, a) << 8) | Mul255(p & 0xff, a);
    }
  }
}

// Reverses PremultiplyRow up to rounding: 0x80804000 gives back 0x80FF8000. The colour of fully
// transparent pixels cannot be recovered and becomes 0; that case also keeps the division below
// from dividing by zero.
void UnpremultiplyRow(const uint32_t* in, uint32_t* out, INT count) {
  for (INT i = 0; i < count; ++i) {
    uint32_t p = in[i];
    uint32_t a = p >> 24;
    if (a == 255) {
      out[i] = p;
    } else if (a == 0) {
      out[i] = 0;
    } else {
      // Adding half of alpha rounds to nearest. The cap is for colours larger than their alpha,
      // which valid premultiplied data does not have: 200 at alpha 100 would come to 510 and spill
      // into the next channel.
      auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      out[i] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
    }
  }
}

// The strides are in bytes and x is in pixels. An empty block counts as opaque.
bool BlockOpaque(const BYTE* scan0, INT stride, INT x, INT y, INT w, INT h) {
  for (INT j = 0; j < h; ++j) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(scan0 + static_cast<ptrdiff_t>(y + j) * stride) + x;
    // ANDs a whole row together: a single alpha below 255 clears at least one of the top eight
    // bits, so one test per row is enough.
    uint32_t all = 0xff000000u;
    for (INT i = 0; i < w; ++i) all &= row[i];
    if ((all & 0xff000000u) != 0xff000000u) return false;
  }
  return true;
}

// Answers for a rectangle, but only the 32-bit formats with alpha look at its pixels; the other
// formats are judged by format or palette alone.
bool StoreOpaque(const PixelStore& s, INT x, INT y, INT w, INT h) {
  switch (s.format) {
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB: {
      // The flag speaks for the whole picture, so it holds for any part of it too. Code that
      // writes transparent pixels into the store has to clear it.
      if (s.opaqueKnown) return true;
      bool opaque = BlockOpaque(s.scan0, s.stride, x, y, w, h);
      // Remember a whole picture found opaque, while no lock is out on it. Only pixels this
      // store owns: a caller may write its own buffer at any time.
      if (opaque && s.OwnsPixels() && !s.locked && x == 0 && y == 0 && w == s.width && h == s.height)
        s.opaqueKnown = true;
      return opaque;
    }
    // Answers false without looking at the alpha bits, so callers take the path that respects
    // alpha.
    case PixelFormat16bppARGB1555: return false;
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
      // Looks at the palette and not at the indices used, so one unused transparent entry makes
      // the answer false. An empty palette counts as opaque, in line with the opaque black that
      // PaletteAt then returns.
      for (ARGB c : s.palette)
        if ((c >> 24) != 255) return false;
      return true;
    default: return true;
  }
}

// Reads count pixels starting at pixel x0, not byte x0, into straight ARGB. Formats without alpha
// come out with alpha 255.
void RowToArgb(const BYTE* row, PixelFormat format, INT x0, INT count, const std::vector<ARGB>& palette, ARGB* out) {
  switch (format) {
    case PixelFormat32bppARGB: std::memcpy(out, row + x0 * 4, static_cast<size_t>(count) * 4); break;
    case PixelFormat32bppRGB: {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(row) + x0;
      for (INT i = 0; i < count; ++i) out[i] = p[i] | 0xff000000u;
      break;
    }
    case PixelFormat32bppPARGB: UnpremultiplyRow(reinterpret_cast<const uint32_t*>(row) + x0, out, count); break;
    case PixelFormat24bppRGB: {
      const BYTE* p = row + x0 * 3;
      for (INT i = 0; i < count; ++i, p += 3)
        out[i] = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      break;
    }
    case PixelFormat16bppRGB555:
      for (INT i = 0; i < count; ++i) {
        uint32_t v = Rd16(row + (x0 + i) * 2);
        out[i] = 0xff000000u | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
      }
      break;
    case PixelFormat16bppRGB565:
      for (INT i = 0; i < count; ++i) {
        uint32_t v = Rd16(row + (x0 + i) * 2);
        out[i] = 0xff000000u | (Expand5((v >> 11) & 31) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
      }
      break;
    case PixelFormat16bppARGB1555:
      for (INT i = 0; i < count; ++i) {
        uint32_t v = Rd16(row + (x0 + i) * 2);
        // The top bit is the whole alpha, either 0 or 255. The colour is kept even where the pixel
        // is transparent.
        out[i] = ((v & 0x8000) ? 0xff000000u : 0) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) |
                 Expand5(v & 31);
      }
      break;
    case PixelFormat16bppGrayScale:
      for (INT i = 0; i < count; ++i) {
        // Only the high byte of the 16-bit grey survives.
        uint32_t g = Rd16(row + (x0 + i) * 2) >> 8;
        out[i] = 0xff000000u | (g << 16) | (g << 8) | g;
      }
      break;
    case PixelFormat8bppIndexed:
      for (INT i = 0; i < count; ++i) out[i] = PaletteAt(palette, row[x0 + i]);
      break;
    case PixelFormat4bppIndexed:
      for (INT i = 0; i < count; ++i) {
        INT x = x0 + i;
        BYTE b = row[x >> 1];
        // The left pixel of each pair sits in the high four bits.
        out[i] = PaletteAt(palette, (x & 1) ? (b & 0x0f) : (b >> 4));
      }
      break;
    case PixelFormat1bppIndexed:
      for (INT i = 0; i < count; ++i) {
        INT x = x0 + i;
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        out[i] = PaletteAt(palette, (row[x >> 3] >> (7 - (x & 7))) & 1);
      }
      break;
    // An unknown format reads as transparent black, so the output is defined all the same.
    default: std::memset(out, 0, static_cast<size_t>(count) * 4); break;
  }
}

// The counterpart of RowToArgb. Formats without alpha drop it without blending, and indexed ones
// take the nearest palette entry with no dithering.
void RowFromArgb(const ARGB* in, INT count, PixelFormat format, INT x0, BYTE* row, const std::vector<ARGB>& palette) {
  switch (format) {
    case PixelFormat32bppARGB: std::memcpy(row + x0 * 4, in, static_cast<size_t>(count) * 4); break;
    case PixelFormat32bppRGB: {
      uint32_t* p = reinterpret_cast<uint32_t*>(row) + x0;
      for (INT i = 0; i < count; ++i) p[i] = in[i] | 0xff000000u;
      break;
    }
    case PixelFormat32bppPARGB: PremultiplyRow(in, reinterpret_cast<uint32_t*>(row) + x0, count); break;
    case PixelFormat24bppRGB: {
      BYTE* p = row + x0 * 3;
      for (INT i = 0; i < count; ++i, p += 3) {
        p[0] = static_cast<BYTE>(in[i]);
        p[1] = static_cast<BYTE>(in[i] >> 8);
        p[2] = static_cast<BYTE>(in[i] >> 16);
      }
      break;
    }
    case PixelFormat16bppRGB555:
      for (INT i = 0; i < count; ++i) {
        ARGB c = in[i];
        // Keeps the top five bits of each channel by cutting off the rest: red sits in bits 16 to
        // 23, so c >> 19 leaves its upper five.
        Wr16(row + (x0 + i) * 2,
             static_cast<uint16_t>((((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31)));
      }
      break;
    case PixelFormat16bppRGB565:
      for (INT i = 0; i < count; ++i) {
        ARGB c = in[i];
        Wr16(row + (x0 + i) * 2,
             static_cast<uint16_t>((((c >> 19) & 31) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31)));
      }
      break;
    case PixelFormat16bppARGB1555:
      for (INT i = 0; i < count; ++i) {
        ARGB c = in[i];
        // One bit of alpha is left, so 128 and above become opaque and the rest transparent.
        uint16_t a = (c >> 24) >= 128 ? 0x8000 : 0;
        Wr16(row + (x0 + i) * 2,
             static_cast<uint16_t>(a | (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31)));
      }
      break;
    case PixelFormat16bppGrayScale:
      for (INT i = 0; i < count; ++i) {
        ARGB c = in[i];
        // The weights 77, 150 and 29 add up to 256, so white stays 255 after the shift.
        uint32_t g = (((c >> 16) & 0xff) * 77 + ((c >> 8) & 0xff) * 150 + (c & 0xff) * 29) >> 8;
        // Multiplying by 257 repeats the byte in both halves, 255 giving 65535, so RowToArgb gets
        // the same grey back from the high byte.
        Wr16(row + (x0 + i) * 2, static_cast<uint16_t>(g * 257));
      }
      break;
    case PixelFormat8bppIndexed: {
      // Remembers the last colour and its index, since a palette search per pixel is slow and runs
      // of one colour are common. The starting pair must belong together, hence the lookup of 0
      // before the loop.
      ARGB lastIn = 0;
      BYTE lastOut = NearestIndex(palette, 0);
      for (INT i = 0; i < count; ++i) {
        if (in[i] != lastIn) {
          lastIn = in[i];
          lastOut = NearestIndex(palette, lastIn);
        }
        row[x0 + i] = lastOut;
      }
      break;
    }
    case PixelFormat4bppIndexed:
      for (INT i = 0; i < count; ++i) {
        INT x = x0 + i;
        BYTE v = NearestIndex(palette, in[i]) & 0x0f;
        BYTE& b = row[x >> 1];
        // Two pixels share the byte, so the neighbour's four bits are kept.
        b = (x & 1) ? static_cast<BYTE>((b & 0xf0) | v) : static_cast<BYTE>((b & 0x0f) | (v << 4));
      }
      break;
    case PixelFormat1bppIndexed:
      for (INT i = 0; i < count; ++i) {
        INT x = x0 + i;
        BYTE v = NearestIndex(palette, in[i]) & 1;
        BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
        BYTE& b = row[x >> 3];
        // Changes this pixel's bit alone; the other seven in the byte stay as they are.
        b = v ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
      }
      break;
    default: break;
  }
}

// Converts a w x h block from (srcX, first row) to (dstX, first row). The cheapest fitting path is
// taken, from raw copies down to the general row route. The source and destination must not
// overlap, because memcpy is used. Row offsets are computed as ptrdiff_t, so a negative stride
// walks upwards.
void ConvertBlock(const BYTE* src, INT srcStride, PixelFormat srcFormat, const std::vector<ARGB>& srcPalette, INT srcX,
                  BYTE* dst, INT dstStride, PixelFormat dstFormat, const std::vector<ARGB>& dstPalette, INT dstX, INT w,
                  INT h) {
  if (w <= 0 || h <= 0) return;
  INT bpp = static_cast<INT>(GetPixelFormatSize(srcFormat));
  bool sameLayout =
      srcFormat == dstFormat && bpp >= 8 && (!IsIndexedPixelFormat(srcFormat) || srcPalette == dstPalette);
  // Pixels smaller than a byte can be copied raw only when both sides start on a byte boundary,
  // hence the two zero tests. With differing palettes the same index would mean another colour.
  if (srcFormat == dstFormat && bpp < 8 && srcX == 0 && dstX == 0 && srcPalette == dstPalette) {
    // Rounded up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3.
    size_t bytes = (static_cast<size_t>(w) * static_cast<size_t>(bpp) + 7) / 8;
    for (INT y = 0; y < h; ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride, src + static_cast<ptrdiff_t>(y) * srcStride, bytes);
    return;
  }
  if (sameLayout) {
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(bpp / 8);
    for (INT y = 0; y < h; ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride + dstX * (bpp / 8),
                  src + static_cast<ptrdiff_t>(y) * srcStride + srcX * (bpp / 8), bytes);
    return;
  }
  // Direct loops for the frame formats.
  if ((srcFormat == PixelFormat32bppARGB || srcFormat == PixelFormat32bppRGB) && dstFormat == PixelFormat24bppRGB) {
    for (INT y = 0; y < h; ++y) {
      const BYTE* s = src + static_cast<ptrdiff_t>(y) * srcStride + srcX * 4;
      BYTE* d = dst + static_cast<ptrdiff_t>(y) * dstStride + dstX * 3;
      INT x = 0;
      // Four pixels at a time: four 32-bit reads packed into three 32-bit writes.
      for (; x + 4 <= w; x += 4, s += 16, d += 12) {
        uint32_t p0, p1, p2, p3;
        // memcpy is used for the reads and writes because a 24-bit destination is often not
        // aligned to four bytes.
        std::memcpy(&p0, s, 4);
        std::memcpy(&p1, s + 4, 4);
        std::memcpy(&p2, s + 8, 4);
        std::memcpy(&p3, s + 12, 4);
        // In memory order the three words hold B0 G0 R0 B1, then G1 R1 B2 G2, then R2 B3 G3 R3;
        // the alpha bytes drop out.
        uint32_t w0 = (p0 & 0xffffffu) | (p1 << 24);
        uint32_t w1 = ((p1 >> 8) & 0xffffu) | (p2 << 16);
        uint32_t w2 = ((p2 >> 16) & 0xffu) | (p3 << 8);
        std::memcpy(d, &w0, 4);
        std::memcpy(d + 4, &w1, 4);
        std::memcpy(d + 8, &w2, 4);
      }
      // The up to three pixels left over when the width is not a multiple of four.
      for (; x < w; ++x, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
    return;
  }
  // The last condition keeps out ARGB to PARGB, which has to multiply by alpha and so takes the
  // general route below.
  if ((srcFormat == PixelFormat32bppRGB || srcFormat == PixelFormat32bppARGB) &&
      (dstFormat == PixelFormat32bppRGB || dstFormat == PixelFormat32bppARGB || dstFormat == PixelFormat32bppPARGB) &&
      (srcFormat == PixelFormat32bppRGB || dstFormat == PixelFormat32bppRGB)) {
    // Either side without alpha: the pixels come out opaque.
    for (INT y = 0; y < h; ++y) {
      const uint32_t* s = reinterpret_cast<const uint32_t*>(src + static_cast<ptrdiff_t>(y) * srcStride) + srcX;
      uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride) + dstX;
      for (INT x = 0; x < w; ++x) d[x] = s[x] | 0xff000000u;
    }
    return;
  }
  if (srcFormat == PixelFormat24bppRGB && (dstFormat == PixelFormat32bppRGB || dstFormat == PixelFormat32bppARGB)) {
    for (INT y = 0; y < h; ++y) {
      const BYTE* s = src + static_cast<ptrdiff_t>(y) * srcStride + srcX * 3;
      uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<ptrdiff_t>(y) * dstStride) + dstX;
      for (INT x = 0; x < w; ++x, s += 3) d[x] = 0xff000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
    }
    return;
  }
  // One row of straight ARGB, reused for the whole block, so extra memory does not grow with the
  // height.
  std::vector<ARGB> line(static_cast<size_t>(w));
  for (INT y = 0; y < h; ++y) {
    RowToArgb(src + static_cast<ptrdiff_t>(y) * srcStride, srcFormat, srcX, w, srcPalette, line.data());
    RowFromArgb(line.data(), w, dstFormat, dstX, dst + static_cast<ptrdiff_t>(y) * dstStride, dstPalette);
  }
}

// Formats that are not indexed get an empty palette.
std::vector<ARGB> DefaultPalette(PixelFormat format) {
  std::vector<ARGB> p;
  if (format == PixelFormat1bppIndexed) {
    p = {0xff000000u, 0xffffffffu};
  } else if (format == PixelFormat4bppIndexed) {
    p = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xff808080,
         0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
  } else if (format == PixelFormat8bppIndexed) {
    // The 16 VGA colours, a 6x6x6 colour cube, then greys to fill 256 entries.
    p = DefaultPalette(PixelFormat4bppIndexed);
    // Steps of 51 run from 0 to 5 * 51 = 255. The cube adds 216 colours to the first 16, which
    // makes 232 and leaves 24 places for greys.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(Color::MakeARGB(255, BYTE(r * 51), BYTE(g * 51), BYTE(b * 51)));
    for (int i = 0; p.size() < 256; ++i) {
      BYTE v = static_cast<BYTE>(8 + i * 248 / 23);
      p.push_back(Color::MakeARGB(255, v, v, v));
    }
  }
  return p;
}

}  // namespace Gdiplus::detail
