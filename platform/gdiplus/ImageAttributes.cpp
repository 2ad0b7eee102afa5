/*
 * Keeps one colour matrix, one colour key and a wrap mode for the drawing code to read. The
 * setters check their arguments first, then ignore adjust types that Applies refuses and still
 * return Ok. The Default and Bitmap types share the same slot, so clearing either one drops what
 * the other set.
 */
#include "platform/gdiplus/ImageAttributes.h"

#include <cmath>

namespace Gdiplus {

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags, ColorAdjustType type) {
  if (!matrix || type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return last_ = InvalidParameter;
  for (const auto& row : matrix->m)
    for (REAL v : row)
      if (!std::isfinite(v)) return last_ = InvalidParameter;
  if (!Applies(type)) return Ok;
  matrix_ = *matrix;
  flags_ = flags;
  hasMatrix_ = true;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type) {
  if (Applies(type)) hasMatrix_ = false;
  return Ok;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType type) {
  if (type < ColorAdjustTypeDefault || type >= ColorAdjustTypeCount) return last_ = InvalidParameter;
  if (!Applies(type)) return Ok;
  low_ = low.GetValue();
  high_ = high.GetValue();
  hasKey_ = true;
  return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType type) {
  if (Applies(type)) hasKey_ = false;
  return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode wrap, const Color&, BOOL) {
  if (wrap < WrapModeTile || wrap > WrapModeClamp) return last_ = InvalidParameter;
  wrap_ = wrap;
  return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType type) {
  if (Applies(type)) {
    hasMatrix_ = false;
    hasKey_ = false;
  }
  return Ok;
}

// Compares exactly with the identity, the offsets in the last row included: m[4][0] = 0.1 gives
// -1, even if the rest only scales alpha.
double ImageAttributes::AlphaOnlyFactor() const {
  if (!hasMatrix_) return -1;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      if (i == 3 && j == 3) continue;
      if (j == 4) continue;  // the last column does not take part
      REAL want = (i == j) ? 1.0f : 0.0f;
      if (matrix_.m[i][j] != want) return -1;
    }
  // A negative factor becomes 0, so it cannot be mistaken for the -1 answer: 0.5 gives 0.5, -1
  // gives 0.
  return matrix_.m[3][3] < 0 ? 0 : matrix_.m[3][3];
}

}  // namespace Gdiplus
