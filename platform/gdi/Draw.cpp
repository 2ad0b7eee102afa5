// Lines, figures, fills and paths.
#include <algorithm>
#include <cmath>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RegionShapes.h"

namespace gdi {

// The classic scheme, by COLOR_ index (COLORREF values, 0x00BBGGRR).
COLORREF SystemColor(int index) {
  // Red is the low byte: 0xA56E3A is red 3A, green 6E, blue A5. Callers put these values through
  // ColorToPixel before painting.
  static const COLORREF kColors[31] = {
      0xC8D0D4,  // COLOR_SCROLLBAR
      0xA56E3A,  // COLOR_BACKGROUND
      0x6A240A,  // COLOR_ACTIVECAPTION
      0x808080,  // COLOR_INACTIVECAPTION
      0xC8D0D4,  // COLOR_MENU
      0xFFFFFF,  // COLOR_WINDOW
      0x000000,  // COLOR_WINDOWFRAME
      0x000000,  // COLOR_MENUTEXT
      0x000000,  // COLOR_WINDOWTEXT
      0xFFFFFF,  // COLOR_CAPTIONTEXT
      0xC8D0D4,  // COLOR_ACTIVEBORDER
      0xC8D0D4,  // COLOR_INACTIVEBORDER
      0x808080,  // COLOR_APPWORKSPACE
      0x6A240A,  // COLOR_HIGHLIGHT
      0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
      0xC8D0D4,  // COLOR_BTNFACE
      0x808080,  // COLOR_BTNSHADOW
      0x808080,  // COLOR_GRAYTEXT
      0x000000,  // COLOR_BTNTEXT
      0xC8D0D4,  // COLOR_INACTIVECAPTIONTEXT
      0xFFFFFF,  // COLOR_BTNHIGHLIGHT
      0x404040,  // COLOR_3DDKSHADOW
      0xC8D0D4,  // COLOR_3DLIGHT
      0x000000,  // COLOR_INFOTEXT
      0xE1FFFF,  // COLOR_INFOBK
      0xB5B5B5,  // (unused)
      0x800000,  // COLOR_HOTLIGHT
      0xF0CAA6,  // COLOR_GRADIENTACTIVECAPTION
      0xC0C0C0,  // COLOR_GRADIENTINACTIVECAPTION
      0x6A240A,  // COLOR_MENUHILIGHT
      0xC8D0D4,  // COLOR_MENUBAR
  };
  return (index >= 0 && index < 31) ? kColors[index] : 0;
}

namespace {

constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20, kColor3dDkShadow = 21,
              kColor3dLight = 22;

// Everything a drawing call needs: the DC, its store and the area it may touch.
struct Ctx {
  // Held for the whole call, so the DC object outlives every use of it here, including the commit
  // in the destructor.
  std::shared_ptr<DcObj> dc;
  Surface s;
  Region clip;
  // Box of the clip. Figures are rasterized within it, so the parts that could not show cost no
  // work.
  RECT limit{0, 0, 0, 0};
  POINT off{0, 0};  // logical to store
  bool ok = false;
  bool recording = false;  // a path is being recorded: figures go to the path

