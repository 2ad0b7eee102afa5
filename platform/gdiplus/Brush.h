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
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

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
  Status SetColor(const Color& color) {
    color_ = color;
    return Ok;
  }

 private:
  Color color_;
};

// Colour stops along the brush's axis (positions 0..1), as SetInterpolationColors or SetBlend
// leave them.
struct GradientStop {
  double position;
  ARGB color;
};

namespace detail {

// What the patterned brushes share: a wrap mode and a transform of their own (brush space to
// world space).
class PatternBrush : public Brush {
 public:
  Status SetWrapMode(WrapMode mode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform() { return transform_.Reset(); }
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend) {
    return transform_.Translate(dx, dy, order);
  }
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend) {
    return transform_.Scale(sx, sy, order);
  }
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend) { return transform_.Rotate(angle, order); }
  const Matrix& Transform() const { return transform_; }

 protected:
  PatternBrush(BrushType type, WrapMode wrap) : Brush(type), wrap_(wrap) {}
  WrapMode wrap_;
  Matrix transform_;
};

// The colour ramp of a gradient: blend factors between its two end colours, or preset colours,
// each at positions from 0 to 1.
class GradientRamp {
 public:
  bool SetBlend(const REAL* factors, const REAL* positions, INT count);
  bool GetBlend(REAL* factors, REAL* positions, INT count) const;
  INT BlendCount() const { return static_cast<INT>(blendFactors_.size()); }
  bool SetPresets(const Color* colors, const REAL* positions, INT count);
  bool GetPresets(Color* colors, REAL* positions, INT count) const;
  INT PresetCount() const { return static_cast<INT>(presetColors_.size()); }
  // The stops from `from` (position 0) to `to` (position 1).
  std::vector<GradientStop> Stops(ARGB from, ARGB to) const;

 private:
  std::vector<REAL> blendFactors_, blendPositions_;
  std::vector<ARGB> presetColors_;
  std::vector<REAL> presetPositions_;
};

}  // namespace detail

class LinearGradientBrush : public detail::PatternBrush {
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
  Status SetGammaCorrection(BOOL useGamma) {
    gamma_ = useGamma;
    return Ok;
  }
  BOOL GetGammaCorrection() const { return gamma_; }
  INT GetBlendCount() const { return ramp_.BlendCount(); }
  Status SetBlend(const REAL* factors, const REAL* positions, INT count) {
    return ramp_.SetBlend(factors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status GetBlend(REAL* factors, REAL* positions, INT count) const {
    return ramp_.GetBlend(factors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  INT GetInterpolationColorCount() const { return ramp_.PresetCount(); }
  Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
    return ramp_.SetPresets(colors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status GetInterpolationColors(Color* colors, REAL* positions, INT count) const {
    return ramp_.GetPresets(colors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
  Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);

  // For the drawing code: the axis start and end in brush space, and the stops.
  PointF AxisStart() const { return start_; }
  PointF AxisEnd() const { return end_; }
  std::vector<GradientStop> Stops() const { return ramp_.Stops(colors_[0].GetValue(), colors_[1].GetValue()); }

 private:
  void InitRect(const RectF& rect, double angleDegrees);
  PointF start_, end_;
  RectF rect_;
  Color colors_[2];
  detail::GradientRamp ramp_;
  BOOL gamma_ = FALSE;
};

class PathGradientBrush : public detail::PatternBrush {
 public:
  PathGradientBrush(const PointF* points, INT count, WrapMode wrapMode = WrapModeClamp);
  PathGradientBrush(const Point* points, INT count, WrapMode wrapMode = WrapModeClamp);
  explicit PathGradientBrush(const GraphicsPath* path);
  Brush* Clone() const override { return new PathGradientBrush(*this); }

  Status GetCenterColor(Color* color) const;
  Status SetCenterColor(const Color& color) {
    center_ = color;
    return Ok;
  }
  Status GetCenterPoint(PointF* point) const;
  Status GetCenterPoint(Point* point) const;
  Status SetCenterPoint(const PointF& point) {
    centerPoint_ = point;
    return Ok;
  }
  Status SetCenterPoint(const Point& point) {
    centerPoint_ = PointF(point);
    return Ok;
  }
  INT GetPointCount() const;
  INT GetSurroundColorCount() const { return static_cast<INT>(surround_.size()); }
  Status GetSurroundColors(Color* colors, INT* count) const;
  // One colour per boundary point, or a single colour for all; *count is set to the number used.
  Status SetSurroundColors(const Color* colors, INT* count);
  // Interpolation colours and blends run from the boundary (position 0) to the centre (1).
  INT GetInterpolationColorCount() const { return ramp_.PresetCount(); }
  Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
    return ramp_.SetPresets(colors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status GetInterpolationColors(Color* colors, REAL* positions, INT count) const {
    return ramp_.GetPresets(colors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  INT GetBlendCount() const { return ramp_.BlendCount(); }
  Status SetBlend(const REAL* factors, const REAL* positions, INT count) {
    return ramp_.SetBlend(factors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status GetBlend(REAL* factors, REAL* positions, INT count) const {
    return ramp_.GetBlend(factors, positions, count) ? Ok : Fail(InvalidParameter);
  }
  Status GetRectangle(RectF* rect) const;

  // For the drawing code. The boundary as closed polylines, each boundary point with its colour.
  const std::vector<detail::Polyline>& Boundary() const { return boundary_; }
  ARGB SurroundColorAt(size_t index) const;
  ARGB CenterColor() const { return center_.GetValue(); }
  PointF CenterPoint() const { return centerPoint_; }
  // Stops from the boundary (position 0) to the centre (position 1).
  std::vector<GradientStop> Stops(ARGB surround) const { return ramp_.Stops(surround, center_.GetValue()); }

 private:
  void InitBoundary(std::vector<detail::Polyline> figures);
  std::vector<detail::Polyline> boundary_;
  size_t boundaryPointCount_ = 0;
  Color center_{0xFFFFFFFF};
  PointF centerPoint_;
  std::vector<ARGB> surround_{0xFFFFFFFF};
  detail::GradientRamp ramp_;
};

class TextureBrush : public detail::PatternBrush {
 public:
  TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
  TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect) : TextureBrush(image, wrapMode, RectF(dstRect)) {}
  TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h)
      : TextureBrush(image, wrapMode, RectF(x, y, w, h)) {}
  TextureBrush(Image* image, const RectF& dstRect) : TextureBrush(image, WrapModeTile, dstRect) {}
  TextureBrush(const TextureBrush& other);
  ~TextureBrush() override;
  Brush* Clone() const override { return new TextureBrush(*this); }

  Image* GetImage() const;  // a copy the caller deletes

  // For the drawing code: the brush's own copy of the picture (null when it could not be made).
  const Image* Texture() const { return image_.get(); }

 private:
  std::unique_ptr<Image> image_;
};

}  // namespace Gdiplus
