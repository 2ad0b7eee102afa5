// The step routines of the picture transitions. Each draws step k of n (k < n) on the target DC
// from the memory DC, whose picture holds the incoming picture at its natural size at the origin.
// Products of the step's fraction are computed in 64 bits, multiplications first, truncating.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "ReUse/ImageWorks/ImageTransition.h"
#include "ReUse/ImageWorks/ImageTransitionGeometry.h"
#include "platform/gdi/DcTarget.h"
#include "platform/imaging/Parallel.h"

using namespace image_special;

std::mutex g_dissolveLock;
bool g_dissolveActive = false;
int g_dissolveRows = 0;
int g_dissolveCols = 0;
int g_dissolveRemaining = 0;
std::vector<int> g_dissolvePool;
std::vector<unsigned> g_dissolveOrder;
int g_dissolvePickedCount = 0;

namespace {

// Copy A <- B: rectangle B of the memory DC stretched into rectangle A of the target DC.
void Copy(HDC target, HDC memory, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  StretchBlt(target, x, y, w, h, memory, sx, sy, sw, sh, SRCCOPY);
}

// A copy seen through a region, which then goes; the clip in force before comes back afterwards.
void CopyThrough(HRGN region, HDC target, HDC memory, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  if (!region) return;
  const int saved = SaveDC(target);
  ExtSelectClipRgn(target, region, RGN_AND);
  Copy(target, memory, x, y, w, h, sx, sy, sw, sh);
  RestoreDC(target, saved);
  DeleteObject(region);
}

HRGN Polygon(const POINT* points, int count) { return CreatePolygonRgn(points, count, ALTERNATE); }
HRGN Polygons(const POINT* points, const INT* counts, int polygons) {
  return CreatePolyPolygonRgn(points, counts, polygons, ALTERNATE);
}

// The pixels of a DC drawn into or read straight: a 32-bit picture of a memory DC, not shared with
// other threads (a window's store is).
bool OwnPixels(HDC dc, gdi::DcTarget* pixels) {
  if (!gdi::GetDcTarget(dc, pixels) || pixels->held || !pixels->bits || pixels->stride == 0) return false;
  BITMAP info{};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);

  return bitmap && GetObject(bitmap, sizeof(info), &info) == sizeof(info) && info.bmBitsPixel == 32 &&
         info.bmWidth == pixels->width && info.bmHeight == pixels->height;
}

// One row of the blend: each byte (in x a + out x (255 - a) + 127) / 255.
void BlendRow(uint8_t* __restrict out, const uint8_t* __restrict in, size_t bytes, uint16_t a) {
  const uint16_t rest = static_cast<uint16_t>(255 - a);
  for (size_t i = 0; i < bytes; ++i) {
    // (v + 1 + v / 256) / 256 is v / 255 for every v below 65536; v stays below 65153.
    const uint16_t v = static_cast<uint16_t>(in[i] * a + out[i] * rest + 127);
    out[i] = static_cast<uint8_t>((v + 1 + (v >> 8)) >> 8);
  }
}

}  // namespace

namespace image_special {

bool BlendOnCores(HDC dest, int w, int h, HDC source, int xs, int ys, BYTE alpha) {
  gdi::DcTarget d, s;
  if (w <= 0 || h <= 0 || !OwnPixels(dest, &d) || !OwnPixels(source, &s) || d.bits == s.bits || d.clipped) return false;
  // Store coordinates; both rectangles wholly inside their pictures (AlphaBlend clips the one and
  // refuses the other otherwise).
  const int64_t x0 = d.origin.x, y0 = d.origin.y, sx = int64_t(xs) + s.origin.x, sy = int64_t(ys) + s.origin.y;
  if (x0 < 0 || y0 < 0 || x0 + w > d.width || y0 + h > d.height || sx < 0 || sy < 0 || sx + w > s.width ||
      sy + h > s.height)
    return false;
  const size_t bytes = size_t(w) * 4;
  uint8_t* const outTop = d.bits + y0 * int64_t(d.stride) + x0 * 4;
  const uint8_t* const inTop = s.bits + sy * int64_t(s.stride) + sx * 4;
  const int64_t outStride = d.stride, inStride = s.stride;
  imaging::ParallelRows(h, [=](int begin, int end) {
    for (int y = begin; y < end; ++y) BlendRow(outTop + y * outStride, inTop + y * inStride, bytes, alpha);
  });
  gdi::CommitDcTarget(dest);
  return true;
}

}  // namespace image_special

