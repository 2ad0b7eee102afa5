/*
 * Draws shapes, gradients, noise and grids through GDI, and moves pictures between device
 * contexts, bitmaps, icons, the clipboard and .bmp files. Shapes go through one switch on a kind
 * number, shaded fills end in one-pixel strips, and the bitmap savers share one path that builds a
 * complete .bmp in memory before any file is opened. Apart from the C library's random sequence,
 * nothing is kept between calls. Bitmaps and palettes that are returned belong to the caller, who
 * must delete them. Objects created for a single call are taken out of the DC before they are
 * deleted, because GDI does not delete an object that is still selected.
 */
#include "ReUse/GdiDrawing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/WinUser.h"

namespace {

// Selects a pen and a brush into a DC and puts the caller's back (deleting ours) when it ends.
class ScopedPenBrush {
 public:
  // Takes over pen and brush: the caller must not delete them. What SelectObject returns is the
  // caller's own pair, kept for the destructor.
  ScopedPenBrush(HDC dc, HPEN pen, HBRUSH brush) : dc_(dc), pen_(pen), brush_(brush) {
    oldPen_ = SelectObject(dc, pen);
    oldBrush_ = SelectObject(dc, brush);
  }
  ~ScopedPenBrush() {
    // The caller's objects go back first; only then are ours free to be deleted.
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }
  // Puts the caller's brush back and selects a stock one in its place (ours stays ours).
  void UseStockBrush(int stock) {
    // brush_ still names our brush, so the destructor deletes ours and leaves the stock one alone.
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, GetStockObject(stock));
  }
  // Replaces our pen with a new one; the new one is deleted at the end instead.
  void ReplacePen(HPEN pen) {
    // The new pen goes in before the old one is deleted, since a selected pen cannot be deleted.
    // The handle SelectObject returns here is our own pen_, so it is not saved over oldPen_.
    SelectObject(dc_, pen);
    DeleteObject(pen_);
    pen_ = pen;
  }

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

// Polygon joins the last point to the first, so the callers list each corner once. The outline and
// the filling come from the pen and brush selected in the DC.
void PolygonOf(HDC dc, std::initializer_list<POINT> pts) {
  std::vector<POINT> v(pts);
  Polygon(dc, v.data(), int(v.size()));
}

// Moves top and bottom inward for the flat shapes.
void Flatten(CRect* r) {
  // A height of 20 loses 3 at each end and becomes 14; a height of 8 loses 1 at each end and
  // becomes 6.
  int d = r->Height() > 10 ? 3 : 1;
  r->top += d;
  r->bottom -= d;
}

// Simple kinds draw and return. Combined kinds draw one part, set kind to a simpler one, sometimes
// narrow *rc, and go round the loop again, which reads the edges afresh. The caller's rectangle is
// the working copy, so kinds 2, 3, 13, 14 and 17 to 20 leave it changed.
void DrawKind(HDC dc, int kind, CRect* rc, ScopedPenBrush& tools, COLORREF fill) {
  for (;;) {
    const int L = rc->left, T = rc->top, R = rc->right, B = rc->bottom;
    const int W = R - L, H = B - T;
    switch (kind) {
      case 0: Rectangle(dc, L, T, R, B); return;
      case 1: RoundRect(dc, L, T, R, B, 5, 5); return;
      case 2:
        Flatten(rc);
        // Read from rc, because T and B still hold the edges from before Flatten.
        Rectangle(dc, rc->left, rc->top, rc->right, rc->bottom);
        return;
      case 3:
        Flatten(rc);
        RoundRect(dc, rc->left, rc->top, rc->right, rc->bottom, 5, 5);
        return;
      case 4: PolygonOf(dc, {{L, T + H / 2}, {R, T}, {R, B}}); return;
      case 5: PolygonOf(dc, {{L, T}, {R, T + H / 2}, {L, B}}); return;
      case 6: PolygonOf(dc, {{L + W / 2, T}, {R, B}, {L, B}}); return;
      case 7: PolygonOf(dc, {{L, T}, {R, T}, {L + W / 2, B}}); return;
      case 8:
        // An octagon cut at the thirds. For 30 by 30 at the origin the corners are (0,10), (10,0),
        // (20,0), (30,10), (30,20), (20,30), (10,30) and (0,20).
        PolygonOf(dc, {{L, T + H / 3},
                       {L + W / 3, T},
                       {L + 2 * W / 3, T},
                       {R, T + H / 3},
                       {R, T + 2 * H / 3},
                       {L + 2 * W / 3, B},
                       {L + W / 3, B},
                       {L, T + 2 * H / 3}});
        return;
      case 9: PolygonOf(dc, {{L, T + H / 2}, {L + W / 2, T}, {R, T + H / 2}, {L + W / 2, B}}); return;
      case 10: PolygonOf(dc, {{L, T + H / 2}, {L + W / 2, T}, {R, T + H / 2}, {R, B}, {L, B}}); return;
      case 11:
        PolygonOf(
            dc,
            {{L, T + H / 2}, {L + W / 3, T}, {L + 2 * W / 3, T}, {R, T + H / 2}, {L + 2 * W / 3, B}, {L + W / 3, B}});
        return;
      case 12: Ellipse(dc, L, T, R, B); return;
      case 13:
        Flatten(rc);
        Ellipse(dc, rc->left, rc->top, rc->right, rc->bottom);
        return;
      case 14:
        // With no filling, only the three outlines are painted and the background stays visible
        // between them.
        tools.UseStockBrush(NULL_BRUSH);
        for (int i = 0; i < 3; ++i) {
          // The first ellipse uses the full rectangle and each later one sits 2 pixels further in:
          // widths of 20, 16 and 12 for a 20 pixel rectangle.
          if (i) rc->DeflateRect(2, 2);
          Ellipse(dc, rc->left, rc->top, rc->right, rc->bottom);
        }
        return;
      case 15:
        // The inset is a sixth of the width on all four sides. For 60 by 60 the square runs from
        // 10 to 50, and the diamond of kind 9, drawn over it next, reaches 0 and 60 and leaves the
        // square's corners showing.
        Rectangle(dc, L + W / 6, T + W / 6, R - W / 6, B - W / 6);
        kind = 9;
        continue;
      case 16:
        Rectangle(dc, L, T + H / 4, R, B - H / 4);
        Rectangle(dc, L + W / 4, T, R - W / 4, B);
        return;
      case 17:
        // An arrow to the left. For 40 by 30 at the origin the shaft covers x 3 to 40 and y 10 to
        // 20; the head is then drawn as kind 4 in the 6 pixel strip at the left, with its tip at
        // (0,15). The shaft starts 3 pixels in so that it does not stick out past the tip.
        Rectangle(dc, L + 3, T + H / 3, R, B - H / 3);
        *rc = CRect(L, T, L + 6, B);
        kind = 4;
        continue;
      case 18:
        // The shaft spans the whole width and the head, drawn afterwards as kind 5, covers its
        // last 6 pixels.
        Rectangle(dc, L, T + H / 4, R, B - H / 4);
        *rc = CRect(R - 6, T, R, B);
        kind = 5;
        continue;
      case 19:
        Rectangle(dc, L + W / 4, T, R - W / 4, B);
        *rc = CRect(L, T, R, T + 6);
        kind = 6;
        continue;
      case 20:
        Rectangle(dc, L + W / 4, T, R - W / 4, B);
        *rc = CRect(L, B - 6, R, B);
        kind = 7;
        continue;
      case 21:
        PolygonOf(dc, {{L, T + H / 4}, {L + W / 4, T}, {R, B - H / 4}, {R - W / 4, B}});
        PolygonOf(dc, {{L, T}, {L + W / 2, T}, {L, T + H / 2}});
        return;
      case 22:
        Ellipse(dc, L + W / 3, T + H / 3, R - W / 3, B - H / 3);
        // From here the outline has the filling's colour, so the four overlapping ellipses run
        // together without lines between them. The new pen belongs to tools, which deletes it.
        tools.ReplacePen(CreatePen(PS_SOLID, 1, fill));
        Ellipse(dc, L + W / 4, T, R - W / 4, B - H / 2);
        Ellipse(dc, L + W / 4, T + H / 2, R - W / 4, B);
        Ellipse(dc, L + W / 2, T + H / 4, R, B - H / 4);
        Ellipse(dc, L, T + H / 4, R - W / 2, B - H / 4);
        return;
      case 23: PolygonOf(dc, {{L, T + H / 2}, {R, T}, {L + W / 2, T + H / 2}, {R, B}}); return;
      case 24: PolygonOf(dc, {{L, T}, {R, T + H / 2}, {L, B}, {L + W / 2, T + H / 2}}); return;
      default: return;
    }
  }
}

// FillRect leaves out the right and bottom edges, so r = l + 1 paints exactly one column. BYTE
// keeps the low eight bits, so the levels must lie in 0 to 255: 260 would be painted as 4.
void FillStrip(HDC dc, int l, int t, int r, int b, int red, int green, int blue) {
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(RGB(BYTE(red), BYTE(green), BYTE(blue)));
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

// Writes all bytes or reports failure.
bool WriteAll(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

// A .bmp of `bitmap` at `depth`, bottom-up (or top-down for the in-memory DIB): the 40-byte header,
// the palette and the rows, plus the file header that goes before them.
bool BuildDib(HBITMAP bitmap, int depth, bool topDown, std::vector<BYTE>* block, BITMAPFILEHEADER* fh) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm)) return false;
  // The palette and row sizes below are worked out for these depths only; DisplayDepth returns no
  // others.
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return false;
  // Four bytes for each of the 2^depth colours: 8 bytes at depth 1, 1024 at depth 8, and no
  // palette at 24.
  DWORD paletteSize = depth <= 8 ? (DWORD(1) << depth) * 4 : 0;
  // Rows are padded to a multiple of 4 bytes. At 24 bits a width of 10 needs 240 bits; (240 + 31)
  // / 32 is 8, so a row takes 32 bytes, 2 of them padding.
  DWORD rowBytes = DWORD(((depth * bm.bmWidth + 31) / 32) * 4);
  DWORD imageSize = rowBytes * DWORD(bm.bmHeight);
  block->assign(40 + paletteSize + imageSize, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = bm.bmWidth;
  // In a DIB header a negative height means that the top row comes first.
  h.biHeight = topDown ? -bm.bmHeight : bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = WORD(depth);
  h.biCompression = BI_RGB;
  std::memcpy(block->data(), &h, sizeof(h));
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HPALETTE oldPal = SelectPalette(screen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  RealizePalette(screen);
  // GetDIBits also fills the colour table, which it writes directly behind the header in the same
  // block. That is why the rows start at 40 + paletteSize.
  int lines = GetDIBits(screen, bitmap, 0, UINT(bm.bmHeight), block->data() + 40 + paletteSize,
                        reinterpret_cast<BITMAPINFO*>(block->data()), DIB_RGB_COLORS);
  if (oldPal) SelectPalette(screen, oldPal, TRUE);
  RealizePalette(screen);
  DeleteDC(screen);
  // Fewer rows than asked for counts as failure. The block may then be partly filled, and fh has
  // not been touched.
  if (lines != bm.bmHeight) return false;
  fh->bfType = 0x4D42;
  // 54 is the 14-byte file header plus the 40-byte info header. A 10 by 10 picture at 24 bits has
  // 320 bytes of rows, so bfSize is 374 and bfOffBits 54.
  fh->bfSize = 54 + paletteSize + imageSize;
  fh->bfReserved1 = fh->bfReserved2 = 0;
  fh->bfOffBits = 54 + paletteSize;
  return true;
}

// Writes a whole file through a temporary file beside it, so an old file survives a failed save.
int SaveFile(LPCTSTR path, const std::vector<BYTE>& bytes) {
  if (!path || !*path) return 0;
  std::string tmp = std::string(path) + ".tmp~";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return 0;
  bool ok = WriteAll(f, bytes.data(), bytes.size());
  // Buffered data may fail to reach the disk only at the flush or the close, so both results
  // count. The call stands before "&& ok" so that the file is closed even after an earlier error.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  // The target path is touched only here, once the temporary file is complete and closed. On any
  // failure the temporary file is removed.
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    return 0;
  }
  return 1;
}

// p may be null when n is 0, which gives an empty range; WritePixelsToBmpFile relies on this for a
// size of 0.
void AppendBytes(std::vector<BYTE>& out, const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  out.insert(out.end(), b, b + n);
}

// Joins the file header and the bottom-up DIB into the bytes of a complete .bmp file. On failure
// *file keeps its old contents.
bool BmpFileImage(HBITMAP bitmap, int depth, std::vector<BYTE>* file) {
  std::vector<BYTE> block;
  BITMAPFILEHEADER fh{};
  if (!BuildDib(bitmap, depth, false, &block, &fh)) return false;
  file->clear();
  AppendBytes(*file, &fh, sizeof(fh));
  AppendBytes(*file, block.data(), block.size());
  return true;
}

// Both ends can come up: for 200 to 255 the remainder is taken by 56. hi must not be below lo, as
// hi = lo - 1 would divide by zero.
int RandomInRange(int lo, int hi) { return lo + std::rand() % (hi - lo + 1); }

}  // namespace

