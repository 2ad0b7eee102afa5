/*
 * Brushes here hold no drawing state, only the numbers a painter reads later: axis ends, colour
 * stops, boundary polylines, a texture copy, a wrap mode and a transform. Constructors turn
 * rectangles, point lists, paths or images into that data, and as they cannot return a status they
 * leave a failure in last_ for GetLastStatus. Both gradient kinds hand their colour positions to a
 * GradientRamp, which checks them, reports success as a bool, and builds the stop list on request.
 * Blend factors and preset colours exclude each other there, so the latest successful setter
 * decides the ramp. The shape helpers of the linear brush only compute factor lists and pass them
 * through the same SetBlend check.
 */
#include "platform/gdiplus/Brush.h"

#include <cmath>

#include "platform/gdiplus/Image.h"

namespace Gdiplus {
namespace {
constexpr double kPi = 3.14159265358979323846;

// Mixes each 8-bit channel on its own and rounds to nearest: 0xFF to 0x00 at f = 0.5 gives 127.5,
// stored as 0x80. The caller must keep f within 0 to 1, or a channel could leave 0..255 and spill
// into its neighbour's bits.
ARGB Lerp(ARGB a, ARGB b, double f) {
  auto mix = [f](uint32_t x, uint32_t y) {
    // Both operands become double before the subtraction, because y - x in uint32_t would wrap
    // whenever the channel falls.
    return static_cast<uint32_t>(std::lround(x + (double(y) - double(x)) * f));
  };
  return (mix(a >> 24, b >> 24) << 24) | (mix((a >> 16) & 0xff, (b >> 16) & 0xff) << 16) |
         (mix((a >> 8) & 0xff, (b >> 8) & 0xff) << 8) | mix(a & 0xff, b & 0xff);
}

// Positions must start at exactly 0, end at exactly 1 and never decrease. Equal neighbours are
// allowed, so 0, 0.5, 0.5, 1 passes and makes a hard colour edge, while 0, 0.6, 0.5, 1 fails. The
// negated comparison also rejects NaN.
bool ValidStops(const REAL* positions, INT count) {
  if (!positions || count < 2) return false;
  if (positions[0] != 0.0f || positions[count - 1] != 1.0f) return false;
  for (INT i = 1; i < count; ++i)
    if (!(positions[i] >= positions[i - 1])) return false;
  return true;
}
}  // namespace

Brush::~Brush() = default;

Status SolidBrush::GetColor(Color* color) const {
  // Fail can record the error from a const method because last_ is mutable. The error stays there
  // until GetLastStatus reads it and resets it to Ok.
  if (!color) return Fail(InvalidParameter);
  *color = color_;
  return Ok;
}

// ---- Shared pieces ----

namespace detail {

Status PatternBrush::SetWrapMode(WrapMode mode) {
  if (mode < WrapModeTile || mode > WrapModeClamp) return Fail(InvalidParameter);
  wrap_ = mode;
  return Ok;
}

Status PatternBrush::SetTransform(const Matrix* matrix) {
  if (!matrix) return Fail(InvalidParameter);
  transform_ = *matrix;
  return Ok;
}

Status PatternBrush::GetTransform(Matrix* matrix) const {
  if (!matrix) return Fail(InvalidParameter);
  *matrix = transform_;
  return Ok;
}

Status PatternBrush::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return Fail(InvalidParameter);
  return transform_.Multiply(matrix, order);
}

bool GradientRamp::SetBlend(const REAL* factors, const REAL* positions, INT count) {
  // All checks come before the first change, so a rejected call leaves the previous ramp in force.
  if (!factors || !ValidStops(positions, count)) return false;
  blendFactors_.assign(factors, factors + count);
  blendPositions_.assign(positions, positions + count);
  // Stops looks at the presets first, so any left behind would hide the new blend.
  presetColors_.clear();
  presetPositions_.clear();
  return true;
}

bool GradientRamp::GetBlend(REAL* factors, REAL* positions, INT count) const {
  // The count is the room in the caller's arrays. It may exceed the stored number, and the surplus
  // entries are left untouched.
  if (!factors || !positions || count < BlendCount()) return false;
  std::copy(blendFactors_.begin(), blendFactors_.end(), factors);
  std::copy(blendPositions_.begin(), blendPositions_.end(), positions);
  return true;
}

bool GradientRamp::SetPresets(const Color* colors, const REAL* positions, INT count) {
  if (!colors || !ValidStops(positions, count)) return false;
  presetColors_.clear();
  for (INT i = 0; i < count; ++i) presetColors_.push_back(colors[i].GetValue());
  presetPositions_.assign(positions, positions + count);
  blendFactors_.clear();
  blendPositions_.clear();
  return true;
}

bool GradientRamp::GetPresets(Color* colors, REAL* positions, INT count) const {
  if (!colors || !positions || count < PresetCount()) return false;
  // One index serves both vectors because SetPresets fills them with the same count and SetBlend
  // clears them together.
  for (size_t i = 0; i < presetColors_.size(); ++i) {
    colors[i] = Color(presetColors_[i]);
    positions[i] = presetPositions_[i];
  }
  return true;
}

// Presets win and make both arguments irrelevant; otherwise each blend factor picks a colour
// between the two; with neither, the ramp is a plain two-stop one. The result has at least two
// stops, at 0 and 1 at its ends, since ValidStops guards both setters. Factors are clamped here
// because SetBlend does not check their range and Lerp relies on it.
std::vector<GradientStop> GradientRamp::Stops(ARGB from, ARGB to) const {
  std::vector<GradientStop> stops;
  if (!presetColors_.empty()) {
    for (size_t i = 0; i < presetColors_.size(); ++i) stops.push_back({presetPositions_[i], presetColors_[i]});
  } else if (!blendFactors_.empty()) {
    for (size_t i = 0; i < blendFactors_.size(); ++i)
      stops.push_back({blendPositions_[i], Lerp(from, to, std::clamp<double>(blendFactors_[i], 0, 1))});
  } else {
    stops.push_back({0.0, from});
    stops.push_back({1.0, to});
  }
  return stops;
}

}  // namespace detail

