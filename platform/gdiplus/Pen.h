// Gdiplus::Pen: line width, colour or brush, dashes, joins, caps and alignment.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/Brush.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

// A pen is a value: copies and clones share nothing with their source, and changing a brush after
// passing it in does not affect the pen. Setters written inline here store their argument as
// given; the checks are in those defined in the source file, SetLineCap excepted.
class Pen {
 public:
  Pen(const Color& color, REAL width = 1.0f);
  Pen(const Brush* brush, REAL width = 1.0f);
  Pen(const Pen& other);
  Pen& operator=(const Pen& other);
  virtual ~Pen();

  // The caller deletes the clone.
  Pen* Clone() const { return new Pen(*this); }
  Status SetWidth(REAL width);
  REAL GetWidth() const { return width_; }
  Status SetColor(const Color& color);
  Status GetColor(Color* color) const;
  Status SetBrush(const Brush* brush);
  Brush* GetBrush() const;  // a copy the caller deletes
  PenType GetPenType() const;

  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle() const { return dashStyle_; }
  Status SetDashPattern(const REAL* pattern, INT count);
  INT GetDashPatternCount() const;
  Status GetDashPattern(REAL* pattern, INT count) const;
  Status SetDashOffset(REAL offset) {
    dashOffset_ = offset;
    return Ok;
  }
  REAL GetDashOffset() const { return dashOffset_; }
  Status SetDashCap(DashCap cap) {
    dashCap_ = cap;
    return Ok;
  }
  DashCap GetDashCap() const { return dashCap_; }
  Status SetLineJoin(LineJoin join);
  LineJoin GetLineJoin() const { return join_; }
  Status SetMiterLimit(REAL limit) {
    miterLimit_ = limit;
    return Ok;
  }
  REAL GetMiterLimit() const { return miterLimit_; }
  Status SetStartCap(LineCap cap) {
    startCap_ = cap;
    return Ok;
  }
  Status SetEndCap(LineCap cap) {
    endCap_ = cap;
    return Ok;
  }
  Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
  LineCap GetStartCap() const { return startCap_; }
  LineCap GetEndCap() const { return endCap_; }
  Status SetAlignment(PenAlignment alignment);
  PenAlignment GetAlignment() const { return alignment_; }
  // Reading the status resets it to Ok, so a second call no longer sees the failure.
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // For the drawing code: the brush that paints the line (a solid brush for colour pens) and the
  // dash lengths in multiples of the width (empty for solid lines).
  const Brush* PaintBrush() const { return brush_.get(); }
  // Built anew on each call from the style and, for DashStyleCustom, the stored pattern.
  std::vector<double> DashLengths() const;

 private:
  // Const, with last_ mutable, so that getters can record a failure too.
  Status Fail(Status s) const { return last_ = s; }
  // Must not be null: GetColor, GetBrush, GetPenType and the copy constructor dereference it
  // unchecked.
  std::unique_ptr<Brush> brush_;
  // Kept finite by the constructors and SetWidth; zero and negative widths are let through.
  REAL width_;
  DashStyle dashStyle_ = DashStyleSolid;
  // The last pattern SetDashPattern accepted, each entry positive and finite; read only while the
  // style is DashStyleCustom.
  std::vector<REAL> customDash_;
  REAL dashOffset_ = 0;
  DashCap dashCap_ = DashCapFlat;
  LineJoin join_ = LineJoinMiter;
  REAL miterLimit_ = 10.0f;
  LineCap startCap_ = LineCapFlat, endCap_ = LineCapFlat;
  PenAlignment alignment_ = PenAlignmentCenter;
  mutable Status last_ = Ok;
};

}  // namespace Gdiplus