  // Calls that pass forPath = false, such as FillRect and SetPixel, paint at once even while a
  // path is being recorded. A caller must test `ok` before using anything else.
  explicit Ctx(HDC hdc, bool forPath = true) {
    dc = LookupDc(hdc);
    if (!dc) return;
    // pathState is 0 without a path, 1 while recording and 2 once EndPath has finished it.
    // Recording returns before the surface is asked for, so it works without one and leaves `s`,
    // `clip` and `limit` at their defaults.
    if (forPath && dc->st.pathState == 1) {
      recording = true;
      ok = true;
      POINT o = LogicalToDeviceOffset(*dc);
      off = o;  // figures are recorded in device coordinates
      return;
    }
    if (!DcSurface(*dc, &s)) return;
    clip = DcClip(*dc, s);
    limit = clip.Box();
    off = ToStore(*dc, 0, 0);
    ok = true;
  }
  ~Ctx() {
    // Runs on every return of a drawing call, so no function has to commit by itself. Recording
    // has touched no pixels and needs no commit.
    if (ok && !recording) DcCommit(*dc);
  }
  PointF F(int x, int y) const { return PointF{double(x + off.x), double(y + off.y)}; }
  POINT P(int x, int y) const { return POINT{x + off.x, y + off.y}; }
};

// A pen as the drawing code needs it. `pattern` holds alternating lengths of dashes and gaps in
// pixels; when it is empty the line is solid.
struct PenInfo {
  bool null = true;
  int width = 1;
  DWORD color = 0;
  bool insideFrame = false;
  int endCap = 0;
  std::vector<int> pattern;
};

PenInfo GetPen(const DcObj& dc) {
  PenInfo p;
  const PenObj* pen = dc.st.pen.get();
  if (!pen || pen->style == PS_NULL) return p;
  p.null = false;
  p.width = std::max(1, pen->width);
  p.color = ColorToPixel(pen->dcPen ? dc.st.dcPenColor : pen->color);
  p.insideFrame = pen->style == PS_INSIDEFRAME;
  p.endCap = int(pen->fullStyle & PS_ENDCAP_MASK);
  // Dash patterns are set up for one-pixel pens only; wider pens draw solid whatever their style.
  if (p.width == 1) {
    switch (pen->style) {
      case PS_DASH: p.pattern = {18, 6}; break;
      case PS_DOT: p.pattern = {3, 3}; break;
      case PS_DASHDOT: p.pattern = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: p.pattern = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: p.pattern = {1, 1}; break;
      case PS_USERSTYLE:
        // The cap keeps each length positive after the cast to int and bounds the dash sums.
        for (DWORD v : pen->userStyle) p.pattern.push_back(int(std::min<DWORD>(v, 1 << 16)));
        break;
      default: break;
    }
  }
  return p;
}

// Clips the area itself, so callers may pass regions that reach beyond the clip.
void PaintSolid(Ctx& c, const Region& area, DWORD color, int rop2) {
  Paint paint;
  paint.color = color;
  paint.rop2 = rop2;
  PaintRegion(c.s, Region::Combine(area, c.clip, Region::kAnd), paint);
}

// The pixels a pen puts along a figure (store coordinates). `gaps` receives the pixels between
// dashes.
Region StrokeRegion(Ctx& c, const PenInfo& pen, const Figure& fig, bool closed, Region* gaps) {
  if (pen.width <= 1) {
    std::vector<POINT> pts;
    for (const PointF& p : fig) {
      POINT q{LONG(std::lround(p.x)), LONG(std::lround(p.y))};
      // Points that round to the same pixel as the one before are dropped, so no segment has zero
      // length.
      if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y) pts.push_back(q);
    }
    // A closed figure gets its last edge from `closed`, so a repeated first point would only add
    // an empty segment.
    if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    Region on;
    // A line that starts and ends on the same pixel paints nothing.
    if (pts.size() == 1) return on;
    StrokeThin(pts, closed, pen.pattern, &on, gaps, c.limit);
    return on;
  }
  // The outline of a wide stroke can overlap itself at joins and crossings. Winding fill keeps
  // those parts solid where alternate fill would cut holes. `gaps` stays untouched, as wide pens
  // have no dashes.
  return FillPolygons(WideStrokeOutline(fig, closed, pen.width, pen.endCap), true, c.limit);
}

void PaintStroke(Ctx& c, const PenInfo& pen, const Region& on, const Region& gaps) {
  PaintSolid(c, on, pen.color, c.dc->st.rop2);
  // Gaps between dashes get the background colour only in opaque mode; in transparent mode
  // whatever lies below stays visible.
  if (!gaps.Empty() && c.dc->st.bkMode == OPAQUE) PaintSolid(c, gaps, ColorToPixel(c.dc->st.bkColor), c.dc->st.rop2);
}

void RecordFigure(Ctx& c, Figure fig, bool closed) {
  if (fig.empty()) return;
  c.dc->st.path.push_back({std::move(fig), closed});
}

// Strokes an open or closed figure given in store coordinates.
void StrokeFigure(Ctx& c, const Figure& fig, bool closed) {
  if (c.recording) {
    // The pen is not consulted while recording: the one selected when the path is stroked counts.
    RecordFigure(c, fig, closed);
    return;
  }
  PenInfo pen = GetPen(*c.dc);
  if (pen.null || fig.size() < 2) return;
  Region gaps;
  Region on = StrokeRegion(c, pen, fig, closed, &gaps);
  PaintStroke(c, pen, on, gaps);
}

// Fills the inside of closed figures with the brush and outlines them with the pen; the brush
// leaves out the pixels the pen paints, so every pixel is touched once.
void FillAndStroke(Ctx& c, const std::vector<Figure>& figs, bool winding, bool fill = true, bool stroke = true) {
  if (c.recording) {
    // Figures are recorded as closed; whether they get filled, outlined or both is decided when
    // the path is rendered.
    for (const auto& f : figs) RecordFigure(c, f, true);
    return;
  }
  PenInfo pen = GetPen(*c.dc);
  Region on, gaps;
  if (stroke && !pen.null) {
    for (const auto& f : figs) {
      if (f.size() < 2) continue;
      Region g;
      // All outlines are merged before painting. Where two figures cross, a pixel is painted once,
      // which matters for raster operations such as XOR that would undo themselves the second
      // time.
      on = Region::Combine(on, StrokeRegion(c, pen, f, true, &g), Region::kOr);
      gaps = Region::Combine(gaps, g, Region::kOr);
    }
    // A gap of one figure may lie under a dash of another; the dash wins.
    gaps = Region::Combine(gaps, on, Region::kDiff);
  }
  if (fill && c.dc->st.brush && c.dc->st.brush->style != BS_NULL) {
    Region inside = FillPolygons(figs, winding, c.limit);
    inside = Region::Combine(inside, on, Region::kDiff);
    // In opaque mode the pen paints the gaps, so the brush leaves them out. In transparent mode
    // the brush shows through them.
    if (c.dc->st.bkMode == OPAQUE) inside = Region::Combine(inside, gaps, Region::kDiff);
    FillWithBrush(*c.dc, c.s, Region::Combine(inside, c.clip, Region::kAnd), nullptr, c.dc->st.rop2);
  }
  if (stroke && !pen.null) PaintStroke(c, pen, on, gaps);
}

// Filled figures whose outline follows their own area (ellipses, rounded rectangles): the pen
// paints the area's rim, as wide as the pen, and the brush what lies within.
template <class Shape>
void FillAndStrokeRegion(Ctx& c, const RECT& box, Shape shape) {
  PenInfo pen = GetPen(*c.dc);
  Region outer = shape(box);
  Region rim;
  if (!pen.null) {
    int w = pen.width;
    Region inner;
    if (w <= 1) {
      inner = outer;
      // Intersecting the shape with itself moved by one pixel each way keeps only pixels whose
      // four neighbours are inside too. A 10x10 square shrinks to 8x8, and the difference is the
      // one-pixel rim.
      for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        Region m = outer;
        m.Offset(dx, dy);
        inner = Region::Combine(inner, m, Region::kAnd);
      }
    } else {
      // A wide pen is centred on the outline unless it is an inside-frame pen.
      int grow = pen.insideFrame ? 0 : w / 2;
      // With width 5, grow is 2 and `in` is 3: the rim reaches two pixels outside the box and
      // three inside. An inside-frame pen has grow 0 and takes all five from the inside.
      outer = shape(RECT{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow});
      int in = w - grow;
      // When the box is too small to hold anything within the rim, `inner` stays empty and the pen
      // covers the whole shape.
      if (box.right - box.left > 2 * in && box.bottom - box.top > 2 * in)
        inner = shape(RECT{box.left + in, box.top + in, box.right - in, box.bottom - in});
    }
    rim = Region::Combine(outer, inner, Region::kDiff);
  }
  if (c.dc->st.brush && c.dc->st.brush->style != BS_NULL) {
    Region inside = Region::Combine(outer, rim, Region::kDiff);
    FillWithBrush(*c.dc, c.s, Region::Combine(inside, c.clip, Region::kAnd), nullptr, c.dc->st.rop2);
  }
  if (!pen.null) PaintSolid(c, rim, pen.color, c.dc->st.rop2);
}

