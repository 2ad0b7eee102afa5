// Region: an area of pixels, as the window layer keeps window shapes, update regions and visible
// areas. A thin face over GDI's region, with the conversions to and from HRGN. Internal to the
// module.
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/gdi/Region.h"

namespace user {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) : r_(r) {}
  explicit Region(gdi::Region r) : r_(std::move(r)) {}

  bool Empty() const { return r_.Empty(); }
  std::vector<RECT> Rects() const { return r_.Rects(); }
  RECT Bounds() const { return r_.Box(); }
  bool Contains(POINT p) const { return r_.Contains(p.x, p.y); }
  bool Intersects(const RECT& r) const { return r_.Intersects(r); }
  // Same set of pixels.
  bool SameArea(const Region& o) const { return r_ == o.r_; }
  const gdi::Region& Gdi() const { return r_; }

  void Clear() { r_ = gdi::Region(); }
  void Union(const RECT& r) { Union(Region(r)); }
  void Union(const Region& o) { r_ = gdi::Region::Combine(r_, o.r_, gdi::Region::kOr); }
  void Subtract(const RECT& r) { Subtract(Region(r)); }
  void Subtract(const Region& o) { r_ = gdi::Region::Combine(r_, o.r_, gdi::Region::kDiff); }
  void Intersect(const RECT& r) { r_ = r_.Intersect(r); }
  void Intersect(const Region& o) { r_ = gdi::Region::Combine(r_, o.r_, gdi::Region::kAnd); }
  void Offset(int dx, int dy) { r_.Offset(dx, dy); }

  // From a GDI region handle (empty for an invalid one), and into one (FALSE for an invalid
  // handle).
  static Region FromHrgn(HRGN rgn);
  BOOL CopyTo(HRGN rgn) const;

 private:
  gdi::Region r_;
};

// Rectangle helpers shared by the module.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
RECT RectIntersect(const RECT& a, const RECT& b);
inline RECT RectOffset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace user