namespace {

// The zoom box's scratch picture of the rectangle's size, kept by each thread from one step to
// the next: a new picture of a frame's size costs a page fault per page of its memory, far more
// than the step draws. Kept only when 32-bit, compatible with the memory DC as a new one would be,
// and each time every byte zero as a new one's.
class ScratchPicture {
 public:
  ~ScratchPicture() { Release(); }
  // The kept picture of w x h, or null when there is none to keep (the step makes its own).
  HBITMAP Take(HDC like, int w, int h) {
    BITMAP info{};
    HGDIOBJ current = GetCurrentObject(like, OBJ_BITMAP);
    if (!current || GetObject(current, sizeof(info), &info) != sizeof(info) || info.bmBitsPixel != 32) return nullptr;
    if (picture_ && w == w_ && h == h_ && Clear()) return picture_;
    Release();
    picture_ = CreateCompatibleBitmap(like, w, h);
    w_ = w;
    h_ = h;
    return picture_;
  }

 private:
  bool Clear() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, picture_);
    gdi::DcTarget pixels;
    const bool own = old && OwnPixels(dc, &pixels) && pixels.width == w_ && pixels.height == h_;
    if (own)
      for (int y = 0; y < h_; ++y) std::memset(pixels.bits + int64_t(y) * pixels.stride, 0, size_t(w_) * 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    return own;
  }
  void Release() {
    if (picture_) DeleteObject(picture_);
    picture_ = nullptr;
  }
  HBITMAP picture_ = nullptr;
  int w_ = 0, h_ = 0;
};
thread_local ScratchPicture t_zoomScratch;

// rnd(x): x + 0.5 truncated toward zero.
int Round(double x) {
  const double v = x + 0.5;
  if (!(v > INT_MIN) || !(v < INT_MAX)) return v > 0 ? INT_MAX : INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

void ReleaseBlockDissolve() {
  g_dissolveActive = false;
  g_dissolveRows = g_dissolveCols = g_dissolveRemaining = g_dissolvePickedCount = 0;
  g_dissolvePool.clear();
  g_dissolvePool.shrink_to_fit();
  g_dissolveOrder.clear();
  g_dissolveOrder.shrink_to_fit();
}

void CImageSpecial::DispatchStep(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  // A step draws inside its rectangle only: the last slat of the blinds, the boxes of the zoom
  // on a rectangle away from the origin and a dissolve grid left by a larger transition would
  // otherwise reach the pictures around it.
  const int saved = SaveDC(target);
  IntersectClipRect(target, rect->left, rect->top, rect->right, rect->bottom);
  DispatchStepInRect(target, memory, rect, code, n, k);
  RestoreDC(target, saved);
}

void CImageSpecial::DispatchStepInRect(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  // At the first step the shapes of the diagonal wipes, sweeps, shape clips and ellipses reveal
  // nothing; on odd sizes their centre points fall half a pixel apart and would otherwise show a
  // line of the incoming picture on the first frame of the transition.
  if (k == 0 && ((code >= 8 && code <= 21) || (code >= 27 && code <= 34))) return;
  if (code >= 1 && code <= 4)
    RenderWipeOrSweep(target, memory, rect, code, n, k);
  else if (code == 5 || code == 6)
    RenderBlinds(target, memory, rect, code, n, k);
  else if (code == 7)
    RenderBlockDissolve(target, memory, rect, code, n, k);
  else if (code >= 8 && code <= 21)
    RenderWipeOrSweep(target, memory, rect, code, n, k);
  else if (code >= 22 && code <= 26)
    RenderZoomBox(target, memory, rect, code, n, k);
  else if (code >= 27 && code <= 32)
    RenderShapeClip(target, memory, rect, code, n, k);
  else if (code == 33 || code == 34)
    RenderEllipse(target, memory, rect, code, n, k);
  else if (code >= 35 && code <= 42)
    RenderSlide(target, memory, rect, code, n, k);
  else if (code == 43)
    RenderCrossFade(target, memory, rect, code, n, k);
  else if (code >= 44 && code <= 91)
    RenderExtendedTransition(target, memory, rect, code, n, k);
}

namespace {

// The frame of one step of a wipe or sweep: the target rectangle (L, T, R, B; W x H), the
// picture's size (PW x PH) and step K of N.
struct WipeStep {
  HDC target, memory;
  int L, T, R, B, W, H;
  int PW, PH;
  uint64_t N, K;
  // The whole picture through a polygon.
  void Whole(HRGN region) const { CopyThrough(region, target, memory, L, T, W, H, 0, 0, PW, PH); }
  void Whole(const POINT* points, int count) const { Whole(Polygon(points, count)); }
};

// Codes 1-4: the picture pushed in from an edge.
void EdgeWipe(const WipeStep& s, int code) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H, PW = s.PW, PH = s.PH;
  const uint64_t N = s.N, K = s.K;
  switch (code) {
    case 1:
      Copy(s.target, s.memory, L, B - Scale(K, H, N), W, Scale(K, H, N), 0, PH - Scale(K, PH, N), PW, Scale(K, PH, N));
      break;
    case 2: Copy(s.target, s.memory, L, T, W, Scale(K, H, N), 0, 0, PW, Scale(K, PH, N)); break;
    case 3:
      Copy(s.target, s.memory, R - Scale(K, W, N), T, Scale(K, W, N), H, PW - Scale(K, PW, N), 0, Scale(K, PW, N), PH);
      break;
    default: Copy(s.target, s.memory, L, T, Scale(K, W, N), H, 0, 0, Scale(K, PW, N), PH); break;
  }
}

// Code 9: the wipe from the bottom-right corner, in rounded floating-point coordinates.
void DiagonalWipeRounded(const WipeStep& s) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H;
  if (s.K < s.N / 2) {
    const double kk = static_cast<double>(s.K), nn = static_cast<double>(s.N);
    const POINT p[] = {{R - Round(2 * kk * W / nn), B}, {R, B}, {R, B - Round(2 * kk * H / nn)}};
    s.Whole(p, 3);
  } else {
    const double a = 2.0 * static_cast<double>(s.K) / static_cast<double>(s.N) - 1;
    const POINT p[] = {{L, B - Round(H * a)}, {L, B}, {R, B}, {R, T}, {R - Round(W * a), T}};
    s.Whole(p, 5);
  }
}

