/*
 * Stores the settings of a line and checks those that have a limited range. The pen owns its
 * brush: brushes are cloned on the way in and on the way out, and a plain colour becomes a solid
 * brush, so drawing code has one kind of source to deal with. Refused values go through Fail,
 * which records the status and leaves the setting unchanged.
 */
#include "platform/gdiplus/Pen.h"

#include <cmath>

namespace Gdiplus {

Pen::Pen(const Color& color, REAL width) : brush_(new SolidBrush(color)), width_(width) {
  if (!std::isfinite(width)) {
    width_ = 1;
    last_ = InvalidParameter;
  }
}

Pen::Pen(const Brush* brush, REAL width) : width_(width) {
  if (!brush) {
    // A fully transparent brush stands in, since other methods use brush_ without a null test.
    brush_.reset(new SolidBrush(Color(0, 0, 0, 0)));
    last_ = InvalidParameter;
  } else {
    brush_.reset(brush->Clone());
  }
  if (!std::isfinite(width)) {
    width_ = 1;
    last_ = InvalidParameter;
  }
}

// Clones the brush so that each pen owns its own. last_ is not copied: the new pen starts at Ok.
Pen::Pen(const Pen& other)
    : brush_(other.brush_->Clone()),
      width_(other.width_),
      dashStyle_(other.dashStyle_),
      customDash_(other.customDash_),
      dashOffset_(other.dashOffset_),
      dashCap_(other.dashCap_),
      join_(other.join_),
      miterLimit_(other.miterLimit_),
      startCap_(other.startCap_),
      endCap_(other.endCap_),
      alignment_(other.alignment_) {}

Pen& Pen::operator=(const Pen& other) {
  if (this != &other) {
    // The brush is cloned before this pen changes; after the swap the old brush goes away with the
    // copy. This pen keeps its own last_.
    Pen copy(other);
    std::swap(brush_, copy.brush_);
    width_ = other.width_;
    dashStyle_ = other.dashStyle_;
    customDash_ = other.customDash_;
    dashOffset_ = other.dashOffset_;
    dashCap_ = other.dashCap_;
    join_ = other.join_;
    miterLimit_ = other.miterLimit_;
    startCap_ = other.startCap_;
    endCap_ = other.endCap_;
    alignment_ = other.alignment_;
  }
  return *this;
}

Pen::~Pen() = default;

Status Pen::SetWidth(REAL width) {
  if (!std::isfinite(width)) return Fail(InvalidParameter);
  width_ = width;
  return Ok;
}

// Replaces a brush of any kind, so the pen type becomes solid colour again.
Status Pen::SetColor(const Color& color) {
  brush_.reset(new SolidBrush(color));
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  if (!color) return Fail(InvalidParameter);
  // This test is what makes the cast below valid.
  if (brush_->GetType() != BrushTypeSolidColor) return Fail(WrongState);
  return static_cast<const SolidBrush*>(brush_.get())->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush) {
  if (!brush) return Fail(InvalidParameter);
  brush_.reset(brush->Clone());
  return Ok;
}

Brush* Pen::GetBrush() const { return brush_->Clone(); }

// Relies on BrushType and PenType numbering their kinds alike.
PenType Pen::GetPenType() const { return static_cast<PenType>(brush_->GetType()); }

// Leaves customDash_ alone, so returning to DashStyleCustom brings the last pattern back. Custom
// with no pattern set yields no dash lengths, as for a solid line.
Status Pen::SetDashStyle(DashStyle style) {
  if (style < DashStyleSolid || style > DashStyleCustom) return Fail(InvalidParameter);
  dashStyle_ = style;
  return Ok;
}

Status Pen::SetDashPattern(const REAL* pattern, INT count) {
  if (!pattern || count <= 0) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i)
    if (!(pattern[i] > 0) || !std::isfinite(pattern[i])) return Fail(InvalidParameter);
  customDash_.assign(pattern, pattern + count);
  dashStyle_ = DashStyleCustom;
  return Ok;
}

// Dashes and gaps alternate, starting with a dash. DashStyleDashDot at width 2 is a dash of 6, a
// gap of 2, a dot of 2 and a gap of 2.
std::vector<double> Pen::DashLengths() const {
  switch (dashStyle_) {
    case DashStyleDash: return {3, 1};
    case DashStyleDot: return {1, 1};
    case DashStyleDashDot: return {3, 1, 1, 1};
    case DashStyleDashDotDot: return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom: return std::vector<double>(customDash_.begin(), customDash_.end());
    default: return {};
  }
}

INT Pen::GetDashPatternCount() const { return static_cast<INT>(DashLengths().size()); }

// A buffer larger than GetDashPatternCount is accepted, and the elements beyond the pattern stay
// untouched.
Status Pen::GetDashPattern(REAL* pattern, INT count) const {
  auto d = DashLengths();
  if (!pattern || count < static_cast<INT>(d.size())) return Fail(InvalidParameter);
  for (size_t i = 0; i < d.size(); ++i) pattern[i] = static_cast<REAL>(d[i]);
  return Ok;
}

Status Pen::SetLineJoin(LineJoin join) {
  if (join < LineJoinMiter || join > LineJoinMiterClipped) return Fail(InvalidParameter);
  join_ = join;
  return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap) {
  startCap_ = startCap;
  endCap_ = endCap;
  dashCap_ = dashCap;
  return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment) {
  if (alignment != PenAlignmentCenter && alignment != PenAlignmentInset) return Fail(InvalidParameter);
  alignment_ = alignment;
  return Ok;
}

}  // namespace Gdiplus
