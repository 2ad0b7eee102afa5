// Region: an area of pixels as a list of disjoint rectangles. The window layer keeps window
// shapes, update regions and visible areas in it; it is internal to the module (GDI's HRGN is
// converted at the border).
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"

namespace user {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { Union(r); }
  explicit Region(std::vector<RECT> rects);

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;
  bool Contains(POINT p) const;
  bool Intersects(const RECT& r) const;
  // Same set of pixels, whatever the rectangles.
  bool SameArea(const Region& o) const;

  void Clear() { rects_.clear(); }
  void Union(const RECT& r);
  void Union(const Region& o);
  void Subtract(const RECT& r);
  void Subtract(const Region& o);
  void Intersect(const RECT& r);
  void Intersect(const Region& o);
  void Offset(int dx, int dy);

 private:
  void Coalesce();
  std::vector<RECT> rects_;
};

// Rectangle helpers shared by the module.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectContains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
RECT RectIntersect(const RECT& a, const RECT& b);
inline RECT RectOffset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace user