// Codes 8, 10, 11: a triangle grows from a corner over the first half of the steps, then the
// rest of the picture is taken over the second.
void DiagonalWipe(const WipeStep& s, int code) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H;
  const uint64_t N = s.N, K = s.K, m = N / 2;
  // With fewer than two steps the second half has no length to divide by.
  if (m == 0) return;
  const bool first = K < m;
  const uint64_t d = K - m;
  const int gx = Scale(2 * K, W, N), gy = Scale(2 * K, H, N);  // first half
  const int dx = Scale(d, W, m), dy = Scale(d, H, m);          // second half
  if (code == 8) {
    if (first) {
      const POINT p[] = {{R - gx, T}, {R, T}, {R, T + gy}};
      s.Whole(p, 3);
    } else {
      const POINT p[] = {{R - dx, B}, {R, B}, {R, T}, {L, T}, {L, T + dy}};
      s.Whole(p, 5);
    }
  } else if (code == 10) {
    if (first) {
      const POINT p[] = {{L, T + gy}, {L, T}, {L + gx, T}};
      s.Whole(p, 3);
    } else {
      const POINT p[] = {{R, T + dy}, {R, T}, {L, T}, {L, B}, {L + dx, B}};
      s.Whole(p, 5);
    }
  } else {  // 11
    if (first) {
      const POINT p[] = {{L, B - gy}, {L, B}, {L + gx, B}};
      s.Whole(p, 3);
    } else {
      const POINT p[] = {{L + dx, T}, {L, T}, {L, B}, {R, B}, {R, B - dy}};
      s.Whole(p, 5);
    }
  }
}

