/*
 * Builds vector paths as two parallel lists, points_ and types_, and answers geometric queries on
 * them. Shapes bring in their first point through AddFirstPoint, where newFigure_ and the last
 * close flag decide whether it opens a figure or joins the open one by a line. Arcs, ellipses,
 * pies and splines become cubic Bézier points on entry. Flatten, GetBounds and IsVisible work on
 * polylines that FlattenFigures derives from the lists. A failed argument check leaves its status
 * in last_, which later successes do not clear; GetLastStatus returns and resets it.
 */
#include "platform/gdiplus/GraphicsPath.h"

#include <cmath>
#include <limits>

#include "platform/gdiplus/Pen.h"

namespace Gdiplus {
namespace {
constexpr double kPi = 3.14159265358979323846;

bool ValidRect(const RectF& r) {
  return std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height);
}

// Bézier control points of an elliptic arc from parameter t0 to t1 (|t1 - t0| <= 90 degrees).
void ArcSegment(double cx, double cy, double rx, double ry, double t0, double t1, PointF out[3]) {
  // Handle length for a unit circle, about 0.5523 for 90 degrees. It turns negative with a
  // negative sweep, which points the handles the other way without a separate case.
  double k = 4.0 / 3.0 * std::tan((t1 - t0) / 4.0);
  double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
  // Only the two control points and the end are produced; the start must already be the path's
  // last point.
  out[0] = PointF(static_cast<REAL>(cx + rx * (c0 - k * s0)), static_cast<REAL>(cy + ry * (s0 + k * c0)));
  out[1] = PointF(static_cast<REAL>(cx + rx * (c1 + k * s1)), static_cast<REAL>(cy + ry * (s1 - k * c1)));
  out[2] = PointF(static_cast<REAL>(cx + rx * c1), static_cast<REAL>(cy + ry * s1));
}

// GDI+ measures arc angles where the ray from the centre meets the ellipse; the Bézier form needs
// the ellipse's own parameter.
double ParamOfAngle(double angleRad, double rx, double ry) {
  // A zero radius would make atan2 snap the angle to an axis, so a degenerate ellipse keeps the
  // plain angle.
  if (rx == 0 || ry == 0) return angleRad;
  // With rx = 2, ry = 1 and 45 degrees this gives about 63.4 degrees, whose ellipse point (0.894,
  // 0.894) does lie on the 45 degree ray.
  double t = std::atan2(rx * std::sin(angleRad), ry * std::cos(angleRad));
  // Keep t on the same turn as the angle so sweeps stay monotonic.
  double turns = std::floor((angleRad + kPi) / (2 * kPi));
  // atan2 stays within half a turn of zero, so the lost turns are added back: 450 degrees yields
  // 90, turns is 1, and t becomes 450 again.
  t += turns * 2 * kPi;
  while (t - angleRad > kPi) t -= 2 * kPi;
  while (angleRad - t > kPi) t += 2 * kPi;
  return t;
}

// Halves the curve recursively until each piece passes for a line. Only end points are appended,
// so the caller must already have p0 in the output.
void FlattenBezier(const PointF& p0, const PointF& p1, const PointF& p2, const PointF& p3, double flatness,
                   std::vector<PointF>* out, int depth = 0) {
  // Distance of the control points from the chord decides whether to split.
  double dx = p3.X - p0.X, dy = p3.Y - p0.Y;
  // The cross product is the control point's distance from the chord times the chord's length;
  // comparing squares against len2 below saves the root and the division.
  double d1 = std::fabs((p1.X - p3.X) * dy - (p1.Y - p3.Y) * dx);
  double d2 = std::fabs((p2.X - p3.X) * dy - (p2.Y - p3.Y) * dx);
  double len2 = dx * dx + dy * dy;
  bool flat;
  // When the ends nearly coincide, as in a loop, the cross products vanish and would make any
  // curve look flat, so distances from p0 are measured instead.
  if (len2 < 1e-12) {
    double e1 = std::hypot(p1.X - p0.X, p1.Y - p0.Y), e2 = std::hypot(p2.X - p0.X, p2.Y - p0.Y);
    flat = std::max(e1, e2) <= flatness;
  } else {
    flat = (d1 + d2) * (d1 + d2) <= flatness * flatness * len2 * 16;
  }
  // The depth limit caps one curve at 65536 pieces and also ends the recursion when non-finite
  // coordinates keep the flatness test false.
  if (flat || depth >= 16) {
    out->push_back(p3);
    return;
  }
  auto mid = [](const PointF& a, const PointF& b) { return PointF((a.X + b.X) / 2, (a.Y + b.Y) / 2); };
  // De Casteljau's construction at the halfway parameter: m lies on the curve, and the
  // intermediate points are the control points of the two halves.
  PointF p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
  PointF p012 = mid(p01, p12), p123 = mid(p12, p23);
  PointF m = mid(p012, p123);
  // The first half must go first to keep the points in path order; it appends m, which the second
  // half then takes as its start.
  FlattenBezier(p0, p01, p012, m, flatness, out, depth + 1);
  FlattenBezier(m, p123, p23, p3, flatness, out, depth + 1);
}
}  // namespace