// ---- Shapes and fills ----

void CGdiDrawing::DrawShape(CDC* pDC, COLORREF lineColor, COLORREF fillColor, int kind, CRect* rect) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  ScopedPenBrush tools(dc, CreatePen(PS_SOLID, 1, lineColor), CreateSolidBrush(fillColor));
  // The unsigned comparison also rejects negative kinds, since -1 turns into a very large number.
  // tools cleans up on this return as well.
  if (unsigned(kind) > 24) return;
  DrawKind(dc, kind, rect, tools, fillColor);
}

// The channels come in the order red, blue, green, here and in the other shaded fills. Directions
// 0 to 3 start with the given colour at the left, right, top or bottom edge and lower it by step
// for each pixel; 4 to 7 split the rectangle into two such halves. Other values draw nothing.
void CGdiDrawing::DrawShadedRoundRect(CDC* pDC, CRect* rect, int direction, int /*radius*/, int red, int blue,
                                      int green, int step, int minRed, int minBlue, int minGreen) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
  const int W = R - L, H = B - T;
  // Each channel stops at its own floor. Red 200 with step 3 and floor 100 runs 200, 197 and so on
  // to 101, then stays at 100.
  auto lower = [&] {
    red = std::max(red - step, minRed);
    green = std::max(green - step, minGreen);
    blue = std::max(blue - step, minBlue);
  };
  switch (direction) {
    case 0:
      for (int x = L; x <= R; ++x, lower()) FillStrip(dc, x, T, x + 1, B, red, green, blue);
      break;
    case 1:
      for (int x = R; x >= L; --x, lower()) FillStrip(dc, x - 1, T, x, B, red, green, blue);
      break;
    case 2:
      for (int y = T; y <= B; ++y, lower()) FillStrip(dc, L, y, R, y + 1, red, green, blue);
      break;
    case 3:
      for (int y = B; y >= T; --y, lower()) FillStrip(dc, L, y - 1, R, y, red, green, blue);
      break;
    case 4:
    case 5: {
      // With L = 0 and R = 11 the middle is 5.5, cut to 5, so the left half is 5 wide and the
      // right half 6.
      int mid = int(R - W / 2.0);
      CRect left(L, T, mid, B), right(mid, T, R, B);
      // Direction 4 starts with the given colour in the middle and darkens outward, 5 starts at
      // the outer edges and darkens inward. The halves use only directions 0 and 1, so this calls
      // back into the method just one level deep.
      DrawShadedRect(pDC, &left, direction == 4 ? 1 : 0, red, blue, green, step);
      DrawShadedRect(pDC, &right, direction == 4 ? 0 : 1, red, blue, green, step);
      break;
    }
    case 6:
    case 7: {
      int mid = int(B - H / 2.0);
      CRect top(L, T, R, mid), bottom(L, mid, R, B);
      // The same idea for rows: 6 starts in the middle, 7 at the top and bottom edges.
      DrawShadedRect(pDC, &top, direction == 6 ? 3 : 2, red, blue, green, step);
      DrawShadedRect(pDC, &bottom, direction == 6 ? 2 : 3, red, blue, green, step);
      break;
    }
    default: break;
  }
}

