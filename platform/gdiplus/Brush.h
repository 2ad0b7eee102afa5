// GDI+ brushes: solid colour, linear gradient, path gradient and texture. Each brush keeps plain
// data; the drawing code turns it into a Cairo pattern when it paints.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"

namespace Gdiplus {

class Image;

class Brush {
 public:
  virtual ~Brush();
  virtual Brush* Clone() const = 0;
  BrushType GetType() const { return type_; }
  Status GetLastStatus() const { Status s = last_; last_ = Ok; return s; }

 protected:
  explicit Brush(BrushType type) : type_(type) {}
  Brush(const Brush&) = default;
  Status Fail(Status s) const { return last_ = s; }
  BrushType type_;
  mutable Status last_ = Ok;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), color_(color) {}
  Brush* Clone() const override { return new SolidBrush(*this); }
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color) { color_ = color; return Ok; }

 private:
  Color color_;
};

// Colour stops along the brush's axis (positions 0..1), as SetInterpolationColors or SetBlend
// leave them.
struct GradientStop {
  double position;
  ARGB color;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
  LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
      : LinearGradientBrush(PointF(p1), PointF(p2), c1, c2) {}
  LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode);
  LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
      : LinearGradientBrush(RectF(rect), c1, c2, mode) {}
  LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL isAngleScalable = FALSE);
  LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, REAL angle, BOOL isAngleScalable = FALSE)
      : LinearGradientBrush(RectF(rect), c1, c2, angle, isAngleScalable) {}
  Brush* Clone() const override { return new LinearGradientBrush(*this); }

  Status SetLinearColors(const Color& c1, const Color& c2);
  Status GetLinearColors(Color* colors) const;
  Status GetRectangle(RectF* rect) const;
  Status GetRectangle(Rect* rect) const;
  Status SetGammaCorrection(BOOL useGamma) { gamma_ = useGamma; return Ok; }
  BOOL GetGammaCorrection() const { return gamma_; }
  INT GetBlendCount() const { return static_cast<INT>(blendFactors_.size()); }
  Status SetBlend(const REAL* factors, const REAL* positions, INT count);
  Status GetBlend(REAL* factors, REAL* positions, INT count) const;
  INT GetInterpolationColorCount() const { return static_cast<INT>(presetColors_.size()); }
  Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
  Status GetInterpolationColors(Color* colors, REAL* positions, INT count) const;
  Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
  Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform() { return transform_.Reset(); }
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Translate(dx, dy, order); }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Scale(sx, sy, order); }
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) { return transform_.Rotate(angle, order); }

  // For the drawing code: the axis start and end in brush space, the stops, the transform.
  PointF AxisStart() const { return start_; }
  PointF AxisEnd() const { return end_; }
  std::vector<GradientStop> Stops() const;
  const Matrix& Transform() const { return transform_; }

 private:
  void InitRect(const RectF& rect, double angleDegrees);
  PointF start_, end_;
  RectF rect_;
  Color colors_[2];
  std::vector<REAL> blendFactors_, blendPositions_;
  std::vector<ARGB> presetColors_;
  std::vector<REAL> presetPositions_;
  WrapMode wrap_ = WrapModeTile;
  BOOL gamma_ = FALSE;
  Matrix transform_;
};

class PathGradientBrush : public Brush {
 public:
  PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode = WrapModeClamp);
  PathGradientBrush(const Point* points, INT count, WrapMode wrapMode = WrapModeClamp);
  explicit PathGradientBrush(const GraphicsPath* path);
  Brush* Clone() const override { return new PathGradientBrush(*this); }

  Status GetCenterColor(Color* color) const;
  Status SetCenterColor(const Color& color) { center_ = color; return Ok; }
  Status GetCenterPoint(PointF* point) const;
  Status GetCenterPoint(Point* point) const;
  Status SetCenterPoint(const PointF& point) { centerPoint_ = point; return Ok; }
  Status SetCenterPoint(const Point& point) { centerPoint_ = PointF(point); return Ok; }
  INT GetPointCount() const;
  INT GetSurroundColorCount() const { return static_cast<INT>(surround_.size()); }
  Status GetSurroundColors(Color* colors, INT* count) const;
  // One colour per boundary point, or a single colour for all; *count is set to the number used.
  Status SetSurroundColors(const Color* colors, INT* count);
  INT GetInterpolationColorCount() const { return static_cast<INT>(presetColors_.size()); }
  Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
  Status GetInterpolationColors(Color* colors, REAL* positions, INT count) const;
  INT GetBlendCount() const { return static_cast<INT>(blendFactors_.size()); }
  Status SetBlend(const REAL* factors, const REAL* positions, INT count);
  Status GetBlend(REAL* factors, REAL* positions, INT count) const;
  Status GetRectangle(RectF* rect) const;
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform() { return transform_.Reset(); }
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Translate(dx, dy, order); }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Scale(sx, sy, order); }
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) { return transform_.Rotate(angle, order); }

  // For the drawing code. The boundary as closed polylines, each boundary point with its colour.
  const std::vector<detail::Polyline>& Boundary() const { return boundary_; }
  ARGB SurroundColorAt(size_t index) const;
  ARGB CenterColor() const { return center_.GetValue(); }
  PointF CenterPoint() const { return centerPoint_; }
  // Stops from the boundary (position 0) to the centre (position 1).
  std::vector<GradientStop> Stops(ARGB surround) const;
  const Matrix& Transform() const { return transform_; }

 private:
  void InitBoundary(std::vector<detail::Polyline> figures);
  std::vector<detail::Polyline> boundary_;
  size_t boundaryPointCount_ = 0;
  Color center_{0xFFFFFFFF};
  PointF centerPoint_;
  std::vector<ARGB> surround_{0xFFFFFFFF};
  std::vector<REAL> blendFactors_, blendPositions_;
  std::vector<ARGB> presetColors_;
  std::vector<REAL> presetPositions_;
  WrapMode wrap_ = WrapModeClamp;
  Matrix transform_;
};

class TextureBrush : public Brush {
 public:
  TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
  TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect) : TextureBrush(image, wrapMode, RectF(dstRect)) {}
  TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h) : TextureBrush(image, wrapMode, RectF(x, y, w, h)) {}
  TextureBrush(Image* image, const RectF& dstRect) : TextureBrush(image, WrapModeTile, dstRect) {}
  TextureBrush(const TextureBrush& other);
  ~TextureBrush() override;
  Brush* Clone() const override { return new TextureBrush(*this); }

  Image* GetImage() const;  // a copy the caller deletes
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform() { return transform_.Reset(); }
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Translate(dx, dy, order); }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) { return transform_.Scale(sx, sy, order); }
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) { return transform_.Rotate(angle, order); }

  // For the drawing code: the brush's own copy of the picture (null when it could not be made).
  const Image* Texture() const { return image_.get(); }
  const Matrix& Transform() const { return transform_; }

 private:
  std::unique_ptr<Image> image_;
  WrapMode wrap_;
  Matrix transform_;
};

}  // namespace Gdiplus
