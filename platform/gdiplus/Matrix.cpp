/*
 * Builds, combines, inverts and applies affine transforms held as six doubles. The operations that
 * add a step make a small matrix for it and pass through Combine, which picks the order for
 * Product and stores the result. Values narrow to REAL or whole numbers only when handed out, so
 * chained operations keep double precision. A failed operation leaves the elements as they were
 * and records its status in last_, which a later success does not clear.
 */
#include "platform/gdiplus/Matrix.h"

#include <cmath>

namespace Gdiplus {
namespace {
constexpr double kPi = 3.14159265358979323846;

bool Finite(double v) { return std::isfinite(v); }
}  // namespace

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : e_{m11, m12, m21, m22, dx, dy} {}

// On bad input the elements stay the identity they are initialised to. Example: the rectangle (10,
// 20, 100, 50) onto (0,0), (200,0), (0,50) gives m11 = 2, m22 = 1, dx = 0 - 10*2 = -20 and dy = 0
// - 20*1 = -20, so the corner (10, 20) lands on (0, 0).
Matrix::Matrix(const RectF& rect, const PointF* dstplg) {
  if (!dstplg || rect.Width == 0 || rect.Height == 0) {
    last_ = InvalidParameter;
    return;
  }
  // Unit square -> parallelogram, preceded by rectangle -> unit square.
  double m11 = (dstplg[1].X - dstplg[0].X) / static_cast<double>(rect.Width);
  double m12 = (dstplg[1].Y - dstplg[0].Y) / static_cast<double>(rect.Width);
  double m21 = (dstplg[2].X - dstplg[0].X) / static_cast<double>(rect.Height);
  double m22 = (dstplg[2].Y - dstplg[0].Y) / static_cast<double>(rect.Height);
  e_[0] = m11;
  e_[1] = m12;
  e_[2] = m21;
  e_[3] = m22;
  e_[4] = dstplg[0].X - rect.X * m11 - rect.Y * m21;
  e_[5] = dstplg[0].Y - rect.X * m12 - rect.Y * m22;
}

Matrix::Matrix(const Rect& rect, const Point* dstplg) {
  if (!dstplg) {
    last_ = InvalidParameter;
    return;
  }
  // The assignment below also copies last_, so a rectangle of zero width or height reports its
  // failure through this matrix too.
  PointF pts[3] = {PointF(dstplg[0]), PointF(dstplg[1]), PointF(dstplg[2])};
  *this = Matrix(RectF(rect), pts);
}

Status Matrix::GetElements(REAL* m) const {
  if (!m) return last_ = InvalidParameter;
  for (int i = 0; i < 6; ++i) m[i] = static_cast<REAL>(e_[i]);
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  e_[0] = m11;
  e_[1] = m12;
  e_[2] = m21;
  e_[3] = m22;
  e_[4] = dx;
  e_[5] = dy;
  return Ok;
}

void Matrix::SetElementsD(const double* m) {
  for (int i = 0; i < 6; ++i) e_[i] = m[i];
}

Status Matrix::Reset() {
  static const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  SetElementsD(kIdentity);
  return Ok;
}

// The last two entries carry a's offset through b's linear part before b's own offset is added.
Matrix Matrix::Product(const Matrix& a, const Matrix& b) {
  const double* x = a.e_;
  const double* y = b.e_;
  double r[6] = {
      x[0] * y[0] + x[1] * y[2], x[0] * y[1] + x[1] * y[3],        x[2] * y[0] + x[3] * y[2],
      x[2] * y[1] + x[3] * y[3], x[4] * y[0] + x[5] * y[2] + y[4], x[4] * y[1] + x[5] * y[3] + y[5],
  };
  Matrix m;
  m.SetElementsD(r);
  return m;
}

// Prepend and append differ as soon as an offset is involved. With a translation by (10, 0) in
// place, a scale by 2 sends (1, 0) to 2 + 10 = 12 when prepended, and to (1 + 10) * 2 = 22 when
// appended.
Status Matrix::Combine(const Matrix& m, MatrixOrder order) {
  if (order != MatrixOrderPrepend && order != MatrixOrderAppend) return last_ = InvalidParameter;
  // The product goes into a new matrix, so m may be this very matrix.
  Matrix r = order == MatrixOrderPrepend ? Product(m, *this) : Product(*this, m);
  SetElementsD(r.e_);
  return Ok;
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return last_ = InvalidParameter;
  return Combine(*matrix, order);
}

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order) {
  return Combine(Matrix(1, 0, 0, 1, offsetX, offsetY), order);
}