// Codes 12-15, splits: two bands each; kW/2n means k x W / (2n).
void SplitWipe(const WipeStep& s, int code) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H, PW = s.PW, PH = s.PH;
  const uint64_t N = s.N, K = s.K;
  const int bw = Scale(K, W, 2 * N), bh = Scale(K, H, 2 * N);
  const int pw = Scale(K, PW, 2 * N), ph = Scale(K, PH, 2 * N);
  switch (code) {
    case 12:
      Copy(s.target, s.memory, L, T, bw, H, 0, 0, pw, PH);
      Copy(s.target, s.memory, R - bw, T, bw, H, pw, 0, pw, PH);
      break;
    case 13:
      Copy(s.target, s.memory, L, T, W, bh, 0, 0, PW, ph);
      Copy(s.target, s.memory, L, B - bh, W, bh, 0, ph, PW, ph);
      break;
    case 14:
      Copy(s.target, s.memory, R - W / 2 - bw, T, bw, H, PW / 2 - pw, 0, pw, PH);
      Copy(s.target, s.memory, R - W / 2, T, bw, H, PW - PW / 2, 0, pw, PH);
      break;
    default:  // 15
      Copy(s.target, s.memory, L, B - H / 2 - bh, W, bh, 0, PH - PH / 2 - ph, PW, ph);
      Copy(s.target, s.memory, L, B - H / 2, W, bh, 0, PH - PH / 2, PW, ph);
      break;
  }
}

// Codes 16 and 17: one hand sweeps round the centre, clockwise from the top-left corner or
// anticlockwise down the left edge, a quarter of the edge per quarter of the steps.
void ClockSweep(const WipeStep& s, int code) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H;
  const uint64_t N = s.N, K = s.K, m = N / 2, q1 = N / 4, q3 = 3 * N / 4;
  const POINT C{R - W / 2, B - H / 2};
  if (code == 16) {
    if (K <= q1) {
      const POINT p[] = {{L, T}, C, {L + Scale(4 * K, W, N), T}};
      s.Whole(p, 3);
    } else if (K <= m) {
      const POINT p[] = {{L, T}, {R, T}, {R, T + Scale(H, 4 * K - N, N)}, C};
      s.Whole(p, 4);
    } else if (K <= q3) {
      const POINT p[] = {{L, T}, {R, T}, {R, B}, {R - Scale(W, 4 * K - 2 * N, N), B}, C};
      s.Whole(p, 5);
    } else {
      const POINT p[] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, B - Scale(H, 4 * K - 3 * N, N)}, C};
      s.Whole(p, 6);
    }
    return;
  }
  if (K <= q1) {
    const POINT p[] = {{L, T}, {L, T + Scale(4 * K, H, N)}, C};
    s.Whole(p, 3);
  } else if (K <= m) {
    const POINT p[] = {{L, T}, {L, B}, {L + Scale(W, 4 * K - N, N), B}, C};
    s.Whole(p, 4);
  } else if (K <= q3) {
    const POINT p[] = {{L, T}, {L, B}, {R, B}, {R, B - Scale(H, 4 * K - 2 * N, N)}, C};
    s.Whole(p, 5);
  } else {
    const POINT p[] = {{L, T}, {L, B}, {R, B}, {R, T}, {R - Scale(W, 4 * K - 3 * N, N), T}, C};
    s.Whole(p, 6);
  }
}

// Codes 18-21: two or four hands sweep round the centre.
void MultiSweep(const WipeStep& s, int code) {
  const int L = s.L, T = s.T, R = s.R, B = s.B, W = s.W, H = s.H;
  const uint64_t N = s.N, K = s.K, m = N / 2;
  const POINT C{R - W / 2, B - H / 2};
  const POINT C2{L + W / 2, T + H / 2};
  switch (code) {
    case 18:
      if (K <= m) {
        const int a = Scale(2 * K, W, N);
        const POINT p[] = {{L, T}, {L + a, T}, C, {R - a, B}, {R, B}};
        s.Whole(p, 5);
      } else {
        const int c = Scale(H, 2 * K - N, N);
        const POINT p[] = {{L, T}, {R, T}, {R, T + c}, C, {L, B - c}, {L, B}, {R, B}};
        s.Whole(p, 7);
      }
      break;
    case 19:
      if (K <= m) {
        const int c = Scale(2 * K, H, N);
        const POINT p[] = {{L, T}, {L, T + c}, C, {R, B}, {R, B - c}, C};
        s.Whole(p, 6);
      } else {
        const int a = Scale(W, 2 * K - N, N);
        const POINT p[] = {{L, T}, {L, B}, {L + a, B}, C, {R, B}, {R, T}, {R - a, T}, C};
        s.Whole(p, 8);
      }
      break;
    case 20: {
      const int a = Scale(K, W, N), c = Scale(K, H, N);
      const POINT p[] = {C, {L, T}, {L + a, T}, C, {R, B}, {R - a, B}, C, {L, B}, {L, B - c}, C, {R, T + c}, {R, T}, C};
      s.Whole(p, 13);
      break;
    }
    case 21: {
      const int a = Scale(K, W, N), c = Scale(K, H, N);
      const POINT p[] = {C2,     {L, T},     {L, T + c}, C2,         {R, B}, {R, B - c}, C2,
                         {L, B}, {L + a, B}, C2,         {R - a, T}, {R, T}, C2};
      s.Whole(p, 13);
      break;
    }
    default: break;
  }
}

}  // namespace