void CGdiDrawing::DrawShadedRectWithFloor(CDC* pDC, CRect* rect, int direction, int red, int blue, int green, int step,
                                          int minRed, int minBlue, int minGreen) {
  DrawShadedRoundRect(pDC, rect, direction, 0, red, blue, green, step, minRed, minBlue, minGreen);
}

void CGdiDrawing::DrawShadedRect(CDC* pDC, CRect* rect, int direction, int red, int blue, int green, int step) {
  // Floors of 0 keep the falling levels from turning negative, which FillStrip would wrap round to
  // bright values.
  DrawShadedRectWithFloor(pDC, rect, direction, red, blue, green, step, 0, 0, 0);
}

void CGdiDrawing::DrawRectOutline(CDC* pDC, CRect* rect) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
  // LineTo leaves out its end point, but each side starts where the one before it ended, so all
  // four corners are painted. The lines lie on R and B themselves, while Rectangle stays one pixel
  // inside them. The pen is whatever the caller has selected.
  const POINT lines[4][2] = {{{L, T}, {R, T}}, {{R, T}, {R, B}}, {{R, B}, {L, B}}, {{L, B}, {L, T}}};
  for (const auto& l : lines) {
    MoveToEx(dc, l[0].x, l[0].y, nullptr);
    LineTo(dc, l[1].x, l[1].y);
  }
}

void CGdiDrawing::FillRectAlpha(CDC* pDC, CRect* rect, COLORREF color, int alpha) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  int w = rect->Width(), h = rect->Height();
  // AlphaBlend needs a source picture, so the colour is first painted solid into a bitmap of the
  // rectangle's size.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
  if (mem && bm) {
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, w, h};
    HBRUSH br = CreateSolidBrush(color);
    FillRect(mem, &all, br);
    DeleteObject(br);
    // One alpha for the whole area, with no alpha from the pixels: 0 leaves the target as it is,
    // 128 mixes about half and half, 255 covers it. Only the low eight bits count, so 256 acts as
    // 0.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(alpha), 0};
    AlphaBlend(dc, rect->left, rect->top, w, h, mem, 0, 0, w, h, bf);
    SelectObject(mem, old);
  }
  if (bm) DeleteObject(bm);
  if (mem) DeleteDC(mem);
}

int CGdiDrawing::DeleteGdiObjects(CArray<HGDIOBJ, HGDIOBJ>& objects) {
  int n = int(objects.GetSize());
  // The array keeps its entries, which are dead handles afterwards, so the caller must not use
  // them again. None of the objects may still be selected in a DC.
  for (int i = 0; i < n; ++i) DeleteObject(objects[i]);
  return n;
}

