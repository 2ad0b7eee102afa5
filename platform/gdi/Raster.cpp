/*
 * Turns outlines into sets of pixels and blends those pixels into a 32-bit surface. Polygons are
 * scanned row by row and thin lines are stepped pixel by pixel, and both hand their spans to a
 * Region::Builder, which sorts and merges them. Wide lines, arcs and Bezier curves first become
 * polygon points, which still have to go through the polygon fill to yield pixels. Painting then
 * walks the bands of a finished region and applies the raster operation to each pixel. No state is
 * kept between calls.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gdi {

namespace {

struct Edge {
  double x0, y0, x1, y1;
  double ymin, ymax;
  int dir;
};

// Shoelace formula: the sign gives the direction of travel. With y growing downward, (0,0), (1,0),
// (1,1) gives +0.5, which is clockwise on screen.
double SignedArea(const Figure& f) {
  double a = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const PointF& p = f[i];
    const PointF& q = f[(i + 1) % f.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Gives a piece a non-negative area, so that overlapping pieces of one stroke add up under the
// winding rule instead of cancelling each other.
void Orient(Figure& f) {
  if (SignedArea(f) < 0) std::reverse(f.begin(), f.end());
}

Figure Circle(PointF c, double r) {
  Figure f;
  // Three sides per unit of radius, so r = 10 gives 30 sides; from about r = 21.4 the count stays
  // at 64.
  int n = std::clamp(int(r * 3), 8, 64);
  for (int i = 0; i < n; ++i) {
    double t = 2 * M_PI * i / n;
    f.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return f;
}

}  // namespace

// Coordinates are limited so that hostile values cannot make the loops run for ever.
constexpr double kLimit = 1 << 24;

Region FillPolygons(const std::vector<Figure>& figures, bool winding, const RECT& limit) {
  std::vector<Edge> edges;
  double top = kLimit, bottom = -kLimit;
  for (const auto& f : figures) {
    if (f.size() < 2) continue;
    for (size_t i = 0; i < f.size(); ++i) {
      PointF p = f[i], q = f[(i + 1) % f.size()];
      // One NaN or infinite coordinate drops only the two edges that meet at that point.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
      // A horizontal edge has no single crossing with a row, and its zero height would divide by
      // zero in the x formula below.
      if (p.y == q.y) continue;
      Edge e{p.x, p.y, q.x, q.y, std::min(p.y, q.y), std::max(p.y, q.y), q.y > p.y ? 1 : -1};
      top = std::min(top, e.ymin);
      bottom = std::max(bottom, e.ymax);
      edges.push_back(e);
    }
  }
  Region::Builder b;
  if (edges.empty()) return b.Build();
  // Sorted by upper end, so `next` only moves forward. `active` points into this vector, which
  // must not grow or be reordered from here on.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& c) { return a.ymin < c.ymin; });
  // Rounding both ends up picks the rows with top <= y < bottom: a figure from 2.5 to 5.0 covers
  // rows 3 and 4.
  int y0 = int(std::ceil(std::max(top, double(limit.top))));
  int y1 = int(std::ceil(std::min(bottom, double(limit.bottom))));
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> xs;
  size_t next = 0;
  for (int y = y0; y < y1; ++y) {
    while (next < edges.size() && edges[next].ymin <= y) active.push_back(&edges[next++]);
    // An edge covers ymin <= y < ymax. Where one edge ends and the next begins at the same vertex,
    // only the lower one counts, so the row gets one crossing and not two.
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->ymax <= y; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active) {
      if (y < e->ymin) continue;
      double x = e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0);
      xs.push_back({x, e->dir});
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    // Each crossing decides whether the stretch up to the next one is filled. Crossings at 2, 5,
    // 8, 11 with directions +1, +1, -1, -1 give winding sums 1, 2, 1, 0 and fill 2 to 11; even-odd
    // fills 2 to 5 and 8 to 11.
    for (size_t i = 0; i < xs.size(); ++i) {
      bool inside;
      if (winding) {
        wind += xs[i].second;
        inside = wind != 0;
      } else {
        inside = (i % 2) == 0;
      }
      if (inside && i + 1 < xs.size()) {
        double a = std::clamp(xs[i].first, double(limit.left), double(limit.right));
        double c = std::clamp(xs[i + 1].first, double(limit.left), double(limit.right));
        // Rounding up keeps the left edge and leaves out the right: 2.3 to 5.0 yields pixels 3 and
        // 4. Spans that shrink to nothing are dropped by Add.
        b.Add(y, int(std::ceil(a)), int(std::ceil(c)));
      }
    }
  }
  return b.Build();
}

void StrokeThin(const std::vector<POINT>& pts, bool closed, const std::vector<int>& pattern, Region* on, Region* gaps,
                const RECT& limit) {
  Region::Builder bon, bgap;
  int total = 0;
  for (int v : pattern) total += v;
  bool styled = total > 0;
  int64_t phase = 0;
  size_t n = pts.size();
  // A closed line has one more segment, from the last point back to the first; no points give no
  // segments.
  size_t segs = closed ? n : (n ? n - 1 : 0);
  for (size_t s = 0; s < segs; ++s) {
    // 64-bit values, because the difference of two 32-bit coordinates may not fit in 32 bits.
    int64_t x0 = pts[s].x, y0 = pts[s].y;
    int64_t x1 = pts[(s + 1) % n].x, y1 = pts[(s + 1) % n].y;
    int64_t dx = x1 - x0, dy = y1 - y0;
    int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    bool xMajor = adx >= ady;
    int64_t steps = xMajor ? adx : ady;  // pixels of the segment (end point excluded)
    int64_t minor = xMajor ? ady : adx;
    int sMaj = (xMajor ? dx : dy) >= 0 ? 1 : -1;
    int sMin = (xMajor ? dy : dx) >= 0 ? 1 : -1;
    // Only steps whose major coordinate lies within the drawable range are walked.
    int64_t kFrom = 0, kTo = steps;
    int64_t start = xMajor ? x0 : y0;
    auto clampRange = [&](int64_t lo, int64_t hi) {
      // k such that lo <= start + sMaj*k < hi
      int64_t a, c;
      if (sMaj > 0) {
        a = lo - start;
        c = hi - start;
      } else {
        // Walking backwards turns the range around: start 10 with lo 0 and hi 8 gives k from 3 to
        // 10, that is positions 7 down to 0.
        a = start - hi + 1;
        c = start - lo + 1;
      }
      kFrom = std::max(kFrom, a);
      kTo = std::min(kTo, c);
    };
    if (xMajor)
      clampRange(limit.left, limit.right);
    else
      clampRange(limit.top, limit.bottom);
    for (int64_t k = kFrom; k < kTo; ++k) {
      // The minor offset k * minor / steps, rounded to nearest in integers. For dx = 5, dy = 2 the
      // values k = 0 to 4 give 0, 0, 1, 1, 2.
      int64_t m = steps ? (2 * k * minor + steps) / (2 * steps) : 0;
      int64_t px, py;
      if (xMajor) {
        px = x0 + sMaj * k;
        py = y0 + sMin * m;
      } else {
        py = y0 + sMaj * k;
        px = x0 + sMin * m;
      }
      bool lit = true;
      if (styled) {
        // Finds the pattern entry that holds this pixel; even entries are dashes, odd ones gaps.
        // With {3, 2} positions 0 to 2 are lit and 3 to 4 are not. As pos is below the total, the
        // walk stops inside the pattern.
        int64_t pos = (phase + k) % total;
        size_t i = 0;
        while (pos >= pattern[i]) {
          pos -= pattern[i];
          ++i;
        }
        lit = (i % 2) == 0;
      }
      // Only the major coordinate was limited beforehand, so a slanted line can still leave the
      // range sideways.
      if (py < limit.top || py >= limit.bottom || px < limit.left || px >= limit.right) continue;
      if (lit)
        bon.Add(int(py), int(px), int(px) + 1);
      else
        bgap.Add(int(py), int(px), int(px) + 1);
    }
    // Counts the full segment, clipped steps included, so the dashes stay in place when `limit`
    // changes.
    phase += steps;
  }
  if (on) *on = bon.Build();
  if (gaps) *gaps = bgap.Build();
}

std::vector<Figure> WideStrokeOutline(const std::vector<PointF>& pts, bool closed, double width, int endCap) {
  std::vector<Figure> out;
  double h = width / 2;
  size_t n = pts.size();
  if (n == 0) return out;
  // The cap style sits in bits 8 to 11: 0 is round, 0x100 square, and other values end flat.
  bool roundCap = (endCap & 0xF00) == 0;
  bool squareCap = (endCap & 0xF00) == 0x100;
  size_t segs = closed ? n : n - 1;
  for (size_t s = 0; s < segs; ++s) {
    PointF p = pts[s], q = pts[(s + 1) % n];
    double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
    // A repeated point has no direction to normalise; its circle below may still be drawn.
    if (len == 0) continue;
    double ux = dx / len, uy = dy / len, nx = -uy * h, ny = ux * h;
    double ext0 = 0, ext1 = 0;
    if (!closed && squareCap) {
      if (s == 0) ext0 = h;
      if (s + 1 == segs) ext1 = h;
    }
    PointF a{p.x - ux * ext0, p.y - uy * ext0}, b{q.x + ux * ext1, q.y + uy * ext1};
    // The segment widened by h to both sides. From (0,0) to (10,0) with width 4 it spans y -2 to
    // 2, and square caps stretch x to -2 to 12.
    Figure f{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
    Orient(f);
    out.push_back(std::move(f));
  }
  // Circles fill the wedge between neighbouring segments. The ends of an open line get one only
  // for round caps, so a single open point becomes a dot with round caps and nothing otherwise.
  for (size_t i = 0; i < n; ++i) {
    bool end = !closed && (i == 0 || i + 1 == n);
    if (end && !roundCap) continue;
    Figure c = Circle(pts[i], h);
    Orient(c);
    out.push_back(std::move(c));
  }
  return out;
}

void AppendArc(Figure& out, double cx, double cy, double rx, double ry, double start, double sweep) {
  double r = std::max(std::fabs(rx), std::fabs(ry));
  // About one step per two pixels of arc length: a full circle of radius 50 gets 158 steps. Both
  // end points are appended, hence n + 1 points.
  int n = std::clamp(int(std::fabs(sweep) * r / 2) + 1, 4, 720);
  for (int i = 0; i <= n; ++i) {
    double t = start + sweep * i / n;
    out.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
  }
}

void AppendBezier(Figure& out, PointF p0, PointF p1, PointF p2, PointF p3) {
  double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
               std::hypot(p3.x - p2.x, p3.y - p2.y);
  // The control polygon is at least as long as the curve, so its length divided by 3 keeps steps
  // near three pixels or shorter until the cap of 256 is reached.
  int n = std::clamp(int(len / 3), 4, 256);
  if (!std::isfinite(len)) n = 4;
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

DWORD ApplyRop2(int rop2, DWORD p, DWORD d) {
  // rop2 - 1 is a truth table with one bit for each combination of pen and destination bits. For
  // 13 it is 1100, which leaves p; for 7 it is 0110, which is p ^ d. The top byte of the
  // destination is kept.
  unsigned m = unsigned(rop2 - 1) & 15;
  DWORD r = 0;
  if (m & 8) r |= p & d;
  if (m & 4) r |= p & ~d;
  if (m & 2) r |= ~p & d;
  if (m & 1) r |= ~p & ~d;
  return (r & 0x00FFFFFFu) | (d & 0xFF000000u);
}

void PaintRegion(const Surface& s, const Region& area, const Paint& paint) {
  if (!s.bits) return;
  const int rop = paint.rop2;
  if (rop == 11) return;  // R2_NOP
  for (const auto& band : area.Bands()) {
    int ya = std::max(band.y0, 0), yb = std::min(band.y1, s.height);
    for (int y = ya; y < yb; ++y) {
      DWORD* row = s.Row(y);
      const DWORD* prow = nullptr;
      const BYTE* mrow = nullptr;
      if (paint.pattern) {
        // The second modulo keeps the index non-negative left of or above the origin: y = 2, orgY
        // = 5, ph = 8 gives row 5. A pattern therefore needs non-zero pw and ph.
        int py = ((y - paint.orgY) % paint.ph + paint.ph) % paint.ph;
        prow = paint.pattern + size_t(py) * paint.pw;
        if (paint.patternMask) mrow = paint.patternMask + size_t(py) * paint.pw;
      }
      for (size_t i = 0; i < band.xs.size(); i += 2) {
        int xa = std::max(band.xs[i], 0), xb = std::min(band.xs[i + 1], s.width);
        if (xa >= xb) continue;
        if (!prow) {
          DWORD c = paint.color & 0x00FFFFFFu;
          // Copy and xor are written out as shortcuts with the same result as ApplyRop2.
          // Monochrome surfaces take the general path, since their result must be reduced to black
          // or white.
          if (rop == 13 && !s.mono) {
            DWORD* p = row + xa;
            for (int x = xa; x < xb; ++x, ++p) *p = c | (*p & 0xFF000000u);
          } else if (rop == 7 && !s.mono) {
            for (int x = xa; x < xb; ++x) row[x] ^= c;
          } else {
            for (int x = xa; x < xb; ++x) {
              DWORD v = ApplyRop2(rop, c, row[x]);
              row[x] = s.mono ? (MonoColor(v) | (row[x] & 0xFF000000u)) : v;
            }
          }
        } else {
          for (int x = xa; x < xb; ++x) {
            int px = ((x - paint.orgX) % paint.pw + paint.pw) % paint.pw;
            if (mrow && !mrow[px]) continue;
            DWORD v = ApplyRop2(rop, prow[px] & 0x00FFFFFFu, row[x]);
            row[x] = s.mono ? (MonoColor(v) | (row[x] & 0xFF000000u)) : v;
          }
        }
      }
    }
  }
}

}  // namespace gdi
