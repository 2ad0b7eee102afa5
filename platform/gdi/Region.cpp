/*
 * Keeps a pixel area as sorted bands of x spans and does set operations on it. Construction and
 * combination pass their rows from top to bottom through one append step, which drops empty rows
 * and joins equal neighbours, and so keeps the form unique. Queries rely on that order and on the
 * half-open ranges. Combining cuts both operands at their band borders and merges the span lists
 * strip by strip.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <climits>

namespace gdi {

// An empty or inverted rectangle leaves no band, so callers may pass the raw result of a min/max
// intersection.
Region::Region(const RECT& r) {
  if (r.right > r.left && r.bottom > r.top) bands_.push_back({r.top, r.bottom, {r.left, r.right}});
}

// Spans are sorted within a band, so first and last x suffice there; top and bottom come from the
// outer bands.
RECT Region::Box() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  int l = INT_MAX, r = INT_MIN;
  for (const auto& b : bands_) {
    l = std::min(l, b.xs.front());
    r = std::max(r, b.xs.back());
  }
  return RECT{l, bands_.front().y0, r, bands_.back().y1};
}

int Region::Kind() const {
  if (bands_.empty()) return 1;  // NULLREGION
  return (bands_.size() == 1 && bands_[0].xs.size() == 2) ? 2 : 3;
}

// Finds the first band that ends below y, then checks that it has begun, since y may lie in a gap
// between bands. The pointer refers into this region and is valid only while its bands stay
// unchanged.
const Region::Band* Region::BandAt(int y) const {
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](int v, const Band& b) { return v < b.y1; });
  if (it == bands_.end() || y < it->y0) return nullptr;
  return &*it;
}

bool Region::Contains(int x, int y) const {
  const Band* b = BandAt(y);
  if (!b) return false;
  for (size_t i = 0; i < b->xs.size(); i += 2)
    if (x >= b->xs[i] && x < b->xs[i + 1]) return true;
  return false;
}

bool Region::Intersects(const RECT& r) const {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  for (const auto& b : bands_) {
    if (b.y1 <= r.top || b.y0 >= r.bottom) continue;
    for (size_t i = 0; i < b.xs.size(); i += 2)
      if (b.xs[i] < r.right && b.xs[i + 1] > r.left) return true;
  }
  return false;
}

// Comparing band by band is enough only because equal areas have equal bands; code that changes
// bands_ must keep them merged.
bool Region::operator==(const Region& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i) {
    const Band &a = bands_[i], &b = o.bands_[i];
    if (a.y0 != b.y0 || a.y1 != b.y1 || a.xs != b.xs) return false;
  }
  return true;
}

void Region::Offset(int dx, int dy) {
  for (auto& b : bands_) {
    b.y0 += dy;
    b.y1 += dy;
    for (int& x : b.xs) x += dx;
  }
}

std::vector<RECT> Region::Rects() const {
  std::vector<RECT> out;
  out.reserve(RectCount());
  for (const auto& b : bands_)
    for (size_t i = 0; i < b.xs.size(); i += 2) out.push_back(RECT{b.xs[i], b.y0, b.xs[i + 1], b.y1});
  return out;
}

size_t Region::RectCount() const {
  size_t n = 0;
  for (const auto& b : bands_) n += b.xs.size() / 2;
  return n;
}

// Rows must arrive in ascending order without overlap. Rows 3 to 4 and 4 to 5 with the same spans
// become one band 3 to 5; a skipped empty row leaves a gap that prevents such a join.
void Region::Append(int y0, int y1, std::vector<int>&& xs) {
  if (y1 <= y0 || xs.empty()) return;
  if (!bands_.empty() && bands_.back().y1 == y0 && bands_.back().xs == xs) {
    bands_.back().y1 = y1;
    return;
  }
  bands_.push_back({y0, y1, std::move(xs)});
}

namespace {

// Combines two sorted span lists with a boolean operation.
void CombineSpans(const std::vector<int>* a, const std::vector<int>* b, Region::Op op, std::vector<int>& out) {
  static const std::vector<int> kNone;
  const std::vector<int>& A = a ? *a : kNone;
  const std::vector<int>& B = b ? *b : kNone;
  out.clear();
  // Sweeps both lists from left to right, where each border switches its operand on or off. An x
  // is written only when the result changes: [0,10) minus [4,6) writes 0, 4, 6, 10.
  size_t i = 0, j = 0;
  bool inA = false, inB = false, inOut = false;
  while (i < A.size() || j < B.size()) {
    int x;
    if (j >= B.size() || (i < A.size() && A[i] <= B[j]))
      x = A[i];
    else
      x = B[j];
    // Borders of both lists at the same x are consumed before the result is judged, so [0,5) or
    // [5,9) gives [0,9) without a break at 5.
    while (i < A.size() && A[i] == x) {
      inA = !inA;
      ++i;
    }
    while (j < B.size() && B[j] == x) {
      inB = !inB;
      ++j;
    }
    bool now;
    switch (op) {
      case Region::kAnd: now = inA && inB; break;
      case Region::kOr: now = inA || inB; break;
      case Region::kXor: now = inA != inB; break;
      default: now = inA && !inB; break;
    }
    if (now != inOut) {
      if (!out.empty() && out.back() == x)
        out.pop_back();  // touching spans merge
      else
        out.push_back(x);
      inOut = now;
    }
  }
}

}  // namespace

Region Region::Combine(const Region& a, const Region& b, Op op) {
  Region out;
  if (op == kAnd && (a.Empty() || b.Empty())) return out;
  if (b.Empty() && op != kAnd) return a;
  if (a.Empty() && (op == kOr || op == kXor)) return b;
  // Only kDiff gets here with an empty `a`, and nothing minus something is empty.
  if (a.Empty()) return out;
  std::vector<int> ys;
  ys.reserve((a.bands_.size() + b.bands_.size()) * 2);
  for (const auto& x : a.bands_) {
    ys.push_back(x.y0);
    ys.push_back(x.y1);
  }
  for (const auto& x : b.bands_) {
    ys.push_back(x.y0);
    ys.push_back(x.y1);
  }
  // Between two neighbouring borders neither operand changes, so one span merge serves the whole
  // strip. Bands 0 to 10 and 4 to 6 give strips 0 to 4, 4 to 6 and 6 to 10.
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  size_t ia = 0, ib = 0;
  std::vector<int> xs;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].y1 <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].y1 <= y0) ++ib;
    // Null stands for an operand with no band in this strip.
    const std::vector<int>* sa = (ia < a.bands_.size() && a.bands_[ia].y0 <= y0) ? &a.bands_[ia].xs : nullptr;
    const std::vector<int>* sb = (ib < b.bands_.size() && b.bands_[ib].y0 <= y0) ? &b.bands_[ib].xs : nullptr;
    if (!sa && !sb) continue;
    CombineSpans(sa, sb, op, xs);
    // Append takes over its vector, so it gets a copy and `xs` keeps its storage for the next
    // strip. An empty result is dropped there.
    out.Append(y0, y1, std::vector<int>(xs));
  }
  return out;
}

Region Region::Intersect(const RECT& r) const {
  // A single rectangle is clipped directly; without overlap the result is inverted and the
  // constructor makes it empty.
  if (bands_.size() == 1 && bands_[0].xs.size() == 2) {
    const Band& b = bands_[0];
    return Region(
        RECT{std::max(b.xs[0], r.left), std::max(b.y0, r.top), std::min(b.xs[1], r.right), std::min(b.y1, r.bottom)});
  }
  return Combine(*this, Region(r), kAnd);
}

void Region::Builder::Add(int y, int x0, int x1) {
  if (x1 > x0) spans_.push_back({y, x0, x1});
}

// Stores one span per row, so the cost grows with the height; Build joins the rows again.
void Region::Builder::AddRect(int l, int t, int r, int b) {
  for (int y = t; y < b; ++y) Add(y, l, r);
}

// Sorting lets one pass merge each row. The builder is empty afterwards and can be used again.
Region Region::Builder::Build() {
  std::sort(spans_.begin(), spans_.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  Region out;
  size_t i = 0;
  while (i < spans_.size()) {
    int y = spans_[i].y;
    std::vector<int> xs;
    for (; i < spans_.size() && spans_[i].y == y; ++i) {
      const Span& s = spans_[i];
      // Touching spans join too, and max keeps the longer end when one span lies inside another:
      // [0,10) and [2,5) stay [0,10).
      if (!xs.empty() && s.x0 <= xs.back())
        xs.back() = std::max(xs.back(), s.x1);
      else {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
      }
    }
    out.Append(y, y + 1, std::move(xs));
  }
  spans_.clear();
  return out;
}

}  // namespace gdi