void CGdiDrawing::DrawPolygon(CDC* pDC, COLORREF lineColor, COLORREF fillColor, POINT* points, int count) {
  if (!pDC || !points) return;
  HDC dc = pDC->GetSafeHdc();
  ScopedPenBrush tools(dc, CreatePen(PS_SOLID, 1, lineColor), CreateSolidBrush(fillColor));
  Polygon(dc, points, count);
}

HPALETTE CGdiDrawing::CreateGradientPalette(int colorFlags) {
  // LOGPALETTE already contains one entry, so this buffer has room for 237, one more than is used.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 236 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 236;
  for (int i = 0; i < 236; ++i) {
    // Entry 0 gets level 0, entry 118 gets 127 and the last one, 235, gets 253. Bits 1, 2 and 4 of
    // colorFlags let red, green and blue follow the level; a channel without its bit stays 0.
    BYTE level = BYTE(int64_t(i) * 255 / 236);
    PALETTEENTRY& e = lp->palPalEntry[i];
    e.peRed = (colorFlags & 1) ? level : 0;
    e.peGreen = (colorFlags & 2) ? level : 0;
    e.peBlue = (colorFlags & 4) ? level : 0;
    e.peFlags = 0;
  }
  return CreatePalette(lp);
}

void CGdiDrawing::DrawGradientBands(HDC hdc, RECT* rect, int steps, int direction, int colorFlags, COLORREF) {
  if (!rect || steps <= 0 || direction < 0 || direction > 3) return;
  // Directions 0 and 1 stack the bands from top to bottom, 2 and 3 set them side by side; 1 and 3
  // run the levels backwards.
  bool rows = direction <= 1;
  int extent = rows ? rect->bottom - rect->top : rect->right - rect->left;
  int start = 0;
  for (int i = 0; i < steps; ++i) {
    // Each end is worked out from the full extent, so rounding does not add up and the last band
    // ends exactly at the edge. An extent of 10 in 3 steps ends at 3, 6 and 10. The 64-bit product
    // cannot overflow here.
    int end = int(int64_t(i + 1) * extent / steps);
    // Four steps give the levels 0, 63, 127 and 191, or 255, 192, 128 and 64 when reversed.
    int level = int(int64_t(i) * 255 / steps);
    if (direction == 1 || direction == 3) level = 255 - level;
    // PALETTERGB asks GDI for the nearest colour in the DC's logical palette, which is what makes
    // the palette selected by DrawGradientBandsWithPalette count on palette displays.
    COLORREF c = PALETTERGB((colorFlags & 1) ? level : 255 - level, (colorFlags & 2) ? level : 255 - level,
                            (colorFlags & 4) ? level : 255);
    RECT band = rows ? RECT{rect->left, rect->top + start, rect->right, rect->top + end}
                     : RECT{rect->left + start, rect->top, rect->left + end, rect->bottom};
    HBRUSH br = CreateSolidBrush(c);
    // Only the first and last bands have rounded corners, which rounds off the ends of the whole
    // gradient. The null pen draws no border and leaves the shape a pixel short to the right and
    // below, which the + 1 makes up for.
    if (i == 0 || i == steps - 1) {
      HGDIOBJ oldBrush = SelectObject(hdc, br), oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
      RoundRect(hdc, band.left, band.top, band.right + 1, band.bottom + 1, 10, 10);
      SelectObject(hdc, oldBrush);
      SelectObject(hdc, oldPen);
    } else {
      FillRect(hdc, &band, br);
    }
    DeleteObject(br);
    start = end;
  }
}

void CGdiDrawing::DrawGradientBandsPlain(HDC hdc, RECT* rect, int steps, int direction, int colorFlags) {
  DrawGradientBands(hdc, rect, steps, direction, colorFlags, 0);
}

void CGdiDrawing::DrawGradientBandsWithPalette(HDC hdc, RECT* rect, int steps, int direction, int colorFlags,
                                               COLORREF color) {
  HPALETTE pal = CreateGradientPalette(colorFlags);
  // The palette has to be selected and realized before the bands are drawn, and the old one put
  // back before ours is deleted.
  HPALETTE old = SelectPalette(hdc, pal, FALSE);
  RealizePalette(hdc);
  DrawGradientBands(hdc, rect, steps, direction, colorFlags, color);
  if (old) SelectPalette(hdc, old, FALSE);
  DeleteObject(pal);
}

void CGdiDrawing::DrawGradientBandsWithPalettePlain(HDC hdc, RECT* rect, int steps, int direction, int colorFlags) {
  DrawGradientBandsWithPalette(hdc, rect, steps, direction, colorFlags, 0);
}

void CGdiDrawing::AddEdgeNoise(CDC* pDC, CRect* rect) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  for (int y = rect->top; y < rect->bottom; ++y) {
    // Only the first three and last three rows are looked at: in a height of 10 these are rows 0,
    // 1, 2, 7, 8 and 9.
    if (y - rect->top >= 3 && rect->bottom - y > 3) continue;
    for (int x = rect->left; x < rect->right; ++x) {
      bool nearTopBottom = y - rect->top < 3 || rect->bottom - y <= 3;
      bool nearLeft = x - rect->left < 3, nearRight = rect->right - x <= 3;
      if (nearTopBottom && nearLeft && nearRight) {
        // One value for all three channels gives a light grey.
        int v = RandomInRange(200, 255);
        SetPixelV(dc, x, y, RGB(v, v, v));
      }
    }
  }
}