namespace detail {

// Points are transformed before curves are split, so flatness is measured in the transformed space
// rather than in the path's own units.
std::vector<Polyline> FlattenFigures(const std::vector<PointF>& points, const std::vector<BYTE>& types,
                                     const Matrix* matrix, double flatness) {
  std::vector<Polyline> figures;
  auto xf = [&](PointF p) {
    if (matrix) {
      double x, y;
      matrix->Apply(p.X, p.Y, &x, &y);
      return PointF(static_cast<REAL>(x), static_cast<REAL>(y));
    }
    return p;
  };
  size_t n = std::min(points.size(), types.size());
  for (size_t i = 0; i < n; ++i) {
    BYTE t = types[i] & PathPointTypePathTypeMask;
    // The first point opens a figure whatever its type, so the back() calls below always have a
    // figure with at least one point.
    if (t == PathPointTypeStart || figures.empty()) {
      figures.emplace_back();
      figures.back().points.push_back(xf(points[i]));
    } else if (t == PathPointTypeBezier && i + 2 < n) {
      // Copied because FlattenBezier appends to this same vector, and a reallocation would leave a
      // reference dangling.
      PointF p0 = figures.back().points.back();
      FlattenBezier(p0, xf(points[i]), xf(points[i + 1]), xf(points[i + 2]), flatness, &figures.back().points);
      // Moves i to the segment's end point, so the close flag tested below is read from there and
      // not from a control point.
      i += 2;
    } else {
      // Takes line points, and also Bézier points with fewer than three left in the list, which
      // are joined by straight lines.
      figures.back().points.push_back(xf(points[i]));
    }
    if (types[i] & PathPointTypeCloseSubpath) figures.back().closed = true;
  }
  return figures;
}

// Casts a ray from the point towards larger x and counts the edges it crosses. For a square from 0
// to 10 and the point (5, 5), only the right edge counts, so both rules say inside.
bool PolylinesContain(const std::vector<Polyline>& figures, double x, double y, FillMode mode) {
  int winding = 0, crossings = 0;
  for (const Polyline& f : figures) {
    size_t n = f.points.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const PointF& a = f.points[i];
      // The modulo joins the last point back to the first, so the closed flag plays no part here.
      const PointF& b = f.points[(i + 1) % n];
      // Putting a vertex at exactly y on one fixed side counts a corner shared by two edges once,
      // not twice. Horizontal edges never pass, which keeps the division below from having a zero
      // divisor.
      if ((a.Y <= y) != (b.Y <= y)) {
        double xi = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
        if (x < xi) {
          ++crossings;
          winding += b.Y > a.Y ? 1 : -1;
        }
      }
    }
  }
  // Inside two nested squares drawn the same way, winding is 2 and counts as inside, while two
  // crossings are even and count as outside.
  return mode == FillModeWinding ? winding != 0 : (crossings & 1) != 0;
}

}  // namespace detail