// The right and bottom edges of the box are exclusive, so the last pixel is one less: 0 to 10
// gives corners at 0 and 9. The corners are sorted first; `inset` then moves every side inwards.
Figure RectFigure(const Ctx& c, int l, int t, int r, int b, double inset) {
  PointF a = c.F(std::min(l, r), std::min(t, b));
  PointF z = c.F(std::max(l, r) - 1, std::max(t, b) - 1);
  return Figure{
      {a.x + inset, a.y + inset}, {z.x - inset, a.y + inset}, {z.x - inset, z.y - inset}, {a.x + inset, z.y - inset}};
}

// How far to pull a figure in so that a stroke centred on it stays inside the box: 2 for an
// inside-frame pen of width 5, and 0 for other pens.
double InsideInset(const DcObj& dc) {
  PenInfo p = GetPen(dc);
  return (!p.null && p.insideFrame && p.width > 1) ? (p.width - 1) / 2.0 : 0;
}

// Centre and radii through the outermost pixels of the box: for 0 to 10 both are 4.5, so the curve
// runs from pixel 0 to pixel 9. The radii stop at 0 when the inset is larger than the box allows.
void EllipseGeometry(const Ctx& c, int l, int t, int r, int b, double inset, double* cx, double* cy, double* rx,
                     double* ry) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  PointF o = c.F(l, t);
  *cx = o.x + (r - l - 1) / 2.0;
  *cy = o.y + (b - t - 1) / 2.0;
  *rx = std::max(0.0, (r - l - 1) / 2.0 - inset);
  *ry = std::max(0.0, (b - t - 1) / 2.0 - inset);
}

// Dividing by the radii turns the direction of the point into the parameter angle of the ellipse,
// as AppendArc takes it; y is negated because it grows downwards. With radii 20 and 10, a point 20
// right and 10 up is at 45 degrees. The small floor avoids a division by zero.
double AngleOf(double cx, double cy, double rx, double ry, double x, double y) {
  double dx = (x - cx) / std::max(rx, 1e-9), dy = (y - cy) / std::max(ry, 1e-9);
  return std::atan2(-dy, dx);
}

// The points of an arc of the ellipse in (l,t,r,b) from the radial through (xs,ys) to the one
// through (xe,ye), in the DC's arc direction.
Figure ArcFigure(const Ctx& c, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  double cx, cy, rx, ry;
  EllipseGeometry(c, l, t, r, b, InsideInset(*c.dc), &cx, &cy, &rx, &ry);
  PointF s = c.F(xs, ys), e = c.F(xe, ye);
  double a0 = AngleOf(cx, cy, rx, ry, s.x, s.y), a1 = AngleOf(cx, cy, rx, ry, e.x, e.y);
  double sweep = a1 - a0;
  // Brings the sweep to the sign of the arc direction. From 90 to 0 degrees is 270
  // counterclockwise and -90 clockwise. Equal start and end angles become a full turn, since a
  // sweep of 0 is not accepted.
  if (c.dc->st.arcDir == AD_COUNTERCLOCKWISE) {
    while (sweep <= 0) sweep += 2 * M_PI;
  } else {
    while (sweep >= 0) sweep -= 2 * M_PI;
  }
  Figure f;
  AppendArc(f, cx, cy, rx, ry, a0, sweep);
  return f;
}