void CImageSpecial::RenderWipeOrSweep(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  const WipeStep step{target, memory, f.L, f.T, f.R, f.B, f.W, f.H, sourceWidth_, sourceHeight_, n, k};
  if (code >= 1 && code <= 4)
    EdgeWipe(step, code);
  else if (code == 9)
    DiagonalWipeRounded(step);
  else if (code >= 8 && code <= 11)
    DiagonalWipe(step, code);
  else if (code >= 12 && code <= 15)
    SplitWipe(step, code);
  else if (code == 16 || code == 17)
    ClockSweep(step, code);
  else
    MultiSweep(step, code);
}

void CImageSpecial::RenderBlinds(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  const int PW = sourceWidth_, PH = sourceHeight_;
  const uint64_t rest = uint64_t(n) - k;
  if (code == 5) {
    const int e = (f.W - 1) / 10 + 1, s = (PW - 1) / 10 + 1;
    const int eo = Scale(rest, e, n), so = Scale(rest, s, n);
    for (int i = 0; i < 10; ++i) Copy(target, memory, f.L + i * e + eo, f.T, e - eo, f.H, i * s + so, 0, s - so, PH);
  } else {
    const int e = (f.H - 1) / 10 + 1, s = (PH - 1) / 10 + 1;
    const int eo = Scale(rest, e, n), so = Scale(rest, s, n);
    for (int i = 0; i < 10; ++i) Copy(target, memory, f.L, f.T + i * e + eo, f.W, e - eo, 0, i * s + so, PW, s - so);
  }
}

void CImageSpecial::RenderBlockDissolve(HDC target, HDC memory, const RECT* rect, int, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  std::lock_guard<std::mutex> lock(g_dissolveLock);
  // Step k shows k + 1 batches of blocks, however the steps come: a player draws one step per
  // composed frame, skipping steps or seeking back. A grid of another rectangle, or one already
  // further on than this step (a dissolve left unfinished, another dissolve, a seek back) starts
  // afresh; otherwise the step picks what it lacks.
  const int rows = (f.H + 9) / 10, cols = (f.W + 9) / 10;
  const uint64_t gridBlocks = uint64_t(rows) * uint64_t(cols);
  const uint64_t wanted = std::min<uint64_t>(gridBlocks, (uint64_t(k) + 1) * ((gridBlocks + n - 1) / n));
  if (g_dissolveActive &&
      (g_dissolveRows != rows || g_dissolveCols != cols || static_cast<uint64_t>(g_dissolvePickedCount) > wanted))
    ReleaseBlockDissolve();
  if (!g_dissolveActive) {
    g_dissolveRows = rows;
    g_dissolveCols = cols;
    g_dissolveRemaining = g_dissolveRows * g_dissolveCols;
    g_dissolvePool.resize(static_cast<size_t>(g_dissolveRemaining));
    std::iota(g_dissolvePool.begin(), g_dissolvePool.end(), 0);
    g_dissolveOrder.assign(static_cast<size_t>(g_dissolveRemaining), 0u);
    g_dissolvePickedCount = 0;
    g_dissolveActive = true;
  }
  // One batch per step, sized from the whole grid.
  srand(static_cast<unsigned>(time(nullptr)) + static_cast<unsigned>(rand()));
  while (static_cast<uint64_t>(g_dissolvePickedCount) < wanted && g_dissolveRemaining > 0) {
    const int index = rand() % g_dissolveRemaining;
    g_dissolveOrder[static_cast<size_t>(g_dissolvePickedCount)] =
        static_cast<unsigned>(g_dissolvePool[static_cast<size_t>(index)]);
    g_dissolvePool[static_cast<size_t>(index)] = g_dissolvePool[static_cast<size_t>(g_dissolveRemaining - 1)];
    --g_dissolveRemaining;
    ++g_dissolvePickedCount;
  }
  // The picked blocks of each row of the grid, side by side ones in one copy: each pixel comes from
  // the same place as by a copy of its block alone.
  std::vector<uint8_t> picked(static_cast<size_t>(g_dissolveRows) * static_cast<size_t>(g_dissolveCols), 0);
  for (int i = 0; i < g_dissolvePickedCount; ++i) picked[g_dissolveOrder[static_cast<size_t>(i)]] = 1;
  for (int row = 0; row < g_dissolveRows; ++row) {
    const uint8_t* blocks = picked.data() + static_cast<size_t>(row) * static_cast<size_t>(g_dissolveCols);
    for (int column = 0; column < g_dissolveCols;) {
      if (!blocks[column]) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < g_dissolveCols && blocks[end]) ++end;
      const int w = 10 * (end - column);
      Copy(target, memory, f.L + 10 * column, f.T + 10 * row, w, 10, 10 * column, 10 * row, w, 10);
      column = end;
    }
  }
  if (g_dissolveRemaining == 0 && k == n - 1) ReleaseBlockDissolve();
}