GraphicsPath::GraphicsPath(FillMode fillMode)
    : fillMode_(fillMode == FillModeWinding ? FillModeWinding : FillModeAlternate) {}

// Invalid arguments leave an empty path with the status in last_. The types are stored unchecked,
// and newFigure_ stays true, so the next shape starts its own figure even if the given data ends
// in an open one.
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : GraphicsPath(fillMode) {
  if (!points || !types || count < 0) {
    last_ = InvalidParameter;
    return;
  }
  points_.assign(points, points + count);
  types_.assign(types, types + count);
}

GraphicsPath::GraphicsPath(const Point* points, const BYTE* types, INT count, FillMode fillMode)
    : GraphicsPath(fillMode) {
  if (!points || !types || count < 0) {
    last_ = InvalidParameter;
    return;
  }
  for (INT i = 0; i < count; ++i) points_.push_back(PointF(points[i]));
  types_.assign(types, types + count);
}

// The fill mode goes back to alternate even if the path was constructed with winding; last_ is
// kept.
Status GraphicsPath::Reset() {
  points_.clear();
  types_.clear();
  fillMode_ = FillModeAlternate;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode) {
  if (mode != FillModeAlternate && mode != FillModeWinding) return Fail(InvalidParameter);
  fillMode_ = mode;
  return Ok;
}

