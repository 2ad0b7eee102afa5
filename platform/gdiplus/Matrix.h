// Gdiplus::Matrix: a 2-D affine transform in GDI+'s row-vector form. A point (x, y) maps to
// (x·m11 + y·m21 + dx, x·m12 + y·m22 + dy). "Prepend" puts a new operation before the existing
// transform (it acts on points first), "Append" after it.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

class Matrix {
 public:
  Matrix() = default;
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  // The transform that maps the rectangle onto the parallelogram of three points: the rectangle's
  // top-left, top-right and bottom-left corners go to the three points.
  Matrix(const RectF& rect, const PointF* dstplg);
  Matrix(const Rect& rect, const Point* dstplg);

  Matrix* Clone() const { return new Matrix(*this); }
  Status GetElements(REAL* m) const;
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  REAL OffsetX() const { return static_cast<REAL>(e_[4]); }
  REAL OffsetY() const { return static_cast<REAL>(e_[5]); }

  Status Reset();
  Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();

  Status TransformPoints(PointF* pts, INT count = 1) const;
  Status TransformPoints(Point* pts, INT count = 1) const;
  Status TransformVectors(PointF* pts, INT count = 1) const;
  Status TransformVectors(Point* pts, INT count = 1) const;

  BOOL IsInvertible() const;
  BOOL IsIdentity() const;
  BOOL Equals(const Matrix* matrix) const;
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // Full-precision access for the drawing code.
  const double* Elements() const { return e_; }
  void Apply(double x, double y, double* ox, double* oy) const {
    *ox = x * e_[0] + y * e_[2] + e_[4];
    *oy = x * e_[1] + y * e_[3] + e_[5];
  }
  void SetElementsD(const double* m);
  // this = a · b (a acts first).
  static Matrix Product(const Matrix& a, const Matrix& b);

 private:
  Status Combine(const Matrix& m, MatrixOrder order);
  double e_[6] = {1, 0, 0, 1, 0, 0};
  mutable Status last_ = Ok;
};

}  // namespace Gdiplus