void CImageSpecial::RenderZoomBox(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  if (sourceWidth_ <= 0 || sourceHeight_ <= 0) return;
  const int L = f.L, T = f.T, R = f.R, B = f.B, W = f.W, H = f.H;
  HDC scratch = CreateCompatibleDC(memory);
  if (!scratch) return;
  HBITMAP kept = t_zoomScratch.Take(memory, W, H);
  HBITMAP bitmap = kept ? kept : CreateCompatibleBitmap(memory, W, H);
  if (!bitmap) {
    DeleteDC(scratch);
    return;
  }
  HGDIOBJ old = SelectObject(scratch, bitmap);
  // A kept scratch picture is as black as a new one already.
  if (!kept) PatBlt(scratch, 0, 0, W, H, BLACKNESS);

  // The box mixes the rectangle's own coordinates with sizes measured from the origin.
  const int a = Scale(k, W, n), c = Scale(k, H, n);
  RECT q{};
  switch (code) {
    case 22: q = RECT{L, T, a, c}; break;
    case 23: q = RECT{L, H - c, a, B}; break;
    case 24: q = RECT{W - a, T, R, c}; break;
    case 25: q = RECT{W - a, H - c, R, B}; break;
    default: q = RECT{W / 2 - a / 2, H / 2 - c / 2, W / 2 + a / 2, H / 2 + c / 2}; break;
  }
  const int qw = q.right - q.left, qh = q.bottom - q.top;
  DrawSource(scratch, &q, slide.fitMode);
  Copy(memory, scratch, L, T, W, H, L, T, W, H);

  // The whole W x H of the memory picture shrunk into the box.
  int x = L, y = T;
  switch (code) {
    case 22: break;
    case 23: y = B - qh; break;
    case 24: x = R - qw; break;
    case 25:
      x = R - qw;
      y = B - qh;
      break;
    default:
      x = R - (W + qw) / 2;
      y = B - (H + qh) / 2;
      break;
  }
  Copy(target, memory, x, y, qw, qh, x, y, W, H);

  SelectObject(scratch, old);
  if (!kept) DeleteObject(bitmap);
  DeleteDC(scratch);
}