// Only sets a flag, so repeated calls create no empty figures.
Status GraphicsPath::StartFigure() {
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseAllFigures() {
  for (size_t i = 0; i < types_.size(); ++i) {
    // A figure ends where the next point is a start point or the list runs out.
    bool lastOfFigure = i + 1 == types_.size() || (types_[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
    if (lastOfFigure) types_[i] |= PathPointTypeCloseSubpath;
  }
  newFigure_ = true;
  return Ok;
}

void GraphicsPath::AddFirstPoint(const PointF& p) {
  // The empty test must come before types_.back(), which is undefined on an empty vector.
  if (newFigure_ || points_.empty() || (types_.back() & PathPointTypeCloseSubpath)) {
    points_.push_back(p);
    types_.push_back(PathPointTypeStart);
    newFigure_ = false;
    return;
  }
  const PointF& last = points_.back();
  // A point equal to the current end is dropped: lines (0,0)-(10,0) and (10,0)-(10,10) store three
  // points, not four.
  if (last.X != p.X || last.Y != p.Y) {
    points_.push_back(p);
    types_.push_back(PathPointTypeLine);
  }
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  AddFirstPoint(PointF(x1, y1));
  points_.push_back(PointF(x2, y2));
  types_.push_back(PathPointTypeLine);
  return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
  if (!points || count <= 0) return Fail(InvalidParameter);
  AddFirstPoint(points[0]);
  for (INT i = 1; i < count; ++i) {
    points_.push_back(points[i]);
    types_.push_back(PathPointTypeLine);
  }
  return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count) {
  // Checked here as well as in the PointF overload, because the copy below already needs a valid
  // pointer and count.
  if (!points || count <= 0) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return AddLines(f.data(), count);
}

// Appends the arc as Bézier segments of at most a quarter turn, joined to an open figure by a line
// to the arc's start.
void GraphicsPath::AppendArcBeziers(const RectF& rect, double startAngle, double sweepAngle) {
  double rx = rect.Width / 2.0, ry = rect.Height / 2.0;
  double cx = rect.X + rx, cy = rect.Y + ry;
  sweepAngle = std::clamp(sweepAngle, -360.0, 360.0);
  double a0 = startAngle * kPi / 180.0, a1 = (startAngle + sweepAngle) * kPi / 180.0;
  double t0 = ParamOfAngle(a0, rx, ry);
  double t1 = ParamOfAngle(a1, rx, ry);
  // Puts the end on the side of the start that the sweep's sign asks for, by adding or removing
  // whole turns.
  if (sweepAngle > 0 && t1 < t0) t1 += 2 * kPi * std::ceil((t0 - t1) / (2 * kPi));
  if (sweepAngle < 0 && t1 > t0) t1 -= 2 * kPi * std::ceil((t1 - t0) / (2 * kPi));
  // Whole turns, and start angles so large that the two ends lose their precision, sweep at most
  // one turn.
  if (std::fabs(sweepAngle) >= 360 || std::fabs(t1 - t0) > 2 * kPi)
    t1 = t0 + (sweepAngle >= 0 ? 2 * kPi : -2 * kPi) * std::min(1.0, std::fabs(sweepAngle) / 360.0);
  AddFirstPoint(PointF(static_cast<REAL>(cx + rx * std::cos(t0)), static_cast<REAL>(cy + ry * std::sin(t0))));
  // The small slack keeps rounding from splitting an exact quarter turn in two. 360 degrees gives
  // 4 segments, 100 gives 2, and a zero sweep still gives one degenerate segment.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (kPi / 2) - 1e-9)));
  for (int i = 0; i < segments; ++i) {
    // Both bounds are computed from t0 and the index, so neighbouring segments meet at the same
    // value and no error builds up.
    double s0 = t0 + (t1 - t0) * i / segments, s1 = t0 + (t1 - t0) * (i + 1) / segments;
    PointF c[3];
    ArcSegment(cx, cy, rx, ry, s0, s1, c);
    for (const PointF& p : c) {
      points_.push_back(p);
      types_.push_back(PathPointTypeBezier);
    }
  }
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  if (!ValidRect(rect) || rect.Width <= 0 || rect.Height <= 0 || !std::isfinite(startAngle) ||
      !std::isfinite(sweepAngle))
    return Fail(InvalidParameter);
  AppendArcBeziers(rect, startAngle, sweepAngle);
  return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  AddFirstPoint(p1);
  for (const PointF& p : {p2, p3, p4}) {
    points_.push_back(p);
    types_.push_back(PathPointTypeBezier);
  }
  return Ok;
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
  // Each segment after the start takes three points: 7 points make two segments, while 5 are
  // refused.
  if (!points || count < 4 || (count - 1) % 3 != 0) return Fail(InvalidParameter);
  AddFirstPoint(points[0]);
  for (INT i = 1; i < count; ++i) {
    points_.push_back(points[i]);
    types_.push_back(PathPointTypeBezier);
  }
  return Ok;
}

Status GraphicsPath::AddBeziers(const Point* points, INT count) {
  if (!points || count < 4) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return AddBeziers(f.data(), count);
}

// Expects the caller to have added pts[0] already. At an inner point the incoming and outgoing
// handles lie along the line between its neighbours, which makes the joint smooth.
void GraphicsPath::AppendCurveBeziers(const std::vector<PointF>& pts, double tension, bool closed) {
  size_t n = pts.size();
  double k = tension / 3.0;
  // Neighbours past the ends wrap round on a closed curve and repeat the end point on an open one.
  // Adding n before the second modulo handles negatives: with n = 4, index -1 becomes 3.
  auto at = [&](long i) -> const PointF& {
    if (closed)
      return pts[static_cast<size_t>((i % static_cast<long>(n) + static_cast<long>(n)) % static_cast<long>(n))];
    return pts[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))];
  };
  size_t segments = closed ? n : n - 1;
  for (size_t s = 0; s < segments; ++s) {
    long i = static_cast<long>(s);
    const PointF& p0 = at(i);
    const PointF& p1 = at(i + 1);
    PointF prev = at(i - 1), next = at(i + 2);
    // With tension 0.5, k is 1/6: for an open curve through x = 0, 6, 12 the first segment gets
    // controls at 1 and 4. Tension 0 puts the controls on the end points, giving straight lines.
    PointF c1(static_cast<REAL>(p0.X + k * (p1.X - prev.X)), static_cast<REAL>(p0.Y + k * (p1.Y - prev.Y)));
    PointF c2(static_cast<REAL>(p1.X - k * (next.X - p0.X)), static_cast<REAL>(p1.Y - k * (next.Y - p0.Y)));
    for (const PointF& p : {c1, c2, p1}) {
      points_.push_back(p);
      types_.push_back(PathPointTypeBezier);
    }
  }
}

Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension) {
  if (!points || count < 2 || !std::isfinite(tension)) return Fail(InvalidParameter);
  std::vector<PointF> pts(points, points + count);
  AddFirstPoint(pts[0]);
  AppendCurveBeziers(pts, tension, false);
  return Ok;
}

