// Block transfers: BitBlt and its ternary raster operations, StretchBlt, PatBlt, AlphaBlend,
// TransparentBlt and the DIB-to-device calls.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiObjects.h"

namespace gdi {

namespace {

bool UsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
bool UsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

inline DWORD Rop3(BYTE code, DWORD p, DWORD s, DWORD d) {
  switch (code) {
    case 0xCC: return s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x33: return ~s;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0xC0: return p & s;
    case 0x44: return s & ~d;
    case 0xBB: return ~s | d;
    case 0x11: return ~(s | d);
    case 0xFB: return p | ~s | d;
    default: break;
  }
  DWORD r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// A source of pixels for a transfer: a store, with what a monochrome store or a monochrome
// destination needs for colour conversion.
struct Source {
  Surface s;
  COLORREF bkColor = 0xFFFFFF;  // the source DC's background colour (colour to monochrome)
};

// Pattern colour for a pixel of the destination's brush.
struct PatternSource {
  bool solid = true;
  DWORD color = 0;
  std::vector<DWORD> pixels;
  int pw = 1, ph = 1, orgX = 0, orgY = 0;
  DWORD At(int x, int y) const {
    if (solid) return color;
    int px = ((x - orgX) % pw + pw) % pw, py = ((y - orgY) % ph + ph) % ph;
    return pixels[size_t(py) * pw + px];
  }
};

PatternSource MakePattern(DcObj& dc) {
  PatternSource ps;
  const BrushObj* b = dc.st.brush.get();
  if (!b || b->style == BS_NULL) {
    ps.color = 0;
    return ps;
  }
  if (b->style == BS_SOLID) {
    ps.color = ColorToPixel(b->dcBrush ? dc.st.dcBrushColor : b->color);
    return ps;
  }
  // Hatched and pattern brushes: paint one tile through the ordinary brush fill.
  int w = b->style == BS_HATCHED ? 8 : b->pw, h = b->style == BS_HATCHED ? 8 : b->ph;
  ps.solid = false;
  ps.pw = w;
  ps.ph = h;
  ps.pixels.assign(size_t(w) * h, ColorToPixel(dc.st.bkColor));
  Surface tile;
  tile.bits = reinterpret_cast<BYTE*>(ps.pixels.data());
  tile.width = w;
  tile.height = h;
  tile.stride = w * 4;
  POINT base = DcBase(dc), org = dc.st.brushOrg;
  dc.st.brushOrg = POINT{-base.x, -base.y};  // the tile starts at the pattern's own origin
  FillWithBrush(dc, tile, Region(RECT{0, 0, w, h}), b, R2_COPYPEN);
  dc.st.brushOrg = org;
  ps.orgX = base.x + org.x;
  ps.orgY = base.y + org.y;
  return ps;
}

// A source that is also the destination is read from a copy, so overlapping transfers see the
// picture as it was before the call.
Surface DetachedSource(const Surface& s, const Surface& d, std::vector<DWORD>* copy) {
  if (s.bits != d.bits) return s;
  copy->resize(size_t(s.width) * s.height);
  for (int r = 0; r < s.height; ++r) std::memcpy(&(*copy)[size_t(r) * s.width], s.Row(r), size_t(s.width) * 4);
  Surface out = s;
  out.bits = reinterpret_cast<BYTE*>(copy->data());
  out.stride = s.width * 4;
  return out;
}

// The area of a destination rectangle (store coordinates) that a call may paint.
Region DestArea(DcObj& dc, const Surface& s, int x0, int y0, int x1, int y1) {
  return DcClip(dc, s).Intersect(RECT{x0, y0, x1, y1});
}

// Converts a source pixel for the destination's colour depth.
inline DWORD ConvertPixel(DWORD sp, bool srcMono, bool dstMono, DWORD srcBk, DWORD dstText, DWORD dstBk) {
  if (srcMono && !dstMono) return (sp & 0xFFFFFF) ? dstBk : dstText;
  if (!srcMono && dstMono) return ((sp & 0xFFFFFF) == srcBk) ? 0xFFFFFFu : 0u;
  return sp;
}

// The rectangles of a transfer: destination (x, y, w, h) in store coordinates, source (xs, ys, ws,
// hs) in the source store, both with positive sizes; a negative size given mirrors the picture.
struct TransferGeometry {
  int x, y, w, h;
  int xs, ys, ws, hs;
  bool mirrorX = false, mirrorY = false;
};

// Makes a negative length positive, moving the start to the other end and flipping `mirror`.
void Unmirror(int& pos, int& len, bool& mirror) {
  if (len >= 0) return;
  pos += len;
  len = -len;
  mirror = !mirror;
}

// A raster operation's result stored in a destination pixel: the alpha byte stays, a mono store
// keeps black or white.
inline void StoreRop(const Surface& d, DWORD* row, int xx, BYTE code, DWORD pattern, DWORD sp) {
  DWORD v = Rop3(code, pattern, sp, row[xx]);
  v = (v & 0xFFFFFF) | (row[xx] & 0xFF000000u);
  row[xx] = d.mono ? (MonoColor(v) | (row[xx] & 0xFF000000u)) : v;
}

// A transfer without a source: the pattern and the destination only.
void PatternOnly(const Surface& d, const Region& area, BYTE code, const PatternSource& pat) {
  for (const auto& band : area.Bands())
    for (int yy = band.y0; yy < band.y1; ++yy) {
      DWORD* row = d.Row(yy);
      for (size_t i = 0; i < band.xs.size(); i += 2)
        for (int xx = band.xs[i]; xx < band.xs[i + 1]; ++xx) StoreRop(d, row, xx, code, pat.At(xx, yy), 0);
    }
}

// Source columns and rows for each destination column and row (nearest pixel centres).
void MapSource(const TransferGeometry& g, std::vector<int>* colMap, std::vector<int>* rowMap) {
  colMap->resize(static_cast<size_t>(g.w));
  rowMap->resize(static_cast<size_t>(g.h));
  for (int i = 0; i < g.w; ++i) {
    int k = g.mirrorX ? g.w - 1 - i : i;
    (*colMap)[size_t(i)] = g.xs + int((int64_t(2 * k + 1) * g.ws) / (2 * int64_t(g.w)));
  }
  for (int i = 0; i < g.h; ++i) {
    int k = g.mirrorY ? g.h - 1 - i : i;
    (*rowMap)[size_t(i)] = g.ys + int((int64_t(2 * k + 1) * g.hs) / (2 * int64_t(g.h)));
  }
}

// The destination rectangle whose source pixels lie inside the source store; the pixels outside it
// are left alone.
RECT InsideSource(const TransferGeometry& g, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                  const Surface& s) {
  auto outX = [&](int i) { return colMap[size_t(i)] < 0 || colMap[size_t(i)] >= s.width; };
  auto outY = [&](int i) { return rowMap[size_t(i)] < 0 || rowMap[size_t(i)] >= s.height; };
  int cx0 = 0, cx1 = g.w, cy0 = 0, cy1 = g.h;
  while (cx0 < g.w && outX(cx0)) ++cx0;
  while (cx1 > cx0 && outX(cx1 - 1)) --cx1;
  while (cy0 < g.h && outY(cy0)) ++cy0;
  while (cy1 > cy0 && outY(cy1 - 1)) --cy1;
  return RECT{g.x + cx0, g.y + cy0, g.x + cx1, g.y + cy1};
}

// The average of the source block that destination pixel (xx, yy) covers (at least its nearest
// pixel); false when the block is empty.
bool HalftonePixel(const TransferGeometry& g, const Surface& sv, int width, int height, int xx, int yy, DWORD* out) {
  int k = g.mirrorX ? (g.w - 1 - (xx - g.x)) : (xx - g.x);
  int r = g.mirrorY ? (g.h - 1 - (yy - g.y)) : (yy - g.y);
  int sx0 = g.xs + int(int64_t(k) * g.ws / g.w), sx1 = g.xs + int(int64_t(k + 1) * g.ws / g.w);
  int sy0 = g.ys + int(int64_t(r) * g.hs / g.h), sy1 = g.ys + int(int64_t(r + 1) * g.hs / g.h);
  sx1 = std::max(sx1, sx0 + 1);
  sy1 = std::max(sy1, sy0 + 1);
  sx0 = std::max(sx0, 0);
  sy0 = std::max(sy0, 0);
  sx1 = std::min(sx1, width);
  sy1 = std::min(sy1, height);
  uint32_t acc[4] = {0, 0, 0, 0}, n = 0;
  for (int qy = sy0; qy < sy1; ++qy)
    for (int qx = sx0; qx < sx1; ++qx) {
      DWORD q = sv.Row(qy)[qx];
      acc[0] += q & 0xFF;
      acc[1] += (q >> 8) & 0xFF;
      acc[2] += (q >> 16) & 0xFF;
      acc[3] += q >> 24;
      ++n;
    }
  if (!n) return false;
  *out = (acc[0] / n) | ((acc[1] / n) << 8) | ((acc[2] / n) << 16) | ((acc[3] / n) << 24);
  return true;
}

// Copies a source picture through `area` of the destination: stretched by nearest pixels, or
// averaged for HALFTONE, converted between colour depths, combined by the raster operation.
void CopyFromSource(DcObj& dst, const Surface& d, const Region& area, const TransferGeometry& g, const Source& src,
                    BYTE code, const PatternSource& pat, const std::vector<int>& colMap,
                    const std::vector<int>& rowMap) {
  const Surface& s = src.s;
  std::vector<DWORD> copy;
  Surface sv = DetachedSource(s, d, &copy);
  bool stretch = g.ws != g.w || g.hs != g.h;
  bool convert = s.mono != d.mono;
  DWORD srcBk = ColorToPixel(src.bkColor);
  DWORD dText = ColorToPixel(dst.st.textColor), dBk = ColorToPixel(dst.st.bkColor);
  bool halftone = stretch && dst.st.stretchMode == HALFTONE && !s.mono && !d.mono;
  bool plainCopy = code == 0xCC && !convert && !halftone;
  for (const auto& band : area.Bands()) {
    for (int yy = band.y0; yy < band.y1; ++yy) {
      DWORD* row = d.Row(yy);
      const DWORD* srow = sv.Row(rowMap[size_t(yy - g.y)]);
      for (size_t i = 0; i < band.xs.size(); i += 2) {
        int xa = band.xs[i], xb = band.xs[i + 1];
        if (plainCopy && !stretch && !g.mirrorX) {
          std::memcpy(row + xa, srow + colMap[size_t(xa - g.x)], size_t(xb - xa) * 4);
          continue;
        }
        if (plainCopy) {
          const int* cm = colMap.data() + (xa - g.x);
          for (int xx = xa; xx < xb; ++xx) row[xx] = srow[*cm++];
          continue;
        }
        for (int xx = xa; xx < xb; ++xx) {
          DWORD sp;
          if (halftone) {
            if (!HalftonePixel(g, sv, s.width, s.height, xx, yy, &sp)) continue;
          } else {
            sp = srow[colMap[size_t(xx - g.x)]];
          }
          if (convert) sp = ConvertPixel(sp, s.mono, d.mono, srcBk, dText, dBk);
          if (code == 0xCC) {
            row[xx] = sp;
            continue;
          }
          StoreRop(d, row, xx, code, pat.At(xx, yy), sp);
        }
      }
    }
  }
}

// The core of every transfer: dest rectangle (x, y, w, h) in store coordinates, source rectangle
// in the source store; stretched by nearest pixels, or averaged for HALFTONE.
BOOL Transfer(DcObj& dst, int x, int y, int w, int h, const Source* src, int xs, int ys, int ws, int hs, DWORD rop) {
  Surface d;
  if (!DcSurface(dst, &d)) return FALSE;
  TransferGeometry g{x, y, w, h, xs, ys, ws, hs};
  Unmirror(g.x, g.w, g.mirrorX);
  Unmirror(g.y, g.h, g.mirrorY);
  if (src) {
    Unmirror(g.xs, g.ws, g.mirrorX);
    Unmirror(g.ys, g.hs, g.mirrorY);
  }
  if (g.w == 0 || g.h == 0) return TRUE;
  if (src && (g.ws == 0 || g.hs == 0)) return TRUE;
  Region area = DestArea(dst, d, g.x, g.y, g.x + g.w, g.y + g.h);
  if (area.Empty()) return TRUE;
  BYTE code = BYTE(rop >> 16);
  PatternSource pat;
  if (UsesPattern(rop)) pat = MakePattern(dst);
  if (!src) {
    PatternOnly(d, area, code, pat);
    return TRUE;
  }
  std::vector<int> colMap, rowMap;
  MapSource(g, &colMap, &rowMap);
  area = area.Intersect(InsideSource(g, colMap, rowMap, src->s));
  if (area.Empty()) return TRUE;
  CopyFromSource(dst, d, area, g, *src, code, pat, colMap, rowMap);
  return TRUE;
}

bool SourceOf(HDC hdc, Source* out, std::shared_ptr<DcObj>* dcOut, POINT* base) {
  auto dc = LookupDc(hdc);
  if (!dc || !DcSurface(*dc, &out->s)) return false;
  out->bkColor = dc->st.bkColor;
  *base = ToStore(*dc, 0, 0);
  *dcOut = dc;
  return true;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop) {
  auto dst = LookupDc(hdst);
  if (!dst) return FALSE;
  POINT db = ToStore(*dst, 0, 0);
  if (!UsesSource(rop)) {
    BOOL ok = Transfer(*dst, x + db.x, y + db.y, w, h, nullptr, 0, 0, 0, 0, rop);
    DcCommit(*dst);
    return ok;
  }
  Source src;
  std::shared_ptr<DcObj> sdc;
  POINT sb;
  if (!SourceOf(hsrc, &src, &sdc, &sb)) return FALSE;
  BOOL ok = Transfer(*dst, x + db.x, y + db.y, w, h, &src, xs + sb.x, ys + sb.y, ws, hs, rop);
  DcCommit(*dst);
  return ok;
}

BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop) {
  return StretchBlt(hdst, x, y, w, h, hsrc, xs, ys, w, h, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (UsesSource(rop)) return FALSE;
  return StretchBlt(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  auto dst = LookupDc(hdst);
  Source src;
  std::shared_ptr<DcObj> sdc;
  POINT sb;
  if (!dst || !SourceOf(hsrc, &src, &sdc, &sb)) return FALSE;
  if (bf.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || ws < 0 || hs < 0) return FALSE;
  xs += sb.x;
  ys += sb.y;
  if (xs < 0 || ys < 0 || int64_t(xs) + ws > src.s.width || int64_t(ys) + hs > src.s.height) return FALSE;
  if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
  Surface d;
  if (!DcSurface(*dst, &d)) return FALSE;
  POINT db = ToStore(*dst, 0, 0);
  x += db.x;
  y += db.y;
  Region area = DestArea(*dst, d, x, y, x + w, y + h);
  const uint32_t sca = bf.SourceConstantAlpha;
  const bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
  std::vector<DWORD> copy;
  Surface sv = DetachedSource(src.s, d, &copy);
  for (const auto& band : area.Bands())
    for (int yy = band.y0; yy < band.y1; ++yy) {
      DWORD* row = d.Row(yy);
      const DWORD* srow = sv.Row(ys + int(int64_t(yy - y) * hs / h));
      for (size_t i = 0; i < band.xs.size(); i += 2)
        for (int xx = band.xs[i]; xx < band.xs[i + 1]; ++xx) {
          DWORD sp = srow[xs + int(int64_t(xx - x) * ws / w)];
          DWORD dp = row[xx];
          DWORD out = 0;
          if (!perPixel) {
            for (int sh = 0; sh < 32; sh += 8) {
              uint32_t sc = (sp >> sh) & 0xFF, dc = (dp >> sh) & 0xFF;
              out |= ((sc * sca + dc * (255 - sca) + 127) / 255) << sh;
            }
          } else {
            // Premultiplied source: dst = src * sca + dst * (1 - srcAlpha * sca).
            uint32_t a = ((sp >> 24) * sca + 127) / 255;
            for (int sh = 0; sh < 32; sh += 8) {
              uint32_t sc = (((sp >> sh) & 0xFF) * sca + 127) / 255, dc = (dp >> sh) & 0xFF;
              uint32_t v = sc + (dc * (255 - a) + 127) / 255;
              out |= std::min<uint32_t>(v, 255) << sh;
            }
          }
          row[xx] = d.mono ? MonoColor(out) : out;
        }
    }
  DcCommit(*dst);
  return TRUE;
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, UINT key) {
  auto dst = LookupDc(hdst);
  Source src;
  std::shared_ptr<DcObj> sdc;
  POINT sb;
  if (!dst || !SourceOf(hsrc, &src, &sdc, &sb)) return FALSE;
  if (w <= 0 || h <= 0 || ws <= 0 || hs <= 0) return FALSE;
  Surface d;
  if (!DcSurface(*dst, &d)) return FALSE;
  xs += sb.x;
  ys += sb.y;
  POINT db = ToStore(*dst, 0, 0);
  x += db.x;
  y += db.y;
  Region area = DestArea(*dst, d, x, y, x + w, y + h);
  DWORD keyPx = ColorToPixel(key) & 0xFFFFFF;
  if (src.s.mono) keyPx = MonoColor(keyPx);
  DWORD dText = ColorToPixel(dst->st.textColor), dBk = ColorToPixel(dst->st.bkColor);
  DWORD srcBk = ColorToPixel(src.bkColor);
  for (const auto& band : area.Bands())
    for (int yy = band.y0; yy < band.y1; ++yy) {
      int sy = ys + int((int64_t(2 * (yy - y) + 1) * hs) / (2 * int64_t(h)));
      if (sy < 0 || sy >= src.s.height) continue;
      DWORD* row = d.Row(yy);
      const DWORD* srow = src.s.Row(sy);
      for (size_t i = 0; i < band.xs.size(); i += 2)
        for (int xx = band.xs[i]; xx < band.xs[i + 1]; ++xx) {
          int sx = xs + int((int64_t(2 * (xx - x) + 1) * ws) / (2 * int64_t(w)));
          if (sx < 0 || sx >= src.s.width) continue;
          DWORD sp = srow[sx];
          if ((sp & 0xFFFFFF) == keyPx) continue;
          row[xx] = ConvertPixel(sp, src.s.mono, d.mono, srcBk, dText, dBk);
        }
    }
  DcCommit(*dst);
  return TRUE;
}

namespace {

// Decodes the rows of a DIB into a top-down 32-bit image.
bool DecodeDib(const void* bits, const BITMAPINFO* bmi, UINT usage, UINT startScan, UINT lines, DibFormat* f,
               std::vector<DWORD>* image) {
  if (!bits || !f->Parse(bmi, usage, true)) return false;
  try {
    image->assign(size_t(f->width) * size_t(f->height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const BYTE* p = static_cast<const BYTE*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    int64_t dibRow = int64_t(startScan) + i;
    if (dibRow >= f->height) break;
    int64_t y = f->topDown ? dibRow : f->height - 1 - dibRow;
    f->ReadRow(p + size_t(i) * f->stride, image->data() + size_t(y) * f->width, int(f->width));
  }
  return true;
}

}  // namespace

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  auto dst = LookupDc(hdc);
  DibFormat f;
  std::vector<DWORD> image;
  if (!dst || !DecodeDib(bits, bmi, usage, 0, bmi ? UINT(std::abs(bmi->bmiHeader.biHeight)) : 0, &f, &image)) return 0;
  Source src;
  src.s.bits = reinterpret_cast<BYTE*>(image.data());
  src.s.width = int(f.width);
  src.s.height = int(f.height);
  src.s.stride = ptrdiff_t(f.width) * 4;
  // The source rectangle of a bottom-up DIB is measured from its bottom row.
  int top = f.topDown ? ys : int(f.height) - ys - hs;
  POINT db = ToStore(*dst, 0, 0);
  BOOL ok = Transfer(*dst, x + db.x, y + db.y, w, h, &src, xs, top, ws, hs, rop);
  DcCommit(*dst);
  return ok ? std::abs(h) : 0;
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto dst = LookupDc(hdc);
  DibFormat f;
  std::vector<DWORD> image;
  if (!dst || !DecodeDib(bits, bmi, usage, startScan, lines, &f, &image)) return 0;
  if (w > (1u << 16) || h > (1u << 16)) return 0;
  Source src;
  src.s.bits = reinterpret_cast<BYTE*>(image.data());
  src.s.width = int(f.width);
  src.s.height = int(f.height);
  src.s.stride = ptrdiff_t(f.width) * 4;
  int top = f.topDown ? ys : int(f.height) - ys - int(h);
  POINT db = ToStore(*dst, 0, 0);
  Transfer(*dst, x + db.x, y + db.y, int(w), int(h), &src, xs, top, int(w), int(h), SRCCOPY);
  DcCommit(*dst);
  return int(std::min<int64_t>(lines, f.height - startScan > 0 ? f.height - startScan : 0));
}