void CImageSpecial::RenderShapeClip(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  const int L = f.L, T = f.T, R = f.R, B = f.B, W = f.W, H = f.H;
  const uint64_t N = n, K = k, m = N / 2;
  const int a = Scale(K, W, 2 * N), c = Scale(K, H, 2 * N);
  // The memory picture at the rectangle's own coordinates.
  auto same = [&](HRGN region) { CopyThrough(region, target, memory, L, T, W, H, L, T, W, H); };

  switch (code) {
    case 27: {
      const int x = R - W / 2 - a, y = B - H / 2 - c, w = Scale(K, W, N), h = Scale(K, H, N);
      Copy(target, memory, x, y, w, h, x, y, w, h);
      break;
    }
    case 28: {
      const POINT p[] = {{L, T + c},     {L + a, T + c}, {L + a, B - c}, {L, B - c}, {R, T + c}, {R - a, T + c},
                         {R - a, B - c}, {R, B - c},     {L, T},         {R, T},     {R, T + c}, {L, T + c},
                         {L, B - c},     {R, B - c},     {R, B},         {L, B}};
      const INT counts[] = {4, 4, 4, 4};
      same(Polygons(p, counts, 4));
      break;
    }
    case 29: {
      const POINT p[] = {{L, B - H / 2 - c}, {R - W / 2 - a, B - H / 2 - c}, {R - W / 2 - a, T},
                         {L + W / 2 + a, T}, {L + W / 2 + a, B - H / 2 - c}, {R, B - H / 2 - c},
                         {R, T + H / 2 + c}, {L + W / 2 + a, T + H / 2 + c}, {L + W / 2 + a, B},
                         {R - W / 2 - a, B}, {R - W / 2 - a, T + H / 2 + c}, {L, T + H / 2 + c}};
      same(Polygon(p, 12));
      break;
    }
    case 30: {
      const POINT p[] = {{L, T},     {L + a, T},     {L + a, T + c}, {L, T + c}, {R - a, T}, {R, T},
                         {R, T + c}, {R - a, T + c}, {R - a, B - c}, {R, B - c}, {R, B},     {R - a, B},
                         {L, B - c}, {L + a, B - c}, {L + a, B},     {L, B}};
      const INT counts[] = {4, 4, 4, 4};
      same(Polygons(p, counts, 4));
      break;
    }
    case 31:
      if (K <= m) {
        const int u = Scale(W, 2 * K, 2 * N), v = Scale(H, 2 * K, 2 * N);
        const POINT p[] = {{R - W / 2, B - H / 2 - v},
                           {L + W / 2 + u, B - H / 2},
                           {R - W / 2, T + H / 2 + v},
                           {R - W / 2 - u, B - H / 2}};
        same(Polygon(p, 4));
      } else {
        const int u = Scale(W, 2 * K - N, 2 * N), v = Scale(H, 2 * K - N, 2 * N);
        const POINT p[] = {{R - W / 2 - u, T}, {L + W / 2 + u, T}, {R, B - H / 2 - v}, {R, T + H / 2 + v},
                           {L + W / 2 + u, B}, {R - W / 2 - u, B}, {L, T + H / 2 + v}, {L, B - H / 2 - v}};
        same(Polygon(p, 8));
      }
      break;
    case 32:
      if (K <= m) {
        const int g = Scale(K, W, N), e = Scale(K, H, N);
        const POINT p[] = {{L, T},     {L + g, T}, {L, T + e}, {R - g, T}, {R, T}, {R, T + e},
                           {R, B - e}, {R, B},     {R - g, B}, {L + g, B}, {L, B}, {L, B - e}};
        const INT counts[] = {3, 3, 3, 3};
        same(Polygons(p, counts, 4));
      } else {
        const int u = Scale(W, 2 * K - N, 2 * N), v = Scale(H, 2 * K - N, 2 * N);
        const POINT p[] = {{L, T},
                           {L + W / 2 + u, T},
                           {L, T + H / 2 + v},
                           {L, T + H / 2 + v},
                           {L, B},
                           {R - W / 2 - u, B},
                           {L + W / 2, B - v},
                           {L + u, T + H / 2},
                           {R - W / 2 - u, B},
                           {R, B - H / 2 - v},
                           {R, B},
                           {L + W / 2 + u, T},
                           {R, T},
                           {R, B - H / 2 - v},
                           {R - u, T + H / 2},
                           {L + W / 2, T + v}};
        const INT counts[] = {3, 5, 3, 5};
        same(Polygons(p, counts, 4));
      }
      break;
    default: break;
  }
}