Figure LogicalFigure(const Ctx& c, const POINT* pts, int count) {
  Figure f;
  f.reserve(size_t(count));
  for (int i = 0; i < count; ++i) f.push_back(c.F(pts[i].x, pts[i].y));
  return f;
}

// Brushes may also be given as a system colour index plus one.
std::shared_ptr<BrushObj> BrushFromHandle(HBRUSH h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // For example, the value 16 stands for index 15, the button face colour. Such small values are
  // handled before the handle lookup.
  if (v >= 1 && v <= 31) {
    auto b = std::make_shared<BrushObj>();
    b->color = SystemColor(int(v - 1));
    return b;
  }
  return LookupAs<BrushObj>(h, OBJ_BRUSH);
}

// Works on a copy, so the region behind the caller's handle does not move.
Region LogicalRegionToStore(const Ctx& c, const Region& r) {
  Region out = r;
  out.Offset(c.off.x, c.off.y);
  return Region::Combine(out, c.clip, Region::kAnd);
}

}  // namespace

// Paints `area` (store coordinates) with `brush`, or with the DC's own when it is null. The area
// is not clipped here: callers intersect it with the clip first.
void FillWithBrush(DcObj& dc, const Surface& s, const Region& area, const BrushObj* brush, int rop2) {
  if (!brush) brush = dc.st.brush.get();
  if (!brush || brush->style == BS_NULL || area.Empty()) return;
  Paint paint;
  paint.rop2 = rop2;
  POINT base = DcBase(dc);
  // The tile is anchored to the DC's brush origin and not to the figure, so neighbouring fills
  // continue the same pattern without a seam.
  paint.orgX = base.x + dc.st.brushOrg.x;
  paint.orgY = base.y + dc.st.brushOrg.y;
  std::vector<DWORD> pat;
  std::vector<BYTE> mask;
  if (brush->style == BS_HATCHED) {
    pat.assign(64, 0);
    mask.assign(64, 0);
    DWORD fg = ColorToPixel(brush->color), bg = ColorToPixel(dc.st.bkColor);
    bool opaque = dc.st.bkMode == OPAQUE;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        bool on = false;
        switch (brush->hatch) {
          case HS_HORIZONTAL: on = y == 7; break;
          case HS_VERTICAL: on = x == 7; break;
          case HS_FDIAGONAL: on = x == y; break;
          case HS_BDIAGONAL: on = x + y == 7; break;
          case HS_CROSS: on = y == 7 || x == 7; break;
          default: on = x == y || x + y == 7; break;
        }
        pat[size_t(y) * 8 + x] = on ? fg : bg;
        // In transparent mode only the hatch lines are marked for painting; in opaque mode the
        // whole tile is, and the rest of it takes the background colour.
        mask[size_t(y) * 8 + x] = (on || opaque) ? 1 : 0;
      }
    }
    // Paint keeps bare pointers, so `pat` and `mask` are declared at function level to last until
    // PaintRegion has run.
    paint.pattern = pat.data();
    paint.patternMask = mask.data();
    paint.pw = paint.ph = 8;
  } else if (brush->style == BS_PATTERN && !brush->pattern.empty()) {
    if (brush->monoPattern) {
      DWORD fg = ColorToPixel(dc.st.textColor), bg = ColorToPixel(dc.st.bkColor);
      pat.resize(brush->pattern.size());
      // A monochrome pattern takes its colours from the DC at drawing time: black pixels become
      // the text colour, others the background colour.
      for (size_t i = 0; i < pat.size(); ++i) pat[i] = (brush->pattern[i] & 0xFFFFFF) ? bg : fg;
      paint.pattern = pat.data();
    } else {
      paint.pattern = brush->pattern.data();
    }
    paint.pw = brush->pw;
    paint.ph = brush->ph;
  } else {
    paint.color = ColorToPixel(brush->dcBrush ? dc.st.dcBrushColor : brush->color);
  }
  PaintRegion(s, area, paint);
}

}  // namespace gdi

using namespace gdi;

// ---- Lines ----

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.cur;
  dc->st.cur = POINT{x, y};
  // Only an empty figure is opened; RecordLineTo adds the start point when a line follows. Moves
  // with no line after them leave figures that EndPath drops.
  if (dc->st.pathState == 1) dc->st.path.push_back({Figure{}, false});
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  auto dc = LookupDc(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->st.cur;
  return TRUE;
}