// ---- LinearGradientBrush ----

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : PatternBrush(BrushTypeLinearGradient, WrapModeTile), start_(p1), end_(p2), colors_{c1, c2} {
  if (p1.X == p2.X && p1.Y == p2.Y) last_ = OutOfMemory;  // GDI+ refuses a gradient of no length
  // The points may come in any order, so the corner takes the smaller coordinates: (10, 0) and (0,
  // 5) give the rectangle 0, 0, 10, 5.
  rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : PatternBrush(BrushTypeLinearGradient, WrapModeTile), colors_{c1, c2} {
  // A mode outside the three tested here falls through to 0 degrees, a left-to-right axis.
  double angle = mode == LinearGradientModeVertical           ? 90
                 : mode == LinearGradientModeForwardDiagonal  ? 45
                 : mode == LinearGradientModeBackwardDiagonal ? 135
                                                              : 0;
  InitRect(rect, angle);
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL)
    : PatternBrush(BrushTypeLinearGradient, WrapModeTile), colors_{c1, c2} {
  InitRect(rect, angle);
}

void LinearGradientBrush::InitRect(const RectF& rect, double angleDegrees) {
  rect_ = rect;
  // Written as negated comparisons so that a NaN size fails as well as a zero or negative one. The
  // brush then gets a one-unit horizontal axis in place of one derived from the bad size.
  if (!(rect.Width > 0) || !(rect.Height > 0)) {
    last_ = OutOfMemory;
    start_ = PointF(rect.X, rect.Y);
    end_ = PointF(rect.X + 1, rect.Y);
    return;
  }
  // The axis runs through the rectangle's centre along the angle; its ends are where the
  // rectangle's extreme corners project, so the corners take the end colours.
  double a = angleDegrees * kPi / 180.0;
  double dx = std::cos(a), dy = std::sin(a);
  // In floating point cos(90°) comes out near 6e-17 instead of 0. Snapping such leftovers keeps
  // vertical and horizontal axes exactly straight.
  if (std::fabs(dx) < 1e-12) dx = 0;
  if (std::fabs(dy) < 1e-12) dy = 0;
  double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
  // Half the length of the rectangle's projection on the axis; the absolute values keep it
  // positive for angles such as 135. For a 100 by 50 rectangle at the origin and 45 degrees it is
  // about 53.03, so the axis runs from (12.5, -12.5) to (87.5, 62.5) through the centre (50, 25).
  double half = (std::fabs(dx) * rect.Width + std::fabs(dy) * rect.Height) / 2.0;
  start_ = PointF(static_cast<REAL>(cx - dx * half), static_cast<REAL>(cy - dy * half));
  end_ = PointF(static_cast<REAL>(cx + dx * half), static_cast<REAL>(cy + dy * half));
}

// These colours show only while no preset colours are set, as the ramp's presets replace them.
Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
  colors_[0] = c1;
  colors_[1] = c2;
  return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const {
  if (!colors) return Fail(InvalidParameter);
  colors[0] = colors_[0];
  colors[1] = colors_[1];
  return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const {
  if (!rect) return Fail(InvalidParameter);
  *rect = rect_;
  return Ok;
}

Status LinearGradientBrush::GetRectangle(Rect* rect) const {
  if (!rect) return Fail(InvalidParameter);
  *rect = Rect(detail::ToInt(std::round(rect_.X)), detail::ToInt(std::round(rect_.Y)),
               detail::ToInt(std::round(rect_.Width)), detail::ToInt(std::round(rect_.Height)));
  return Ok;
}

// The factor rises from 0 at the start to scale at the focus and falls back to 0 at the end. Focus
// 0.3 with scale 0.8 gives factors 0, 0.8, 0 at positions 0, 0.3, 1. A focus at either end drops
// the side of no length and leaves two stops, the fewest SetBlend accepts.
Status LinearGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale) {
  if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1)) return Fail(InvalidParameter);
  std::vector<REAL> f, p;
  if (focus > 0) {
    f.push_back(0);
    p.push_back(0);
  }
  f.push_back(scale);
  p.push_back(focus);
  if (focus < 1) {
    f.push_back(0);
    p.push_back(1);
  }
  if (p.front() != 0) {
    p.insert(p.begin(), 0);
    f.insert(f.begin(), scale);
  }
  if (p.back() != 1) {
    p.push_back(1);
    f.push_back(scale);
  }
  return SetBlend(f.data(), p.data(), static_cast<INT>(f.size()));
}