void CGdiDrawing::AddNoise(CDC* pDC, CRect* rect, int amount) {
  if (!pDC || !rect) return;
  HDC dc = pDC->GetSafeHdc();
  for (int y = rect->top; y < rect->bottom; ++y)
    for (int x = rect->left; x < rect->right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // GetPixel reports CLR_INVALID for points outside the clipping region; there is nothing to
      // change there.
      if (c == CLR_INVALID) continue;
      int ch[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      for (int& v : ch) {
        // The remainder keeps r within 0 to 32767 even where RAND_MAX is larger, so r / 32767.0
        // runs from 0 to 1.
        double r = std::rand() % 32768;
        // The shift lies between minus and plus half of amount: 40 gives -20 to 20. Each channel
        // draws its own number, so the tint moves as well as the brightness, and clamp stops the
        // result from leaving the byte range.
        v = std::clamp(v + int((r / 32767.0 - 0.5) * amount), 0, 255);
      }
      SetPixelV(dc, x, y, RGB(ch[0], ch[1], ch[2]));
    }
}

void CGdiDrawing::CopyCellsReverse(CDC* pDC, CRect* rect, int x, int y, int cellSize) {
  if (!pDC || !rect || cellSize <= 0) return;
  HDC dc = pDC->GetSafeHdc();
  std::srand(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
  int W = rect->Width(), H = rect->Height();
  if (W <= 0 || H <= 0) return;
  // Rounded up so that a partial cell at the edge counts: a width of 25 with cells of 10 gives 3
  // columns.
  int cols = (W + cellSize - 1) / cellSize, rows = (H + cellSize - 1) / cellSize;
  HDC mem = CreateCompatibleDC(dc);
  for (int i = cols * rows - 1; i >= 0; --i) {
    // The index runs row by row, counted down from the last cell. With 3 columns, index 5 is
    // column 2 of row 1.
    int cx = (i % cols) * cellSize, cy = (i / cols) * cellSize;
    BitBlt(dc, x + cx, y + cy, cellSize, cellSize, mem, cx, cy, SRCCOPY);
  }
  DeleteDC(mem);
}

void CGdiDrawing::DrawDotGrid(CDC* pDC, CRect* rect, int dotSize, int columns, int rows) {
  if (!pDC || !rect || columns <= 0 || rows <= 0) return;
  HDC dc = pDC->GetSafeHdc();
  // Whole pixels only: 100 wide in 3 columns gives cells of 33, and the last line falls at 99, not
  // at 100.
  int cw = rect->Width() / columns, ch = rect->Height() / rows;
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, black);
  auto line = [&](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
  };
  // One line more than there are columns, to close the last cell. The white line one pixel beside
  // each black one gives an engraved look.
  for (int i = 0; i <= columns; ++i) {
    int x = rect->left + i * cw;
    SelectObject(dc, black);
    line(x, rect->top, x, rect->bottom);
    SelectObject(dc, white);
    line(x + 1, rect->top, x + 1, rect->bottom);
  }
  for (int j = 0; j <= rows; ++j) {
    int y = rect->top + j * ch;
    SelectObject(dc, black);
    line(rect->left, y, rect->right, y);
    SelectObject(dc, white);
    line(rect->left, y + 1, rect->right, y + 1);
  }
  // Dots at the crossings.
  HBRUSH dot = CreateSolidBrush(RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, dot);
  // Without a pen the dots have no outline. The pen returned here is one of ours; the caller's is
  // already in oldPen.
  SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = 0; i <= columns; ++i)
    for (int j = 0; j <= rows; ++j) {
      int x = rect->left + i * cw, y = rect->top + j * ch;
      // The box is dotSize wide even when that is odd: 5 runs from x - 2 to x + 3.
      Ellipse(dc, x - dotSize / 2, y - dotSize / 2, x - dotSize / 2 + dotSize, y - dotSize / 2 + dotSize);
    }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(dot);
  DeleteObject(black);
  DeleteObject(white);
}

// ---- Bitmaps ----

void CGdiDrawing::DrawBitmap(HBITMAP bitmap, HDC hdc, CRect* area, BOOL stretch) {
  BITMAP bm{};
  if (!bitmap || !area || !GetObject(bitmap, sizeof(bm), &bm)) return;
  // An all-zero rectangle, or one with a negative right or bottom edge, means the bitmap's natural
  // size at left and top. The result is written back to area, so the caller can see where the
  // picture went.
  if (area->IsRectNull() || area->right < 0 || area->bottom < 0) {
    area->right = area->left + bm.bmWidth;
    area->bottom = area->top + bm.bmHeight;
  }
  // Width and height are filled in separately, so a caller can fix one of them and leave the other
  // at 0.
  if (area->Width() == 0) area->right = area->left + bm.bmWidth;
  if (area->Height() == 0) area->bottom = area->top + bm.bmHeight;
  HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  // A bitmap can be selected into only one memory DC at a time. If it is in use elsewhere,
  // SelectObject returns null and nothing is drawn.
  if (old) {
    if (stretch) {
      StretchBlt(hdc, area->left, area->top, area->Width(), area->Height(), mem, 0, 0, bm.bmWidth, bm.bmHeight,
                 SRCCOPY);
    } else {
      // Black pixels are left out, so the target shows through there. Both branches scale the
      // picture to area.
      TransparentBlt(hdc, area->left, area->top, area->Width(), area->Height(), mem, 0, 0, bm.bmWidth, bm.bmHeight,
                     RGB(0, 0, 0));
    }
    SelectObject(mem, old);
  }
  DeleteDC(mem);
}

void CGdiDrawing::StretchBitmap(HBITMAP bitmap, HDC hdc, CRect* area) { DrawBitmap(bitmap, hdc, area, TRUE); }

void CGdiDrawing::DrawBitmapTransparent(HBITMAP bitmap, HDC hdc, CRect* area) { DrawBitmap(bitmap, hdc, area, FALSE); }