namespace {

// Adds points to the open figure of the path that starts at the current position.
void RecordLineTo(Ctx& c, const Figure& pts) {
  auto& path = c.dc->st.path;
  // After CloseFigure the next line begins a new figure, again from the current position.
  if (path.empty() || path.back().closed) path.push_back({Figure{}, false});
  if (path.back().pts.empty()) path.back().pts.push_back(c.F(c.dc->st.cur.x, c.dc->st.cur.y));
  for (const auto& p : pts) path.back().pts.push_back(p);
}

// Shared by LineTo and PolylineTo. The figure starts with the current position; when recording,
// that point is cut off again because RecordLineTo adds it only where a figure begins.
BOOL StrokeFromCurrent(HDC hdc, const POINT* pts, int count) {
  Ctx c(hdc);
  if (!c.ok || count < 0 || (!pts && count)) return FALSE;
  Figure f{c.F(c.dc->st.cur.x, c.dc->st.cur.y)};
  for (int i = 0; i < count; ++i) f.push_back(c.F(pts[i].x, pts[i].y));
  if (c.recording) {
    RecordLineTo(c, Figure(f.begin() + 1, f.end()));
  } else {
    StrokeFigure(c, f, false);
  }
  // The position is kept in logical coordinates and changes only after the figure has been built
  // from the old one.
  if (count) c.dc->st.cur = pts[count - 1];
  return TRUE;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  POINT p{x, y};
  return StrokeFromCurrent(hdc, &p, 1);
}

// A count too large for int turns negative and is refused by the check in StrokeFromCurrent.
BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) { return StrokeFromCurrent(hdc, pts, int(count)); }

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  Ctx c(hdc);
  if (!c.ok || !pts || count < 2) return FALSE;
  if (c.recording) {
    RecordFigure(c, LogicalFigure(c, pts, count), false);
    return TRUE;
  }
  StrokeFigure(c, LogicalFigure(c, pts, count), false);
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD n) {
  if (!pts || !counts) return FALSE;
  size_t k = 0;
  // Each line goes through Polyline as a separate call; k marks where its points begin in the
  // shared array.
  for (DWORD i = 0; i < n; ++i) {
    if (counts[i] < 2) return FALSE;
    if (!Polyline(hdc, pts + k, int(counts[i]))) return FALSE;
    k += counts[i];
  }
  return TRUE;
}

// ---- Closed figures ----

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  Ctx c(hdc);
  if (!c.ok || !pts || count < 2) return FALSE;
  FillAndStroke(c, {LogicalFigure(c, pts, count)}, c.dc->st.polyFill == WINDING);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int n) {
  Ctx c(hdc);
  if (!c.ok || !pts || !counts || n <= 0) return FALSE;
  // The figures are collected first and filled together: the fill mode then applies across all of
  // them, so an inner polygon can cut a hole, and a bad count returns before anything is painted.
  std::vector<Figure> figs;
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    if (counts[i] < 2) return FALSE;
    figs.push_back(LogicalFigure(c, pts + k, counts[i]));
    k += size_t(counts[i]);
  }
  FillAndStroke(c, figs, c.dc->st.polyFill == WINDING);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l == r || t == b) return TRUE;
  // A recorded outline is not inset, because the pen that will stroke it is not known yet.
  FillAndStroke(c, {RectFigure(c, l, t, r, b, c.recording ? 0 : InsideInset(*c.dc))}, false);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return TRUE;
  double inset = c.recording ? 0 : InsideInset(*c.dc);
  PointF a = c.F(l, t), z = c.F(r - 1, b - 1);
  a.x += inset;
  a.y += inset;
  z.x -= inset;
  z.y -= inset;
  if (!c.recording) {
    POINT p0 = c.P(l, t), p1 = c.P(r, b);
    // Direct drawing works on the pixel area with exclusive right and bottom edges, so that the
    // rim follows the fill exactly. The code after this block runs only while recording.
    FillAndStrokeRegion(c, RECT{p0.x, p0.y, p1.x, p1.y},
                        [&](const RECT& box) { return RoundRectRegion(box, w, h, c.limit); });
    return TRUE;
  }
  double rx = std::min(std::abs(w) / 2.0, (z.x - a.x) / 2), ry = std::min(std::abs(h) / 2.0, (z.y - a.y) / 2);
  Figure f;
  if (rx <= 0 || ry <= 0) {
    f = RectFigure(c, l, t, r, b, inset);
  } else {
    AppendArc(f, z.x - rx, a.y + ry, rx, ry, 0, M_PI / 2);
    AppendArc(f, a.x + rx, a.y + ry, rx, ry, M_PI / 2, M_PI / 2);
    AppendArc(f, a.x + rx, z.y - ry, rx, ry, M_PI, M_PI / 2);
    AppendArc(f, z.x - rx, z.y - ry, rx, ry, 3 * M_PI / 2, M_PI / 2);
  }
  FillAndStroke(c, {f}, false);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l == r || t == b) return TRUE;
  if (!c.recording) {
    POINT a = c.P(std::min(l, r), std::min(t, b)), z = c.P(std::max(l, r), std::max(t, b));
    // FillAndStrokeRegion calls the shape again with grown and shrunk boxes to get the rim of a
    // wide pen, hence a function instead of a finished region.
    FillAndStrokeRegion(c, RECT{a.x, a.y, z.x, z.y}, [&](const RECT& box) { return EllipseRegion(box, c.limit); });
    return TRUE;
  }
  double cx, cy, rx, ry;
  EllipseGeometry(c, l, t, r, b, c.recording ? 0 : InsideInset(*c.dc), &cx, &cy, &rx, &ry);
  Figure f;
  AppendArc(f, cx, cy, rx, ry, 0, 2 * M_PI);
  f.pop_back();  // the closing point repeats the first
  FillAndStroke(c, {f}, false);
  return TRUE;
}

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l == r || t == b) return TRUE;
  StrokeFigure(c, ArcFigure(c, l, t, r, b, xs, ys, xe, ye), false);
  return TRUE;
}