Status LinearGradientBrush::SetBlendBellShape(REAL focus, REAL scale) {
  if (!(focus >= 0 && focus <= 1) || !(scale >= 0 && scale <= 1)) return Fail(InvalidParameter);
  // A normal curve on each side of the focus.
  std::vector<REAL> f, p;
  // Straight segments between samples stand for the curve, eight on each side. Focus 0.5 gives 17
  // stops, 0.0625 apart.
  const int steps = 8;
  for (int i = 0; i <= steps; ++i) {
    double t = double(i) / steps;
    p.push_back(static_cast<REAL>(focus * t));
    // With focus 0.5 and scale 1 the factor is about 0.018 at position 0, 0.368 at 0.25 and 1 at
    // 0.5. The ends therefore come close to the first colour without quite reaching it.
    f.push_back(static_cast<REAL>(scale * std::exp(-4.0 * (1 - t) * (1 - t))));
  }
  // Starts at 1 because the first loop's last step already added the focus itself.
  for (int i = 1; i <= steps; ++i) {
    double t = double(i) / steps;
    p.push_back(static_cast<REAL>(focus + (1 - focus) * t));
    f.push_back(static_cast<REAL>(scale * std::exp(-4.0 * t * t)));
  }
  std::vector<REAL> pf, pp;
  for (size_t i = 0; i < p.size(); ++i)
    if (pp.empty() || p[i] > pp.back() || i == 0) {
      pp.push_back(p[i]);
      pf.push_back(f[i]);
    }
  // ValidStops compares the end positions exactly, so they are pinned here in case the arithmetic
  // above rounded them.
  pp.front() = 0;
  pp.back() = 1;
  return SetBlend(pf.data(), pp.data(), static_cast<INT>(pf.size()));
}