HBITMAP CGdiDrawing::CopyDCToBitmap(HDC* source, CRect* rect, BOOL as24Bit) {
  if (!source || !rect) return nullptr;
  int w = rect->Width(), h = rect->Height();
  HBITMAP bm;
  // A DIB section has 24 bits whatever the source is; the other branch takes over the source's own
  // format. The memory behind bits belongs to the bitmap and goes away with it.
  if (as24Bit) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bm = CreateDIBSection(*source, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  } else {
    bm = CreateCompatibleBitmap(*source, w, h);
  }
  if (!bm) return nullptr;
  HDC mem = CreateCompatibleDC(*source);
  HGDIOBJ old = SelectObject(mem, bm);
  // Source and target have the same size, so nothing is scaled. The bitmap is then taken out of
  // mem so that the caller can select it.
  StretchBlt(mem, 0, 0, w, h, *source, rect->left, rect->top, w, h, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  return bm;
}

HBITMAP CGdiDrawing::CaptureScreen(RECT* screenRect, BOOL withCursor) {
  if (!screenRect || IsRectEmpty(screenRect)) return nullptr;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  CRect r(*screenRect);
  // The rectangle is cut to the screen, so the picture may be smaller than asked for: left -10 and
  // right 90 give a width of 90. If nothing is left, the result is null.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, GetDeviceCaps(screen, HORZRES));
  r.bottom = std::min<LONG>(r.bottom, GetDeviceCaps(screen, VERTRES));
  HBITMAP bm = nullptr;
  if (r.Width() > 0 && r.Height() > 0) {
    bm = CreateCompatibleBitmap(screen, r.Width(), r.Height());
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, r.Width(), r.Height(), screen, r.left, r.top, SRCCOPY);
    POINT pos;
    // The cursor position is in screen coordinates, so the corner of the captured area is taken
    // off to find its place in the bitmap.
    if (withCursor && gdi::GetScreenCursorPos(&pos)) gdi::PaintScreenCursor(mem, pos.x - r.left, pos.y - r.top);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  DeleteDC(screen);
  return bm;
}

HBITMAP CGdiDrawing::CaptureToClipboard(CBitmap* bitmap, RECT* rect, BOOL toClipboard) {
  // Without the clipboard this is a plain screen capture, and the bitmap argument is ignored.
  if (!toClipboard) return CaptureScreen(rect, FALSE);
  if (!rect) return nullptr;
  HBITMAP picture = nullptr;
  if (bitmap && bitmap->m_hObject) {
    picture = CropBitmap(static_cast<HBITMAP>(bitmap->m_hObject), rect);
  } else {
    CRect r(*rect);
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    if (r.IsRectEmpty()) return nullptr;
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    picture = CreateCompatibleBitmap(screen, r.Width(), r.Height());
    DeleteDC(screen);
  }
  if (!picture) return nullptr;
  // The clipboard owns what it is given: it gets a copy, so the caller may delete the result.
  BITMAP bm{};
  GetObject(picture, sizeof bm, &bm);
  RECT whole{0, 0, bm.bmWidth, bm.bmHeight};
  // Cropping to the full size serves as the copy. If the clipboard could not be opened, the copy
  // is still ours and is deleted here.
  if (HBITMAP copy = CropBitmap(picture, &whole); copy && !PutBitmapOnClipboard(copy)) DeleteObject(copy);
  return picture;
}

// After a 1 the bitmap counts as the clipboard's and the caller must no longer delete it; after a
// 0 it is still the caller's.
int CGdiDrawing::PutBitmapOnClipboard(HBITMAP bitmap) {
  if (!OpenClipboard(nullptr)) return 0;
  // Must come before SetClipboardData, as it throws out the previous contents in every format.
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  return 1;
}

HBITMAP CGdiDrawing::CropBitmap(HBITMAP bitmap, RECT* rect) {
  if (!bitmap || !rect) return nullptr;
  CRect r(*rect);
  // Only the left and top edges are cut: left -5 and right 20 give a width of 20. The right and
  // bottom edges are taken as given, so the caller should keep them within the bitmap.
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  if (r.IsRectEmpty()) return nullptr;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
  HBITMAP out = CreateCompatibleBitmap(screen, r.Width(), r.Height());
  // The bitmap must not be selected in another DC at this point, or it cannot be selected here.
  HGDIOBJ oldSrc = SelectObject(src, bitmap), oldDst = SelectObject(dst, out);
  BitBlt(dst, 0, 0, r.Width(), r.Height(), src, r.left, r.top, SRCCOPY);
  SelectObject(src, oldSrc);
  SelectObject(dst, oldDst);
  DeleteDC(src);
  DeleteDC(dst);
  DeleteDC(screen);
  return out;
}

int CGdiDrawing::DisplayDepth() {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  int bits = GetDeviceCaps(mem, BITSPIXEL) * GetDeviceCaps(mem, PLANES);
  DeleteDC(mem);
  DeleteDC(screen);
  // Rounded to a depth BuildDib accepts: 16 and 32 bits both become 24.
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

int CGdiDrawing::BitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, BYTE** block, HGLOBAL* blockHandle) {
  if (!fileHeader || !block) return 0;
  std::vector<BYTE> dib;
  BITMAPFILEHEADER fh{};
  if (!BuildDib(bitmap, DisplayDepth(), true, &dib, &fh)) return 0;
  // With *block null, memory is allocated and handed back locked; the caller unlocks and frees it
  // through *blockHandle. Otherwise the caller's buffer is used and must have room for the header,
  // the palette and all rows.
  if (!*block) {
    if (!blockHandle) return 0;
    HGLOBAL h = GlobalAlloc(GHND, dib.size());
    if (!h) return 0;
    *blockHandle = h;
    *block = static_cast<BYTE*>(GlobalLock(h));
  }
  std::memcpy(*block, dib.data(), dib.size());
  *fileHeader = fh;
  return 1;
}

int CGdiDrawing::WriteBitmapToBmpFileAtDepth(HBITMAP bitmap, FILE* file, int depth) {
  std::vector<BYTE> image;
  if (!file || !BmpFileImage(bitmap, depth, &image)) return 0;
  // Writes at the file's current position and leaves it open for the caller.
  return WriteAll(file, image.data(), image.size()) ? 1 : 0;
}

int CGdiDrawing::WriteBitmapToBmpFile(HBITMAP bitmap, FILE* file) {
  return WriteBitmapToBmpFileAtDepth(bitmap, file, DisplayDepth());
}

int CGdiDrawing::SaveBitmapToBmpFileAtDepth(HBITMAP bitmap, LPCTSTR path, int depth) {
  std::vector<BYTE> image;
  // The image is built first, so a bitmap that cannot be converted leaves an existing file at path
  // alone.
  if (!BmpFileImage(bitmap, depth, &image)) return 0;
  return SaveFile(path, image);
}

int CGdiDrawing::SaveBitmapToBmpFile(HBITMAP bitmap, LPCTSTR path) {
  return SaveBitmapToBmpFileAtDepth(bitmap, path, DisplayDepth());
}

int CGdiDrawing::WritePixelsToBmpFile(LPCTSTR path, int width, int height, int bitsPerPixel, const BYTE* pixels,
                                      int size) {
  if (size < 0 || (size > 0 && !pixels)) return 0;
  // No palette is written, so the pixels follow the two headers at offset 54.
  BITMAPFILEHEADER fh{0x4D42, DWORD(size) + 54, 0, 0, 54};
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bitsPerPixel);
  h.biCompression = BI_RGB;
  std::vector<BYTE> file;
  AppendBytes(file, &fh, sizeof(fh));
  AppendBytes(file, &h, sizeof(h));
  // The pixels go in unchanged: the caller supplies rows padded to 4 bytes, bottom row first when
  // height is positive. A width of 3 at 24 bits takes 12 bytes a row, 9 of colour and 3 of
  // padding.
  AppendBytes(file, pixels, size_t(size));
  return SaveFile(path, file);
}