void CImageSpecial::RenderEllipse(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  const int L = f.L, T = f.T, R = f.R, B = f.B, W = f.W, H = f.H;
  RECT box;
  if (code == 33) {
    const int a = Scale(k, W, n), c = Scale(k, H, n);
    box = RECT{R - W / 2 - a, B - H / 2 - c, L + W / 2 + a, T + H / 2 + c};
  } else {
    if (W == 0 || H == 0) return;
    const float s = static_cast<float>(W) / static_cast<float>(H);
    const float e = 0.8f * static_cast<float>(std::max(W, H));
    const double share = (static_cast<double>(n) - k) / n;
    const double ry = e * share, rx = s * e * share;
    auto at = [](double v) { return static_cast<LONG>(std::clamp(v, double(INT_MIN), double(INT_MAX))); };
    box = RECT{at(L + W / 2 - rx), at(T + H / 2 - ry), at(L + W / 2 + rx), at(T + H / 2 + ry)};
  }
  // The step's clip is its ellipse alone (code 34: the rectangle outside it).
  if (!BeginPath(target)) return;
  Ellipse(target, box.left, box.top, box.right, box.bottom);
  EndPath(target);
  HRGN ellipse = PathToRegion(target);
  if (!ellipse) return;
  HRGN region = ellipse;
  if (code == 34) {
    region = CreateRectRgn(L, T, R, B);
    if (region) CombineRgn(region, region, ellipse, RGN_DIFF);
    DeleteObject(ellipse);
  }
  CopyThrough(region, target, memory, L, T, W, H, L, T, W, H);
}

void CImageSpecial::RenderSlide(HDC target, HDC memory, const RECT* rect, int code, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  const int L = f.L, T = f.T, R = f.R, B = f.B, W = f.W, H = f.H;
  const int PW = sourceWidth_, PH = sourceHeight_;
  const int a = Scale(k, W, n), c = Scale(k, H, n), pa = Scale(k, PW, n), pc = Scale(k, PH, n);
  switch (code) {
    case 35: Copy(target, memory, L, B - c, W, c, 0, 0, PW, pc); break;
    case 36: Copy(target, memory, L, T, W, c, 0, PH - pc, PW, pc); break;
    case 37: Copy(target, memory, R - a, T, a, H, 0, 0, pa, PH); break;
    case 38: Copy(target, memory, L, T, a, H, PW - pa, 0, pa, PH); break;
    case 39: Copy(target, memory, R - a, B - c, a, c, PW - pa, PH - pc, pa, pc); break;
    case 40: Copy(target, memory, R - a, T, a, c, 0, PH - pc, pa, pc); break;
    case 41: Copy(target, memory, L, B - c, a, c, PW - pa, 0, pa, pc); break;
    case 42: Copy(target, memory, L, T, a, c, PW - pa, PH - pc, pa, pc); break;
    default: break;
  }
}

void CImageSpecial::RenderCrossFade(HDC target, HDC memory, const RECT* rect, int, unsigned n, unsigned k) {
  Frame f;
  if (!target || !memory || !rect || k >= n || !Measure(*rect, &f)) return;
  // The target's content over the memory picture, fading as k grows; then the blend goes back.
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = static_cast<BYTE>(255 - Scale(k, 255, n));
  blend.AlphaFormat = 0;
  if (!BlendOnCores(memory, f.W, f.H, target, f.L, f.T, blend.SourceConstantAlpha))
    AlphaBlend(memory, 0, 0, f.W, f.H, target, f.L, f.T, f.W, f.H, blend);
  Copy(target, memory, f.L, f.T, f.W, f.H, 0, 0, sourceWidth_, sourceHeight_);
}

void CImageSpecial::RenderExtendedTransition(HDC target, HDC memory, const RECT* rect, int code, unsigned n,
                                             unsigned k) {
  if (code == 44)
    RenderColorMatrixFade(target, memory, rect, code, n, k);
  else
    RenderReservedTransition(target, memory, rect, code, n, k);
}

void CImageSpecial::RenderColorMatrixFade(HDC target, HDC, const RECT* rect, int, unsigned n, unsigned k) {
  Frame f;
  if (!target || !rect || k >= n || !Measure(*rect, &f)) return;
  if (!incomingPicture || sourceWidth_ <= 0 || sourceHeight_ <= 0) return;
  // The picture fades in: its alpha is scaled by the step's share of the transition.
  Gdiplus::ColorMatrix matrix{};
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
  matrix.m[3][3] = static_cast<Gdiplus::REAL>(static_cast<double>(k) / n);
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  Gdiplus::Graphics g(target);
  g.DrawImage(incomingPicture, Gdiplus::Rect(f.L, f.T, f.W, f.H), 0, 0, sourceWidth_, sourceHeight_, Gdiplus::UnitPixel,
              &attributes);
  attributes.ClearColorMatrix();
}

void CImageSpecial::RenderReservedTransition(HDC, HDC, const RECT*, int, unsigned, unsigned) {}

void CImageSpecial::FinishTransition(HDC) {}