Status GraphicsPath::AddCurve(const Point* points, INT count, REAL tension) {
  if (!points || count < 2) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return AddCurve(f.data(), count, tension);
}

Status GraphicsPath::AddClosedCurve(const PointF* points, INT count, REAL tension) {
  if (!points || count < 3 || !std::isfinite(tension)) return Fail(InvalidParameter);
  std::vector<PointF> pts(points, points + count);
  // A closed curve must not join the open figure, since CloseFigure would then close back to that
  // figure's start instead of pts[0].
  newFigure_ = true;
  AddFirstPoint(pts[0]);
  AppendCurveBeziers(pts, tension, true);
  return CloseFigure();
}

Status GraphicsPath::AddClosedCurve(const Point* points, INT count, REAL tension) {
  if (!points || count < 3) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return AddClosedCurve(f.data(), count, tension);
}

Status GraphicsPath::AddRectangle(const RectF& rect) {
  if (!ValidRect(rect)) return Fail(InvalidParameter);
  // An empty rectangle succeeds without adding points; a negative size passes on and reverses the
  // corner order.
  if (rect.Width == 0 || rect.Height == 0) return Ok;
  PointF pts[4] = {PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y), PointF(rect.GetRight(), rect.GetBottom()),
                   PointF(rect.X, rect.GetBottom())};
  return AddPolygon(pts, 4);
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}

Status GraphicsPath::AddRectangles(const Rect* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i) AddRectangle(RectF(rects[i]));
  return Ok;
}

// Starts at the rightmost point and stores 13 points, one start and four segments. Zero sizes are
// accepted here, unlike in AddArc.
Status GraphicsPath::AddEllipse(const RectF& rect) {
  if (!ValidRect(rect)) return Fail(InvalidParameter);
  newFigure_ = true;
  AppendArcBeziers(rect, 0, 360);
  return CloseFigure();
}

