// Gdiplus::Region: an area made of rectangles and paths combined with set operations. It is kept
// as a tree of those operations (resolution independent); hit tests walk the tree and drawing
// rasterises it where a clip needs more than plain shapes.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Matrix.h"

namespace Gdiplus {

class Graphics;

namespace detail {
struct RegionNode {
  enum Kind { Empty, Infinite, RectLeaf, PathLeaf, Combine } kind = Infinite;
  RectF rect;                     // RectLeaf
  std::vector<Polyline> figures;  // PathLeaf, flattened
  FillMode fillMode = FillModeAlternate;
  CombineMode op = CombineModeReplace;  // Combine
  std::shared_ptr<const RegionNode> a, b;
};
}  // namespace detail

class Region {
 public:
  Region();  // infinite
  explicit Region(const RectF& rect);
  explicit Region(const Rect& rect);
  explicit Region(const GraphicsPath* path);
  // The area of a GDI region (its rectangles); the GDI region stays the caller's.
  explicit Region(HRGN hRgn);
  static Region* FromHRGN(HRGN hRgn) { return new Region(hRgn); }
  Region(const Region&) = default;
  Region& operator=(const Region&) = default;
  virtual ~Region() = default;

  Region* Clone() const { return new Region(*this); }
  Status MakeInfinite();
  Status MakeEmpty();

  Status Intersect(const Rect& rect) { return Combine(Region(rect), CombineModeIntersect); }
  Status Intersect(const RectF& rect) { return Combine(Region(rect), CombineModeIntersect); }
  Status Intersect(const GraphicsPath* path);
  Status Intersect(const Region* region);
  Status Union(const Rect& rect) { return Combine(Region(rect), CombineModeUnion); }
  Status Union(const RectF& rect) { return Combine(Region(rect), CombineModeUnion); }
  Status Union(const GraphicsPath* path);
  Status Union(const Region* region);
  Status Xor(const Rect& rect) { return Combine(Region(rect), CombineModeXor); }
  Status Xor(const RectF& rect) { return Combine(Region(rect), CombineModeXor); }
  Status Xor(const GraphicsPath* path);
  Status Xor(const Region* region);
  Status Exclude(const Rect& rect) { return Combine(Region(rect), CombineModeExclude); }
  Status Exclude(const RectF& rect) { return Combine(Region(rect), CombineModeExclude); }
  Status Exclude(const GraphicsPath* path);
  Status Exclude(const Region* region);
  Status Complement(const Rect& rect) { return Combine(Region(rect), CombineModeComplement); }
  Status Complement(const RectF& rect) { return Combine(Region(rect), CombineModeComplement); }
  Status Complement(const GraphicsPath* path);
  Status Complement(const Region* region);

  Status Translate(REAL dx, REAL dy);
  Status Translate(INT dx, INT dy) { return Translate(REAL(dx), REAL(dy)); }
  Status Transform(const Matrix* matrix);

  Status GetBounds(RectF* rect, const Graphics* g = nullptr) const;
  Status GetBounds(Rect* rect, const Graphics* g = nullptr) const;
  BOOL IsEmpty(const Graphics* g = nullptr) const;
  BOOL IsInfinite(const Graphics* g = nullptr) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const { return IsVisible(REAL(x), REAL(y), g); }
  BOOL IsVisible(const Point& p, const Graphics* g = nullptr) const { return IsVisible(REAL(p.X), REAL(p.Y), g); }
  BOOL IsVisible(const RectF& rect, const Graphics* g = nullptr) const;
  BOOL IsVisible(const Rect& rect, const Graphics* g = nullptr) const { return IsVisible(RectF(rect), g); }
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // For the drawing code.
  Status Combine(const Region& other, CombineMode mode);
  const std::shared_ptr<const detail::RegionNode>& Root() const { return root_; }
  // The area as a list of rectangles when it is exactly that (a rectangle, or rectangles
  // intersected); false otherwise.
  bool AsSingleRect(RectF* rect, bool* infinite) const;

 private:
  std::shared_ptr<const detail::RegionNode> root_;
  mutable Status last_ = Ok;
};

namespace detail {
bool RegionContains(const RegionNode& node, double x, double y);
// Bounds of the area; false when it is empty; `infinite` tells an unbounded area.
bool RegionBounds(const RegionNode& node, RectF* bounds, bool* infinite);
}  // namespace detail

}  // namespace Gdiplus