// ---- PathGradientBrush ----

void PathGradientBrush::InitBoundary(std::vector<detail::Polyline> figures) {
  boundary_.clear();
  boundaryPointCount_ = 0;
  for (auto& f : figures)
    if (f.points.size() >= 2) {
      f.closed = true;
      boundaryPointCount_ += f.points.size();
      boundary_.push_back(std::move(f));
    }
  if (boundary_.empty()) {
    last_ = OutOfMemory;
    return;
  }
  // The centre point starts at the boundary's centroid.
  double area = 0, cx = 0, cy = 0, sx = 0, sy = 0;
  size_t n = 0;
  for (const auto& f : boundary_)
    for (size_t i = 0; i < f.points.size(); ++i) {
      const PointF& a = f.points[i];
      // The modulo joins the last point back to the first, so the closing edge is included in the
      // sums.
      const PointF& b = f.points[(i + 1) % f.points.size()];
      // The cross products add up to twice the signed area, which is why the centroid divides by 3
      // * area and not 6. For the square (0,0), (2,0), (2,2), (0,2) area is 8 and cx is 24, giving
      // X = 1. A reversed winding flips both signs and yields the same point.
      double cross = double(a.X) * b.Y - double(b.X) * a.Y;
      area += cross;
      cx += (a.X + b.X) * cross;
      cy += (a.Y + b.Y) * cross;
      sx += a.X;
      sy += a.Y;
      ++n;
    }
  // Two-point or collinear figures enclose no area, so the plain average of the points is used:
  // (0,0) and (4,0) give (2,0). At least one figure was kept, so n is not zero.
  if (std::fabs(area) > 1e-9)
    centerPoint_ = PointF(static_cast<REAL>(cx / (3 * area)), static_cast<REAL>(cy / (3 * area)));
  else
    centerPoint_ = PointF(static_cast<REAL>(sx / n), static_cast<REAL>(sy / n));
}

PathGradientBrush::PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode)
    : PatternBrush(BrushTypePathGradient, wrapMode) {
  if (!points || count < 2) {
    last_ = InvalidParameter;
    return;
  }
  detail::Polyline f;
  f.points.assign(points, points + count);
  InitBoundary({f});
}

PathGradientBrush::PathGradientBrush(const Point* points, INT count, WrapMode wrapMode)
    : PatternBrush(BrushTypePathGradient, wrapMode) {
  if (!points || count < 2) {
    last_ = InvalidParameter;
    return;
  }
  detail::Polyline f;
  for (INT i = 0; i < count; ++i) f.points.push_back(PointF(points[i]));
  InitBoundary({f});
}

PathGradientBrush::PathGradientBrush(const GraphicsPath* path) : PatternBrush(BrushTypePathGradient, WrapModeClamp) {
  if (!path) {
    last_ = InvalidParameter;
    return;
  }
  // GetPointCount and the surround colours count the points of the polylines returned here, which
  // need not match the path's own points.
  InitBoundary(detail::FlattenFigures(path->Points(), path->Types(), nullptr, 0.25));
}

Status PathGradientBrush::GetCenterColor(Color* color) const {
  if (!color) return Fail(InvalidParameter);
  *color = center_;
  return Ok;
}

Status PathGradientBrush::GetCenterPoint(PointF* point) const {
  if (!point) return Fail(InvalidParameter);
  *point = centerPoint_;
  return Ok;
}

Status PathGradientBrush::GetCenterPoint(Point* point) const {
  if (!point) return Fail(InvalidParameter);
  *point = Point(detail::ToInt(std::round(centerPoint_.X)), detail::ToInt(std::round(centerPoint_.Y)));
  return Ok;
}