BOOL ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  Figure arc = ArcFigure(c, l, t, r, b, xs, ys, xe, ye);
  // The straight line from the current position to the start of the arc comes from putting that
  // position in front of the arc's points.
  Figure f{c.F(c.dc->st.cur.x, c.dc->st.cur.y)};
  f.insert(f.end(), arc.begin(), arc.end());
  if (c.recording)
    RecordLineTo(c, Figure(f.begin() + 1, f.end()));
  else
    StrokeFigure(c, f, false);
  PointF end = arc.back();
  // The end of the arc is turned back into logical coordinates by taking off the same offset that
  // F() added, which holds for both drawing and recording.
  c.dc->st.cur = POINT{LONG(std::lround(end.x - c.off.x)), LONG(std::lround(end.y - c.off.y))};
  return TRUE;
}

BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l == r || t == b) return TRUE;
  double cx, cy, rx, ry;
  EllipseGeometry(c, l, t, r, b, 0, &cx, &cy, &rx, &ry);
  Figure f = ArcFigure(c, l, t, r, b, xs, ys, xe, ye);
  // Closing the figure through the centre gives the two straight sides of the pie. The centre is
  // rounded to a whole pixel.
  f.push_back({std::round(cx), std::round(cy)});
  FillAndStroke(c, {f}, false);
  return TRUE;
}

BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  Ctx c(hdc);
  if (!c.ok) return FALSE;
  if (l == r || t == b) return TRUE;
  // The figure is treated as closed, so the edge from the last point back to the first is the
  // chord.
  FillAndStroke(c, {ArcFigure(c, l, t, r, b, xs, ys, xe, ye)}, false);
  return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
  Ctx c(hdc);
  // One start point plus three for each curve: 4, 7, 10 and so on. Each curve starts where the one
  // before ended.
  if (!c.ok || !pts || count < 4 || (count - 1) % 3 != 0) return FALSE;
  Figure f{c.F(pts[0].x, pts[0].y)};
  for (DWORD i = 1; i + 2 < count; i += 3)
    AppendBezier(f, f.back(), c.F(pts[i].x, pts[i].y), c.F(pts[i + 1].x, pts[i + 1].y),
                 c.F(pts[i + 2].x, pts[i + 2].y));
  if (c.recording)
    RecordFigure(c, f, false);
  else
    StrokeFigure(c, f, false);
  return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
  Ctx c(hdc);
  // The current position is the start point here, so the count must be a plain multiple of three.
  if (!c.ok || !pts || count < 3 || count % 3 != 0) return FALSE;
  Figure f{c.F(c.dc->st.cur.x, c.dc->st.cur.y)};
  for (DWORD i = 0; i + 2 < count; i += 3)
    AppendBezier(f, f.back(), c.F(pts[i].x, pts[i].y), c.F(pts[i + 1].x, pts[i + 1].y),
                 c.F(pts[i + 2].x, pts[i + 2].y));
  if (c.recording)
    RecordLineTo(c, Figure(f.begin() + 1, f.end()));
  else
    StrokeFigure(c, f, false);
  c.dc->st.cur = pts[count - 1];
  return TRUE;
}

