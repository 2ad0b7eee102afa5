// Gdiplus::ImageAttributes: how DrawImage recolours a picture: a colour key (colours in a range
// become transparent, applied first) and a 5x5 colour matrix on straight-alpha colours.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

class ImageAttributes {
 public:
  ImageAttributes() = default;
  virtual ~ImageAttributes() = default;
  ImageAttributes* Clone() const { return new ImageAttributes(*this); }

  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
  // How DrawImage samples outside the picture's edge (GDI+ clamps to the colour when `clamp`).
  Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE);
  Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // For the drawing code.
  bool HasMatrix() const { return hasMatrix_; }
  const ColorMatrix& Matrix() const { return matrix_; }
  ColorMatrixFlags MatrixFlags() const { return flags_; }
  bool HasKey() const { return hasKey_; }
  ARGB KeyLow() const { return low_; }
  ARGB KeyHigh() const { return high_; }
  WrapMode Wrap() const { return wrap_; }
  bool IsEmpty() const { return !hasMatrix_ && !hasKey_; }
  // The matrix only scales alpha (identity elsewhere): the factor, or -1.
  double AlphaOnlyFactor() const;

 private:
  bool Applies(ColorAdjustType type) const { return type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap; }
  bool hasMatrix_ = false;
  ColorMatrix matrix_{};
  ColorMatrixFlags flags_ = ColorMatrixFlagsDefault;
  bool hasKey_ = false;
  ARGB low_ = 0, high_ = 0;
  WrapMode wrap_ = WrapModeClamp;
  mutable Status last_ = Ok;
};

}  // namespace Gdiplus
