#include "platform/user/Region.h"

#include <algorithm>

namespace user {

RECT RectIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

namespace {

// Appends the parts of `a` outside `b` (at most four rectangles) to `out`.
void SubtractInto(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i = RectIntersect(a, b);
  if (RectEmpty(i)) {
    out.push_back(a);
    return;
  }
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}

}  // namespace

Region::Region(std::vector<RECT> rects) {
  for (const RECT& r : rects) Union(r);
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(POINT p) const {
  for (const RECT& r : rects_)
    if (RectContains(r, p)) return true;
  return false;
}

bool Region::Intersects(const RECT& rc) const {
  for (const RECT& r : rects_)
    if (!RectEmpty(RectIntersect(r, rc))) return true;
  return false;
}

bool Region::SameArea(const Region& o) const {
  Region a = *this;
  a.Subtract(o);
  if (!a.Empty()) return false;
  Region b = o;
  b.Subtract(*this);
  return b.Empty();
}

void Region::Union(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> pieces{r};
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) SubtractInto(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
  Coalesce();
}

void Region::Union(const Region& o) {
  for (const RECT& r : o.rects_) Union(r);
}

void Region::Subtract(const RECT& r) {
  if (RectEmpty(r) || rects_.empty()) return;
  std::vector<RECT> next;
  next.reserve(rects_.size() + 4);
  for (const RECT& have : rects_) SubtractInto(have, r, next);
  rects_.swap(next);
  Coalesce();
}

void Region::Subtract(const Region& o) {
  for (const RECT& r : o.rects_) Subtract(r);
}

void Region::Intersect(const RECT& rc) {
  std::vector<RECT> next;
  for (const RECT& r : rects_) {
    RECT i = RectIntersect(r, rc);
    if (!RectEmpty(i)) next.push_back(i);
  }
  rects_.swap(next);
}

void Region::Intersect(const Region& o) {
  std::vector<RECT> next;
  for (const RECT& a : rects_)
    for (const RECT& b : o.rects_) {
      RECT i = RectIntersect(a, b);
      if (!RectEmpty(i)) next.push_back(i);
    }
  rects_.swap(next);  // pieces of disjoint sets cut by disjoint sets stay disjoint
  Coalesce();
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) r = RectOffset(r, dx, dy);
}

// Joins rectangles that share a full edge, so that repeated operations keep the list short.
void Region::Coalesce() {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < rects_.size() && !merged; ++i) {
      for (size_t j = i + 1; j < rects_.size(); ++j) {
        RECT& a = rects_[i];
        const RECT& b = rects_[j];
        bool vertical = a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top);
        bool horizontal = a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left);
        if (vertical || horizontal) {
          a = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
          rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
}

}  // namespace user