// ---- Rectangles and regions with brushes ----

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  Ctx c(hdc, false);
  auto br = BrushFromHandle(hbr);
  if (!c.ok || !rc || !br) return 0;
  POINT a = c.P(rc->left, rc->top), b = c.P(rc->right, rc->bottom);
  Region area = c.clip.Intersect(RECT{a.x, a.y, b.x, b.y});
  // The brush is copied whatever raster operation the DC has set; PaintRgn, in contrast, uses the
  // DC's own.
  FillWithBrush(*c.dc, c.s, area, br.get(), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  Ctx c(hdc, false);
  auto br = BrushFromHandle(hbr);
  if (!c.ok || !rc || !br) return 0;
  if (rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  POINT a = c.P(rc->left, rc->top), b = c.P(rc->right, rc->bottom);
  Region outer(RECT{a.x, a.y, b.x, b.y});
  Region frame = Region::Combine(outer, Region(RECT{a.x + 1, a.y + 1, b.x - 1, b.y - 1}), Region::kDiff);
  FillWithBrush(*c.dc, c.s, Region::Combine(frame, c.clip, Region::kAnd), br.get(), R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  Ctx c(hdc, false);
  if (!c.ok || !rc) return FALSE;
  POINT a = c.P(rc->left, rc->top), b = c.P(rc->right, rc->bottom);
  // R2_NOT inverts what is there and ignores the colour, so a second call restores the pixels.
  PaintSolid(c, Region(RECT{a.x, a.y, b.x, b.y}), 0, R2_NOT);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN h, HBRUSH hbr) {
  Ctx c(hdc, false);
  auto rgn = LookupAs<RegionObj>(h, OBJ_REGION);
  auto br = BrushFromHandle(hbr);
  if (!c.ok || !rgn || !br) return FALSE;
  FillWithBrush(*c.dc, c.s, LogicalRegionToStore(c, rgn->rgn), br.get(), R2_COPYPEN);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN h) {
  Ctx c(hdc, false);
  auto rgn = LookupAs<RegionObj>(h, OBJ_REGION);
  if (!c.ok || !rgn) return FALSE;
  FillWithBrush(*c.dc, c.s, LogicalRegionToStore(c, rgn->rgn), nullptr, c.dc->st.rop2);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN h) {
  Ctx c(hdc, false);
  auto rgn = LookupAs<RegionObj>(h, OBJ_REGION);
  if (!c.ok || !rgn) return FALSE;
  Paint paint;
  paint.rop2 = R2_NOT;
  PaintRegion(c.s, LogicalRegionToStore(c, rgn->rgn), paint);
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN h, HBRUSH hbr, int w, int ht) {
  Ctx c(hdc, false);
  auto rgn = LookupAs<RegionObj>(h, OBJ_REGION);
  auto br = BrushFromHandle(hbr);
  if (!c.ok || !rgn || !br || w < 0 || ht < 0) return FALSE;
  // The frame is what erosion by w horizontally and h vertically takes away.
  const Region& r = rgn->rgn;
  Region inner = r;
  // With w = 2, a region from 0 to 10 moved both ways leaves 2 to 8, so a strip two pixels wide
  // remains on each side. The erosion is done before clipping; otherwise the edges of the clip
  // would get a frame too.
  for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, ht}, std::pair{0, -ht}}) {
    Region m = r;
    m.Offset(dx, dy);
    inner = Region::Combine(inner, m, Region::kAnd);
  }
  Region frame = Region::Combine(r, inner, Region::kDiff);
  FillWithBrush(*c.dc, c.s, LogicalRegionToStore(c, frame), br.get(), R2_COPYPEN);
  return TRUE;
}

// ---- Pixels ----

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Ctx c(hdc, false);
  if (!c.ok) return CLR_INVALID;
  POINT p = c.P(x, y);
  // The clip test must come before the row access below, which does no range check.
  if (!c.clip.Contains(p.x, p.y)) return CLR_INVALID;
  DWORD v = ColorToPixel(color);
  if (c.s.mono) v = MonoColor(v);
  DWORD& px = c.s.Row(p.y)[p.x];
  // The top byte of the pixel is kept; only the colour changes.
  px = v | (px & 0xFF000000u);
  // Returns the colour really stored, which on a monochrome surface can differ from the one asked
  // for.
  return PixelToColor(v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  Ctx c(hdc, false);
  if (!c.ok) return CLR_INVALID;
  POINT p = c.P(x, y);
  if (!c.clip.Contains(p.x, p.y)) return CLR_INVALID;
  return PixelToColor(c.s.Row(p.y)[p.x] & 0xFFFFFF);
}