int CGdiDrawing::AppendBitmapToBmpFile(HBITMAP bitmap, LPCTSTR path) {
  std::vector<BYTE> image;
  if (!path || !BmpFileImage(bitmap, DisplayDepth(), &image)) return 0;
  // Appending creates the file if it is missing and adds a complete .bmp, file header included,
  // after what is already there.
  FILE* f = std::fopen(path, "ab");
  if (!f) return 0;
  bool ok = WriteAll(f, image.data(), image.size());
  ok = (std::fclose(f) == 0) && ok;
  return ok ? 1 : 0;
}

int CGdiDrawing::AppendBitmapRecord(LPCTSTR path, HBITMAP* bitmap) {
  if (!path || !bitmap) return 0;
  std::vector<BYTE> image;
  if (!BmpFileImage(*bitmap, DisplayDepth(), &image)) return 0;
  // The record: its own size (this field included), then the .bmp.
  int32_t size = int32_t(image.size() + sizeof(int32_t));
  FILE* f = std::fopen(path, "ab");
  if (!f) return 0;
  // The size in front lets a reader step from record to record: a .bmp of 374 bytes is stored with
  // 378. It is written in the machine's own byte order.
  bool ok = WriteAll(f, &size, sizeof(size)) && WriteAll(f, image.data(), image.size());
  ok = (std::fclose(f) == 0) && ok;
  return ok ? 1 : 0;
}

int CGdiDrawing::SaveScreenToBmpFile(int width, int height, LPCTSTR path) {
  // CaptureScreen cuts this to the screen, so the saved picture can be smaller than width by
  // height.
  RECT r{0, 0, width, height};
  HBITMAP bm = CaptureScreen(&r, FALSE);
  if (!bm) return 0;
  int ok = SaveBitmapToBmpFile(bm, path);
  DeleteObject(bm);
  return ok;
}

int CGdiDrawing::CompareBitmapsByFile(HBITMAP first, HBITMAP second, LPCTSTR) {
  std::vector<BYTE> a, b;
  if (!BmpFileImage(first, DisplayDepth(), &a) || !BmpFileImage(second, DisplayDepth(), &b)) return 0;
  // Gives 1 only when both images have the same length in bytes and differ somewhere. Equal
  // images, different lengths and failed conversions all give 0. The comparison runs in memory and
  // ignores the path.
  return (a.size() == b.size() && a != b) ? 1 : 0;
}

namespace {

// The icon's mask ANDed into a side x side bitmap (white first when asked, else the new bitmap's
// black) and its colour rows, or the lower half of a monochrome mask, XORed over it.
HBITMAP ComposeIcon(HICON icon, bool onWhite) {
  // GetIconInfo creates new bitmaps for the caller, which is why both are deleted at the end.
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  BITMAP mask{};
  GetObject(info.hbmMask, sizeof mask, &mask);
  const int side = mask.bmWidth;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP out = side > 0 ? CreateCompatibleBitmap(screen, side, side) : nullptr;
  if (out) {
    HDC dst = CreateCompatibleDC(screen), src = CreateCompatibleDC(screen);
    HGDIOBJ oldDst = SelectObject(dst, out);
    if (onWhite) PatBlt(dst, 0, 0, side, side, WHITENESS);
    HGDIOBJ oldSrc = SelectObject(src, info.hbmMask);
    // The mask is black where the icon is opaque and white elsewhere, so the AND clears the icon's
    // shape and keeps the background around it.
    BitBlt(dst, 0, 0, side, side, src, 0, 0, SRCAND);
    if (info.hbmColor) {
      SelectObject(src, info.hbmColor);
      // XOR over the cleared shape gives the icon's own colours; where the colour bitmap is black,
      // the background stays unchanged.
      BitBlt(dst, 0, 0, side, side, src, 0, 0, SRCINVERT);
    } else {
      // Without a colour bitmap the mask is twice as high as the icon: for a 32 by 64 mask the AND
      // part is rows 0 to 31 and the XOR part starts at row 32.
      BitBlt(dst, 0, 0, side, side, src, 0, mask.bmHeight / 2, SRCINVERT);
    }
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    DeleteDC(src);
    DeleteDC(dst);
  }
  DeleteDC(screen);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return out;
}

bool IconBmpImage(HICON icon, std::vector<BYTE>* image) {
  // Composed on white, so the icon's transparent parts are white in the image.
  HBITMAP bitmap = ComposeIcon(icon, true);
  if (!bitmap) return false;
  const bool ok = BmpFileImage(bitmap, CGdiDrawing::DisplayDepth(), image);
  DeleteObject(bitmap);
  return ok;
}

}  // namespace

HBITMAP CGdiDrawing::IconToBitmap(HICON icon) { return ComposeIcon(icon, false); }

int CGdiDrawing::IconToBmpBytes(HICON icon, int* size, BYTE* bytes) {
  std::vector<BYTE> image;
  if (!size || !bytes || !IconBmpImage(icon, &image)) return 0;
  // *size holds the room in bytes on entry and the number of bytes copied on return. A longer
  // image is cut to fit and the result is still 1; a negative size counts as 0.
  const size_t copied = std::min(image.size(), static_cast<size_t>(std::max(*size, 0)));
  std::memcpy(bytes, image.data(), copied);
  *size = static_cast<int>(copied);
  return 1;
}

int CGdiDrawing::DumpIconToFile(HICON icon) {
  std::vector<BYTE> image;
  if (!IconBmpImage(icon, &image)) return 0;
  char module[MAX_PATH] = {};
  if (!GetModuleFileName(nullptr, module, MAX_PATH)) return 0;
  std::string folder(module);
  // Keeps everything up to the last slash: "/opt/app/prog" becomes "/opt/app/". With no slash,
  // npos + 1 wraps to 0, the whole string is erased, and the file goes to the current directory.
  folder.erase(folder.find_last_of('/') + 1);
  return SaveFile((folder + "IconDump.bmp").c_str(), image);
}

int CGdiDrawing::NoOpWithPath(LPCTSTR) { return 1; }

int CGdiDrawing::NoOpWithValues(int, int, int, int, int) { return 1; }