INT PathGradientBrush::GetPointCount() const { return static_cast<INT>(boundaryPointCount_); }

Status PathGradientBrush::GetSurroundColors(Color* colors, INT* count) const {
  // On entry *count is the capacity of the array, on success the number of colours written.
  if (!colors || !count || *count < GetSurroundColorCount()) return Fail(InvalidParameter);
  for (size_t i = 0; i < surround_.size(); ++i) colors[i] = Color(surround_[i]);
  *count = GetSurroundColorCount();
  return Ok;
}

Status PathGradientBrush::SetSurroundColors(const Color* colors, INT* count) {
  // The lower bound of 1 lets a brush without a boundary still take a single colour. Rejecting
  // zero keeps surround_ from being emptied.
  if (!colors || !count || *count <= 0 || *count > std::max<INT>(1, GetPointCount())) return Fail(InvalidParameter);
  surround_.clear();
  for (INT i = 0; i < *count; ++i) surround_.push_back(colors[i].GetValue());
  return Ok;
}

ARGB PathGradientBrush::SurroundColorAt(size_t index) const {
  // A single colour serves every index. With three colours, index 7 takes the one at index 2.
  if (surround_.size() <= 1 || boundaryPointCount_ == 0) return surround_.empty() ? 0xFFFFFFFFu : surround_[0];
  // Points past the last colour take the last one.
  return surround_[std::min(index, surround_.size() - 1)];
}

Status PathGradientBrush::GetRectangle(RectF* rect) const {
  if (!rect) return Fail(InvalidParameter);
  bool any = false;
  REAL x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const auto& f : boundary_)
    for (const PointF& p : f.points) {
      // The first point seeds the box; starting from zeros would stretch it to the origin. Points
      // (10,10) and (20,30) give 10, 10, 10, 20, and an empty boundary gives an all-zero rectangle
      // with Ok.
      if (!any) {
        x0 = x1 = p.X;
        y0 = y1 = p.Y;
        any = true;
      }
      x0 = std::min(x0, p.X);
      y0 = std::min(y0, p.Y);
      x1 = std::max(x1, p.X);
      y1 = std::max(y1, p.Y);
    }
  *rect = RectF(x0, y0, x1 - x0, y1 - y0);
  return Ok;
}

// ---- TextureBrush ----

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : PatternBrush(BrushTypeTextureFill, wrapMode) {
  if (!image || !image->Store()) {
    last_ = InvalidParameter;
    return;
  }
  // The brush owns its clone, so the caller keeps ownership of the image passed in.
  image_.reset(image->Clone());
  if (!image_) last_ = OutOfMemory;
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect)
    : PatternBrush(BrushTypeTextureFill, wrapMode) {
  if (!image || !image->Store()) {
    last_ = InvalidParameter;
    return;
  }
  // The rectangle picks the part of the picture that the brush repeats.
  std::unique_ptr<Image> whole(image->Clone());  // always a Bitmap
  // The cast holds only as long as Clone yields a Bitmap for every kind of image. The cropped part
  // is a separate object that image_ takes over, while the full clone is deleted on return.
  Bitmap* part = whole ? static_cast<Bitmap*>(whole.get())->Clone(dstRect, PixelFormat32bppARGB) : nullptr;
  if (!part) {
    last_ = InvalidParameter;
    return;
  }
  image_.reset(part);
}

// Written by hand because a unique_ptr cannot be copied. The base copy carries over the wrap mode,
// transform and pending status, and Clone relies on this constructor.
TextureBrush::TextureBrush(const TextureBrush& other) : PatternBrush(other) {
  if (other.image_) image_.reset(other.image_->Clone());
}

// Defined here because the header only forward-declares Image, and unique_ptr needs the complete
// type to delete it.
TextureBrush::~TextureBrush() = default;

Image* TextureBrush::GetImage() const { return image_ ? image_->Clone() : nullptr; }

}  // namespace Gdiplus