// ---- Edges and focus ----

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
  Ctx c(hdc, false);
  if (!c.ok || !rc) return FALSE;
  RECT r = *rc;
  auto line = [&](RECT piece, COLORREF col) {
    POINT a = c.P(piece.left, piece.top), b = c.P(piece.right, piece.bottom);
    PaintSolid(c, Region(RECT{a.x, a.y, b.x, b.y}), ColorToPixel(col), R2_COPYPEN);
  };
  // Outer then inner ring: top-left colour, bottom-right colour.
  struct Ring {
    UINT raised, sunken;
    int tlRaised, brRaised, tlSunken, brSunken;
  };
  const Ring rings[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, kColor3dLight, kColor3dDkShadow, kColorBtnShadow, kColorBtnHighlight},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, kColorBtnHighlight, kColorBtnShadow, kColor3dDkShadow, kColor3dLight}};
  for (const Ring& ring : rings) {
    UINT bits = edge & (ring.raised | ring.sunken);
    if (!bits) continue;
    // When both the raised and the sunken bit of a ring are set, raised wins.
    bool raised = bits & ring.raised;
    COLORREF tl = SystemColor(raised ? ring.tlRaised : ring.tlSunken);
    COLORREF br = SystemColor(raised ? ring.brRaised : ring.brSunken);
    if (flags & BF_MONO)
      tl = br = 0;
    else if (flags & BF_FLAT)
      tl = br = SystemColor(kColorBtnShadow);
    if (flags & BF_LEFT) line(RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    if (flags & BF_TOP) line(RECT{r.left, r.top, r.right, r.top + 1}, tl);
    // Right and bottom are painted after left and top, so the corners they share take the
    // bottom-right colour.
    if (flags & BF_RIGHT) line(RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    if (flags & BF_BOTTOM) line(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    // Only sides that were drawn move inwards, so the second ring lies directly inside the first
    // and still reaches the edge where a side was left out.
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) line(r, SystemColor(kColorBtnFace));
  // Hands back what remains inside the drawn edges.
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  Ctx c(hdc, false);
  if (!c.ok || !rc) return FALSE;
  if (rc->right <= rc->left || rc->bottom <= rc->top) return TRUE;
  // Every other pixel of the one-pixel frame is inverted, so drawing it again removes it.
  Region::Builder b;
  POINT a = c.P(rc->left, rc->top), z = c.P(rc->right - 1, rc->bottom - 1);
  auto dot = [&](int x, int y) {
    if (((x - a.x) + (y - a.y)) % 2 == 0) b.Add(y, x, x + 1);
  };
  // The loop covers only the part within the clip's box, so a huge rectangle costs no more than
  // the visible area. dot() counts from the rectangle's own corner, so clipping does not shift the
  // pattern.
  for (int x = std::max(a.x, c.limit.left); x <= std::min(z.x, c.limit.right); ++x) {
    dot(x, a.y);
    if (z.y != a.y) dot(x, z.y);
  }
  // The corners belong to the rows above, so the columns start one pixel below the top and end one
  // above the bottom.
  for (int y = std::max(a.y + 1, c.limit.top); y <= std::min(z.y - 1, c.limit.bottom); ++y) {
    dot(a.x, y);
    if (z.x != a.x) dot(z.x, y);
  }
  PaintSolid(c, b.Build(), 0, R2_NOT);
  return TRUE;
}

// ---- Paths ----

BOOL BeginPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  dc->st.path.clear();
  dc->st.pathState = 1;
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->st.pathState != 1) return FALSE;
  auto& p = dc->st.path;
  // A single point draws nothing, so such figures, including the empty ones from MoveToEx, are
  // removed before the path can be used.
  p.erase(std::remove_if(p.begin(), p.end(), [](const PathFigure& f) { return f.pts.size() < 2; }), p.end());
  dc->st.pathState = 2;
  return TRUE;
}

BOOL AbortPath(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  dc->st.path.clear();
  dc->st.pathState = 0;
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->st.pathState != 1) return FALSE;
  if (!dc->st.path.empty()) dc->st.path.back().closed = true;
  return TRUE;
}

namespace {

// Takes the finished path of the DC (device coordinates) in store coordinates.
bool TakePath(Ctx& c, std::vector<PathFigure>* out) {
  if (!c.ok || c.dc->st.pathState != 2) return false;
  *out = std::move(c.dc->st.path);
  c.dc->st.path.clear();
  c.dc->st.pathState = 0;
  // The logical offset was already applied when the points were recorded, so only the base is
  // added. Changing the origin after recording does not move the path.
  POINT b = DcBase(*c.dc);
  for (auto& f : *out)
    for (auto& p : f.pts) {
      p.x += b.x;
      p.y += b.y;
    }
  return true;
}

BOOL RenderPath(HDC hdc, bool fill, bool stroke) {
  Ctx c(hdc, false);
  std::vector<PathFigure> path;
  if (!TakePath(c, &path)) return FALSE;
  if (fill) {
    std::vector<Figure> figs;
    for (const auto& f : path) figs.push_back(f.pts);
    // Fills only. The outline is stroked separately below because each figure keeps its own closed
    // flag, while FillAndStroke would close them all.
    FillAndStroke(c, figs, c.dc->st.polyFill == WINDING, true, false);
  }
  if (stroke)
    for (const auto& f : path) StrokeFigure(c, f.pts, f.closed);
  return TRUE;
}

}  // namespace

BOOL StrokePath(HDC hdc) { return RenderPath(hdc, false, true); }
BOOL FillPath(HDC hdc) { return RenderPath(hdc, true, false); }
BOOL StrokeAndFillPath(HDC hdc) { return RenderPath(hdc, true, true); }

HRGN PathToRegion(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->st.pathState != 2) return nullptr;
  std::vector<Figure> figs;
  for (const auto& f : dc->st.path) figs.push_back(f.pts);
  // The points stay in device coordinates, without the base that TakePath adds, because clip
  // regions are kept in device coordinates as well.
  Region r = FillPolygons(figs, dc->st.polyFill == WINDING, RECT{-65536, -65536, 65536, 65536});
  dc->st.path.clear();
  dc->st.pathState = 0;
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(Register(o));
}

BOOL SelectClipPath(HDC hdc, int mode) {
  HRGN r = PathToRegion(hdc);
  if (!r) return FALSE;
  int res = ExtSelectClipRgn(hdc, r, mode);
  // The region was only a carrier for the path and is deleted whether or not the clip call
  // succeeded; the path itself is used up either way.
  DeleteObject(r);
  return res != ERROR;
}
