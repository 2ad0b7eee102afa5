// Regions and clipping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/Geometry.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RegionShapes.h"

namespace gdi {

namespace {

// Figures made by region calls are rasterized within this square (GDI's own coordinate space is
// not much larger), so hostile coordinates cannot make a region of millions of rows.
constexpr RECT kRegionLimit{-65536, -65536, 65536, 65536};

// Each Create call below ends here: the region moves into an object of its own, and the handle
// that Register returns is what Rgn() later turns back into that object.
HRGN NewRegion(Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(Register(o));
}

std::shared_ptr<RegionObj> Rgn(HRGN h) { return LookupAs<RegionObj>(h, OBJ_REGION); }

RECT Normalized(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

}  // namespace

// Pixel centres lie on whole numbers, so pixel edges lie half a unit lower. A box from 0 to 10
// gives centre 4.5 and radius 5: the outline runs from -0.5 to 9.5 and encloses pixels 0 to 9.
Region EllipseRegion(const RECT& rc, const RECT& limit) {
  RECT r = Normalized(rc.left, rc.top, rc.right, rc.bottom);
  Figure f;
  double cx = (r.left + r.right) / 2.0 - 0.5, cy = (r.top + r.bottom) / 2.0 - 0.5;
  AppendArc(f, cx, cy, (r.right - r.left) / 2.0, (r.bottom - r.top) / 2.0, 0, 2 * M_PI);
  return FillPolygons({f}, false, limit);
}

// w and h are full diameters of the corner ellipse, capped at the box size: w = 20 in a box 10
// wide gives rx = 5. The four quarter arcs go in order from the top-right corner through top-left
// and bottom-left to bottom-right; the polygon edges between them form the straight sides.
Region RoundRectRegion(const RECT& rc, int w, int h, const RECT& limit) {
  RECT r = Normalized(rc.left, rc.top, rc.right, rc.bottom);
  double rx = std::min(std::abs(w), int(r.right - r.left)) / 2.0;
  double ry = std::min(std::abs(h), int(r.bottom - r.top)) / 2.0;
  // Without a corner width or height there is nothing to round, so the plain rectangle is cut to
  // the limit directly.
  if (rx <= 0 || ry <= 0) return Region(r).Intersect(limit);
  Figure f;
  double l = r.left - 0.5, t = r.top - 0.5, R = r.right - 0.5, B = r.bottom - 0.5;
  AppendArc(f, R - rx, t + ry, rx, ry, 0, M_PI / 2);
  AppendArc(f, l + rx, t + ry, rx, ry, M_PI / 2, M_PI / 2);
  AppendArc(f, l + rx, B - ry, rx, ry, M_PI, M_PI / 2);
  AppendArc(f, R - rx, B - ry, rx, ry, 3 * M_PI / 2, M_PI / 2);
  return FillPolygons({f}, false, limit);
}

// The points of all polygons lie back to back in `pts`, so k runs on from one polygon to the next:
// with counts {3, 4} the second polygon starts at pts[3]. The counts are not checked here; the
// callers do that.
Region PolyPolygonRegion(const POINT* pts, const INT* counts, int polygons, bool winding, const RECT& limit) {
  std::vector<Figure> figs;
  size_t k = 0;
  for (int i = 0; i < polygons; ++i) {
    Figure f;
    for (int j = 0; j < counts[i]; ++j, ++k) f.push_back({double(pts[k].x), double(pts[k].y)});
    figs.push_back(std::move(f));
  }
  return FillPolygons(figs, winding, limit);
}

// The whole drawing surface of a DC in its device coordinates.
static Region DeviceBounds(DcObj& dc) {
  Surface s;
  if (!DcSurface(dc, &s)) return Region();
  POINT b = DcBase(dc);
  // Store pixel (0,0) has device coordinates -b. With base (10, 20) and a store of 100x80 the
  // bounds are -10, -20, 90, 60.
  return Region(RECT{-b.x, -b.y, s.width - b.x, s.height - b.y});
}

// Sets the clip of `dc` from `rgn` (device coordinates) combined by `mode`.
static int ApplyClip(DcObj& dc, const Region* rgn, int mode) {
  DcState& st = dc.st;
  if (mode == RGN_COPY) {
    // Copying no region removes the clip. That differs from hasClip with an empty region, which
    // lets nothing be drawn.
    if (!rgn) {
      st.hasClip = false;
      st.clip = Region();
      return SIMPLEREGION;
    }
    st.clip = *rgn;
    st.hasClip = true;
    return st.clip.Kind();
  }
  if (!rgn || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  // Without a clip the stored region is meaningless, so the combination starts from the whole
  // surface; excluding a rectangle then leaves everything around it.
  Region cur = st.hasClip ? st.clip : DeviceBounds(dc);
  static const Region::Op kOps[] = {Region::kAnd, Region::kOr, Region::kXor, Region::kDiff};
  // RGN_AND to RGN_DIFF are 1 to 4, so mode - 1 indexes the table; the range check above must come
  // first.
  st.clip = Region::Combine(cur, *rgn, kOps[mode - 1]);
  st.hasClip = true;
  return st.clip.Kind();
}

}  // namespace gdi

using namespace gdi;

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Region(Normalized(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  return NewRegion(RoundRectRegion(RECT{l, t, r, b}, w, h, kRegionLimit));
}
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(EllipseRegion(RECT{l, t, r, b}, kRegionLimit)); }
HRGN CreateEllipticRgnIndirect(const RECT* rc) {
  return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
  if (!pts || count < 2 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  // A single polygon is passed as a list of one, with the address of the parameter serving as the
  // counts array.
  return NewRegion(PolyPolygonRegion(pts, &count, 1, mode == WINDING, kRegionLimit));
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int mode) {
  if (!pts || !counts || polygons <= 0 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  // All counts are checked before any points are read, so one bad polygon rejects the whole call.
  for (int i = 0; i < polygons; ++i)
    if (counts[i] < 2) return nullptr;
  return NewRegion(PolyPolygonRegion(pts, counts, polygons, mode == WINDING, kRegionLimit));
}

// `dest` must already be a region; its contents are replaced. The result is computed before it is
// assigned, so dest may also be one of the sources.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto d = Rgn(dest);
  auto a = Rgn(src1);
  if (!d || !a) return ERROR;
  // A copy never looks at src2, which may therefore be null.
  if (mode == RGN_COPY) {
    d->rgn = a->rgn;
    return d->rgn.Kind();
  }
  auto b = Rgn(src2);
  if (!b || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  static const Region::Op kOps[] = {Region::kAnd, Region::kOr, Region::kXor, Region::kDiff};
  d->rgn = Region::Combine(a->rgn, b->rgn, kOps[mode - 1]);
  return d->rgn.Kind();
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  auto o = Rgn(h);
  if (!o) return FALSE;
  o->rgn = Region(Normalized(l, t, r, b));
  return TRUE;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto o = Rgn(h);
  return o && o->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto o = Rgn(h);
  if (!o || !rc) return FALSE;
  return o->rgn.Intersects(Normalized(rc->left, rc->top, rc->right, rc->bottom)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN h, LPRECT rc) {
  auto o = Rgn(h);
  if (!o || !rc) return ERROR;
  *rc = o->rgn.Box();
  return o->rgn.Kind();
}

int OffsetRgn(HRGN h, int dx, int dy) {
  auto o = Rgn(h);
  if (!o) return ERROR;
  o->rgn.Offset(dx, dy);
  return o->rgn.Kind();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto x = Rgn(a), y = Rgn(b);
  if (!x || !y) return ERROR;
  return x->rgn == y->rgn ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN h, DWORD size, RGNDATA* data) {
  auto o = Rgn(h);
  if (!o) return 0;
  std::vector<RECT> rects = o->rgn.Rects();
  DWORD need = DWORD(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  // Callers ask for the size with null data first. With a 32-byte header and 16-byte rectangles,
  // three rectangles need 80 bytes.
  if (!data) return need;
  if (size < need) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = DWORD(rects.size());
  data->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
  data->rdh.rcBound = o->rgn.Box();
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return need;
}

// ---- Clipping ----

int SelectClipRgn(HDC hdc, HRGN h) { return ExtSelectClipRgn(hdc, h, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN h, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  // Only RGN_COPY gives a null region a meaning: it removes the clip.
  if (!h) return mode == RGN_COPY ? ApplyClip(*dc, nullptr, RGN_COPY) : ERROR;
  auto o = Rgn(h);
  if (!o) return ERROR;
  return ApplyClip(*dc, &o->rgn, mode);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  POINT o = LogicalToDeviceOffset(*dc);
  // The rectangle is logical while the clip is kept in device coordinates, so it is shifted first.
  // With offset 5, the range 10 to 0 becomes 5 to 15.
  Region rect(Normalized(l + o.x, t + o.y, r + o.x, b + o.y));
  return ApplyClip(*dc, &rect, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  POINT o = LogicalToDeviceOffset(*dc);
  Region rect(Normalized(l + o.x, t + o.y, r + o.x, b + o.y));
  return ApplyClip(*dc, &rect, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  auto dc = LookupDc(hdc);
  if (!dc) return ERROR;
  if (!dc->st.hasClip) return SIMPLEREGION;
  dc->st.clip.Offset(dx, dy);
  return dc->st.clip.Kind();
}

int GetClipBox(HDC hdc, LPRECT rc) {
  auto dc = LookupDc(hdc);
  if (!dc || !rc) return ERROR;
  Surface s;
  if (!DcSurface(*dc, &s)) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  Region r = DcClip(*dc, s);
  RECT box = r.Box();
  POINT b = DcBase(*dc);
  POINT o = LogicalToDeviceOffset(*dc);
  // The box is in store coordinates; taking off the base gives device coordinates, and taking off
  // the offset gives logical ones. With base 100 and offset 20, store x 130 is logical 10. The box
  // of an empty region is not shifted.
  if (!r.Empty()) OffsetRect(&box, -b.x - o.x, -b.y - o.y);
  *rc = box;
  return r.Kind();
}

// Returns -1 for a bad handle, 0 when no clip is set (the region stays as it was) and 1 when the
// clip was stored, in device coordinates.
int GetClipRgn(HDC hdc, HRGN h) {
  auto dc = LookupDc(hdc);
  auto o = Rgn(h);
  if (!dc || !o) return -1;
  if (!dc->st.hasClip) return 0;
  o->rgn = dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return -1;
  Surface s;
  if (!DcSurface(*dc, &s)) return FALSE;
  // DcClip works in store coordinates, so the logical point is converted before the test.
  POINT p = ToStore(*dc, x, y);
  return DcClip(*dc, s).Contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
  auto dc = LookupDc(hdc);
  if (!dc || !rc) return FALSE;
  Surface s;
  if (!DcSurface(*dc, &s)) return FALSE;
  POINT a = ToStore(*dc, rc->left, rc->top), b = ToStore(*dc, rc->right, rc->bottom);
  return DcClip(*dc, s).Intersects(Normalized(a.x, a.y, b.x, b.y)) ? TRUE : FALSE;
}