Status GraphicsPath::AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  if (!ValidRect(rect) || rect.Width <= 0 || rect.Height <= 0 || !std::isfinite(startAngle) ||
      !std::isfinite(sweepAngle))
    return Fail(InvalidParameter);
  newFigure_ = true;
  // With the centre as first point, the arc adds the first radius as its joining line and closing
  // the figure supplies the second.
  AddFirstPoint(PointF(rect.X + rect.Width / 2, rect.Y + rect.Height / 2));
  AppendArcBeziers(rect, startAngle, sweepAngle);
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  newFigure_ = true;
  AddFirstPoint(points[0]);
  for (INT i = 1; i < count; ++i) {
    points_.push_back(points[i]);
    types_.push_back(PathPointTypeLine);
  }
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect) {
  if (!path) return Fail(InvalidParameter);
  // Appending a path to itself would grow the list being looped over and invalidate its
  // references, so a copy is appended instead.
  if (path == this) {
    GraphicsPath copy(*path);
    return AddPath(&copy, connect);
  }
  const auto& pts = path->points_;
  const auto& tps = path->types_;
  for (size_t i = 0; i < pts.size(); ++i) {
    BYTE t = tps[i];
    // Only the very first point can turn from a start into a line, keeping its flag bits; later
    // figures of the added path stay separate.
    if (i == 0 && connect && !newFigure_ && !points_.empty() && !(types_.back() & PathPointTypeCloseSubpath))
      t = (t & ~PathPointTypePathTypeMask) | PathPointTypeLine;
    points_.push_back(pts[i]);
    types_.push_back(t);
  }
  newFigure_ = path->newFigure_;
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  if (!matrix) return Ok;
  for (PointF& p : points_) {
    double x, y;
    matrix->Apply(p.X, p.Y, &x, &y);
    p = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  }
  return Ok;
}

Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness) {
  // Written as a negation so that NaN is refused too.
  if (!(flatness > 0)) return Fail(InvalidParameter);
  // The polylines are complete before the lists are cleared, as they are built from those lists.
  auto figures = detail::FlattenFigures(points_, types_, matrix, flatness);
  points_.clear();
  types_.clear();
  for (const auto& f : figures) {
    for (size_t i = 0; i < f.points.size(); ++i) {
      points_.push_back(f.points[i]);
      types_.push_back(i == 0 ? PathPointTypeStart : PathPointTypeLine);
    }
    if (f.closed && !types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
  }
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return Fail(InvalidParameter);
  // Measures the flattened outline, because control points can lie well outside the curve they
  // shape.
  auto figures = detail::FlattenFigures(points_, types_, matrix, 0.25);
  double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
  for (const auto& f : figures)
    for (const PointF& p : f.points) {
      minX = std::min(minX, double(p.X));
      minY = std::min(minY, double(p.Y));
      maxX = std::max(maxX, double(p.X));
      maxY = std::max(maxY, double(p.Y));
    }
  // The limits start inverted and stay so only if no point was seen; an empty path then reports an
  // empty rectangle and Ok.
  if (minX > maxX) {
    *bounds = RectF();
    return Ok;
  }
  // Half the width goes on each side, not scaled by the matrix: x from 10 to 30 with a pen of 4
  // gives x = 8 and width 24.
  double grow = pen ? pen->GetWidth() / 2.0 : 0;
  *bounds = RectF(static_cast<REAL>(minX - grow), static_cast<REAL>(minY - grow),
                  static_cast<REAL>(maxX - minX + 2 * grow), static_cast<REAL>(maxY - minY + 2 * grow));
  return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return Fail(InvalidParameter);
  RectF r;
  Status s = GetBounds(&r, matrix, pen);
  if (s != Ok) return s;
  // Rounds outwards so the integer rectangle covers the real one: 1.2 to 3.5 becomes x = 1 with
  // width 3.
  INT x = detail::ToInt(std::floor(r.X)), y = detail::ToInt(std::floor(r.Y));
  *bounds = Rect(x, y, detail::ToInt(std::ceil(r.GetRight())) - x, detail::ToInt(std::ceil(r.GetBottom())) - y);
  return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  if (!points || count < GetPointCount()) return Fail(InvalidParameter);
  std::copy(points_.begin(), points_.end(), points);
  return Ok;
}

// Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3 and -2.5 gives -3.
Status GraphicsPath::GetPathPoints(Point* points, INT count) const {
  if (!points || count < GetPointCount()) return Fail(InvalidParameter);
  for (size_t i = 0; i < points_.size(); ++i)
    points[i] = Point(detail::ToInt(std::round(points_[i].X)), detail::ToInt(std::round(points_[i].Y)));
  return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
  if (!types || count < GetPointCount()) return Fail(InvalidParameter);
  std::copy(types_.begin(), types_.end(), types);
  return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const {
  if (!lastPoint) return Fail(InvalidParameter);
  // An empty path has no last point, which is reported as InvalidParameter just like a null
  // argument.
  if (points_.empty()) return Fail(InvalidParameter);
  *lastPoint = points_.back();
  return Ok;
}

// Tests the filled area in the path's own coordinates; the Graphics argument is ignored. The path
// is flattened anew on each call, which matters when testing many points.
BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const {
  auto figures = detail::FlattenFigures(points_, types_, nullptr, 0.25);
  return detail::PolylinesContain(figures, x, y, fillMode_) ? TRUE : FALSE;
}

}  // namespace Gdiplus