void CGdiDrawing::DrawBitmapDimmed(HDC* target, HBITMAP bitmap, int* level) {
  if (!target || !level || !bitmap) return;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a bit count of 0, GetDIBits only fills in the header, which is how the
  // bitmap's size is found.
  if (!GetDIBits(*target, bitmap, 0, 0, nullptr, &bmi, DIB_RGB_COLORS)) return;
  int w = bmi.bmiHeader.biWidth, h = std::abs(bmi.bmiHeader.biHeight);
  // Rounded up to a multiple of 4: a width of 5 gives 15 bytes of colour and rows of 16.
  int rowBytes = (w * 3 + 3) & ~3;
  std::vector<BYTE> bits(size_t(rowBytes) * h, 0);
  BITMAPINFO fmt{};
  fmt.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  fmt.bmiHeader.biWidth = w;
  fmt.bmiHeader.biHeight = h;
  fmt.bmiHeader.biPlanes = 1;
  fmt.bmiHeader.biBitCount = 24;
  fmt.bmiHeader.biCompression = BI_RGB;
  // The same fmt describes the rows for reading here and for creating the dimmed bitmap below, so
  // the row order matches.
  GetDIBits(*target, bitmap, 0, UINT(h), bits.data(), &fmt, DIB_RGB_COLORS);
  float factor = float(*level) / 255.0f;
  for (int y = 0; y < h; ++y) {
    BYTE* row = bits.data() + size_t(y) * rowBytes;
    // All three channels are scaled alike, so their order does not matter; the padding is left
    // out. Level 255 keeps the picture, 0 makes it black, and 128 turns 200 into 100. The level
    // must stay within 0 to 255.
    for (int i = 0; i < w * 3; ++i) row[i] = BYTE(int(float(row[i]) * factor));
  }
  HBITMAP dimmed = CreateDIBitmap(*target, &fmt.bmiHeader, CBM_INIT, bits.data(), &fmt, DIB_RGB_COLORS);
  if (!dimmed) return;
  HDC mem = CreateCompatibleDC(*target);
  HGDIOBJ old = SelectObject(mem, dimmed);
  BitBlt(*target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dimmed);
}

int CGdiDrawing::FadeBitmap(HDC* target, HBITMAP bitmap, BOOL fadeIn, int delayMs, float step) {
  // A step that cannot move the level would never end the fade.
  if (!(step >= 1.0f) && fadeIn) return 0;
  if (!(step > 0.0f)) return 0;
  float level = fadeIn ? 0.0f : 255.0f;
  for (;;) {
    if (fadeIn) {
      if (level > 254) return 1;
      // The level moves before the picture is drawn. With step 5, fading in shows 5, 10 and so on
      // to 255, and fading out 250 down to 0: 51 pictures each way, with the calling thread held
      // up by delayMs before each.
      level = std::trunc(level + step);
    } else {
      if (level < 1) return 1;
      level = std::trunc(level - step);
    }
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    int l = int(level);
    DrawBitmapDimmed(target, bitmap, &l);
  }
}

void CGdiDrawing::FadeBitmapAlpha(CDC* target, HBITMAP* bitmap, BOOL fadeIn, int delayMs, float step) {
  if (!target || !bitmap || !(step > 0.0f)) return;
  HDC dc = target->GetSafeHdc();
  BITMAP bm{};
  if (!GetObject(*bitmap, sizeof(bm), &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, *bitmap);
  auto show = [&](float level) {
    // Both loops keep the level at 0 or above and below 256, so the cast to BYTE loses only the
    // fraction.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(int(level)), 0};
    AlphaBlend(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight, bf);
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  };
  if (fadeIn) {
    // The level keeps its fraction between rounds, so steps below 1 work here: 0.5 shows each
    // alpha value twice. A step of 50 shows 0, 50 and so on to 250.
    for (float level = 0; level < 256; level += step) show(level);
  } else {
    for (float level = 255; level >= 0; level -= step) show(level);
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}

void CGdiDrawing::DrawTransparent(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                                  int sourceWidth, int sourceHeight, COLORREF transparent) {
  HDC colorDc = CreateCompatibleDC(target), maskDc = CreateCompatibleDC(target);
  HBITMAP colorBm = CreateCompatibleBitmap(target, width, height);
  HBITMAP maskBm = CreateBitmap(width, height, 1, 1, nullptr);
  if (colorDc && maskDc && colorBm && maskBm) {
    HGDIOBJ oldColor = SelectObject(colorDc, colorBm), oldMask = SelectObject(maskDc, maskBm);
    // Scaling comes before the mask is made, so the mask is compared with the pixels that will
    // really be drawn.
    if (width == sourceWidth && height == sourceHeight) {
      BitBlt(colorDc, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
    } else {
      StretchBlt(colorDc, 0, 0, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
    }
    // The mask is white where the picture has the transparent colour.
    SetBkColor(colorDc, transparent);
    // When GDI copies colour to monochrome, pixels equal to the source's background colour become
    // white and all others black.
    BitBlt(maskDc, 0, 0, width, height, colorDc, 0, 0, SRCCOPY);
    // Blacken the transparent pixels of the picture.
    SetBkColor(colorDc, RGB(0, 0, 0));
    // Copying monochrome to colour turns black into the text colour and white into the background
    // colour. With these two settings the mask arrives inverted, so the AND keeps the opaque
    // pixels and blackens the rest.
    SetTextColor(colorDc, RGB(255, 255, 255));
    BitBlt(colorDc, 0, 0, width, height, maskDc, 0, 0, SRCAND);
    // Cut the opaque shape out of the target, then paint the picture into it.
    SetBkColor(target, RGB(255, 255, 255));
    SetTextColor(target, RGB(0, 0, 0));
    // Here the mask arrives as it is: white keeps the target's pixels and black clears the shape.
    BitBlt(target, x, y, width, height, maskDc, 0, 0, SRCAND);
    // Wherever one side has a pixel to show, the other is black, so the OR puts both together
    // without mixing colours.
    BitBlt(target, x, y, width, height, colorDc, 0, 0, SRCPAINT);
    SelectObject(colorDc, oldColor);
    SelectObject(maskDc, oldMask);
  }
  // Each handle is tested because any one of the four may have failed to be created while the
  // others exist.
  if (colorBm) DeleteObject(colorBm);
  if (maskBm) DeleteObject(maskBm);
  if (colorDc) DeleteDC(colorDc);
  if (maskDc) DeleteDC(maskDc);
}