Status Matrix::Scale(REAL scaleX, REAL scaleY, MatrixOrder order) {
  return Combine(Matrix(scaleX, 0, 0, scaleY, 0, 0), order);
}

// The angle is in degrees. A positive one turns the x axis towards the y axis: 90 sends (1, 0) to
// (0, 1).
Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  double a = angle * kPi / 180.0;
  double c = std::cos(a), s = std::sin(a);
  // Exact values at quarter turns keep pixel-aligned rotations pixel-aligned.
  if (std::fabs(c) < 1e-12) c = 0;
  if (std::fabs(s) < 1e-12) s = 0;
  Matrix r;
  double e[6] = {c, s, -s, c, 0, 0};
  r.SetElementsD(e);
  return Combine(r, order);
}

// Moves the centre to the origin, turns, and moves it back; the steps are appended so that they
// act in that order. With 90 degrees about (10, 10), the point (20, 10) goes to (10, 0), then (0,
// 10), then (10, 20).
Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
  Matrix m(1, 0, 0, 1, -center.X, -center.Y);
  m.Rotate(angle, MatrixOrderAppend);
  m.Translate(center.X, center.Y, MatrixOrderAppend);
  return Combine(m, order);
}

Status Matrix::Shear(REAL shearX, REAL shearY, MatrixOrder order) {
  // shearX sits in m21 and shearY in m12, giving x + y*shearX and y + x*shearY.
  return Combine(Matrix(1, shearY, shearX, 1, 0, 0), order);
}

Status Matrix::Invert() {
  double det = e_[0] * e_[3] - e_[1] * e_[2];
  if (det == 0 || !Finite(det)) return last_ = InvalidParameter;
  double r[6];
  r[0] = e_[3] / det;
  r[1] = -e_[1] / det;
  r[2] = -e_[2] / det;
  r[3] = e_[0] / det;
  // The offset is undone after the linear part, so it is the old offset sent through the new r[0]
  // to r[3] and negated. A scale by 2 with dx = 10 gives r[0] = 0.5 and r[4] = -5, which takes 20
  // back to 5.
  r[4] = -(e_[4] * r[0] + e_[5] * r[2]);
  r[5] = -(e_[4] * r[1] + e_[5] * r[3]);
  SetElementsD(r);
  return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const {
  if (!pts || count < 0) return last_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x, y;
    Apply(pts[i].X, pts[i].Y, &x, &y);
    pts[i] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  }
  return Ok;
}

Status Matrix::TransformPoints(Point* pts, INT count) const {
  if (!pts || count < 0) return last_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x, y;
    Apply(pts[i].X, pts[i].Y, &x, &y);
    // std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    pts[i] = Point(detail::ToInt(std::round(x)), detail::ToInt(std::round(y)));
  }
  return Ok;
}

// Vectors are directions or distances, so the offset in e_[4] and e_[5] is left out.
Status Matrix::TransformVectors(PointF* pts, INT count) const {
  if (!pts || count < 0) return last_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = pts[i].X * e_[0] + pts[i].Y * e_[2];
    double y = pts[i].X * e_[1] + pts[i].Y * e_[3];
    pts[i] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
  }
  return Ok;
}

Status Matrix::TransformVectors(Point* pts, INT count) const {
  if (!pts || count < 0) return last_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = pts[i].X * e_[0] + pts[i].Y * e_[2];
    double y = pts[i].X * e_[1] + pts[i].Y * e_[3];
    pts[i] = Point(detail::ToInt(std::round(x)), detail::ToInt(std::round(y)));
  }
  return Ok;
}

// Must stay the same test as in Invert, so that the answer foretells whether Invert succeeds.
BOOL Matrix::IsInvertible() const {
  double det = e_[0] * e_[3] - e_[1] * e_[2];
  return det != 0 && Finite(det);
}

BOOL Matrix::IsIdentity() const {
  return e_[0] == 1 && e_[1] == 0 && e_[2] == 0 && e_[3] == 1 && e_[4] == 0 && e_[5] == 0;
}

// Allows an absolute difference of 1e-6 in each element, unlike IsIdentity, which compares
// exactly.
BOOL Matrix::Equals(const Matrix* matrix) const {
  if (!matrix) return FALSE;
  for (int i = 0; i < 6; ++i)
    if (std::fabs(e_[i] - matrix->e_[i]) > 1e-6) return FALSE;
  return TRUE;
}

}  // namespace Gdiplus
