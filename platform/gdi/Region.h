// A region as horizontal bands of disjoint x spans: the shape behind HRGN, clipping and every
// filled figure. Bands are sorted top-down, never overlap and never touch with equal spans
// (equal neighbours are merged), so two equal areas always have the same representation.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/base/WinTypes.h"

namespace gdi {

class Region {
 public:
  struct Band {
    int y0, y1;
    std::vector<int> xs;  // pairs [x0, x1), sorted, disjoint, not touching
  };

  Region() = default;
  explicit Region(const RECT& r);
  static Region FromRect(int l, int t, int r, int b) { return Region(RECT{l, t, r, b}); }

  bool Empty() const { return bands_.empty(); }
  const std::vector<Band>& Bands() const { return bands_; }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  bool operator==(const Region& o) const;
  void Offset(int dx, int dy);
  std::vector<RECT> Rects() const;
  size_t RectCount() const;

  enum Op { kAnd, kOr, kXor, kDiff };
  static Region Combine(const Region& a, const Region& b, Op op);
  Region Intersect(const RECT& r) const;

  // The band of y, or null.
  const Band* BandAt(int y) const;

  // Builds a region from spans given in any order (duplicates and overlaps merge).
  class Builder {
   public:
    void Add(int y, int x0, int x1);
    void AddRect(int l, int t, int r, int b);
    Region Build();

   private:
    struct Span {
      int y, x0, x1;
    };
    std::vector<Span> spans_;
  };

 private:
  void Append(int y0, int y1, std::vector<int>&& xs);
  std::vector<Band> bands_;
};

}  // namespace gdi
