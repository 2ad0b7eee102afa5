/*
 * Keeps an area as a tree of read-only nodes and answers questions about it by walking that tree.
 * A Region holds a pointer to the root and a last status; an operation that changes the area
 * builds new nodes and swaps the root, so copies of a Region can share subtrees. Two recursive
 * functions do the reading: one tests a point, the other works out a bounding box that may be
 * larger than the real area. The rectangle and emptiness tests use both, first taking the bounds
 * and then sampling points inside them.
 */
#include "platform/gdiplus/Region.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace Gdiplus {
namespace detail {
namespace {
// The bounds GDI+ reports for an infinite region.
const RectF kInfiniteBounds(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);

// Moves the origin to the other edge where an extent is negative: X 10 with Width -4 becomes X 6
// with Width 4. Without this the test in RegionContains, which needs X below the right edge, would
// match no point.
RectF NormalizedRect(const RectF& r) {
  RectF n = r;
  if (n.Width < 0) {
    n.X += n.Width;
    n.Width = -n.Width;
  }
  if (n.Height < 0) {
    n.Y += n.Height;
    n.Height = -n.Height;
  }
  return n;
}
}  // namespace

bool RegionContains(const RegionNode& node, double x, double y) {
  switch (node.kind) {
    case RegionNode::Empty: return false;
    case RegionNode::Infinite: return true;
    case RegionNode::RectLeaf:
      // Left and top edges are inside, right and bottom edges outside, so two rectangles that
      // share an edge do not both claim the points on it.
      return x >= node.rect.X && x < node.rect.GetRight() && y >= node.rect.Y && y < node.rect.GetBottom();
    case RegionNode::PathLeaf: return PolylinesContain(node.figures, x, y, node.fillMode);
    case RegionNode::Combine: {
      // Both subtrees are tested before op is looked at, so a hit test visits the whole tree.
      bool a = RegionContains(*node.a, x, y), b = RegionContains(*node.b, x, y);
      switch (node.op) {
        case CombineModeIntersect: return a && b;
        case CombineModeUnion: return a || b;
        case CombineModeXor: return a != b;
        case CombineModeExclude: return a && !b;
        case CombineModeComplement: return b && !a;
        default: return b;
      }
    }
  }
  return false;
}

// The box is an outer limit, not a tight fit: for Xor, Exclude and Complement the part taken away
// is not subtracted. A true result therefore does not prove that the area has points.
bool RegionBounds(const RegionNode& node, RectF* bounds, bool* infinite) {
  *infinite = false;
  switch (node.kind) {
    // bounds is not written here, so callers must look at the return value first.
    case RegionNode::Empty: return false;
    case RegionNode::Infinite:
      *infinite = true;
      *bounds = kInfiniteBounds;
      return true;
    case RegionNode::RectLeaf: *bounds = node.rect; return !node.rect.IsEmptyArea();
    case RegionNode::PathLeaf: {
      bool any = false;
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      for (const auto& f : node.figures)
        for (const PointF& p : f.points) {
          // The first point seeds all four limits; starting from the zeros would pull the box
          // towards the origin.
          if (!any) {
            x0 = x1 = p.X;
            y0 = y1 = p.Y;
            any = true;
          }
          x0 = std::min(x0, double(p.X));
          y0 = std::min(y0, double(p.Y));
          x1 = std::max(x1, double(p.X));
          y1 = std::max(y1, double(p.Y));
        }
      *bounds = RectF(REAL(x0), REAL(y0), REAL(x1 - x0), REAL(y1 - y0));
      // Figures that collapse to a line or a point enclose nothing and count as empty.
      return any && x1 > x0 && y1 > y0;
    }
    case RegionNode::Combine: {
      RectF ba, bb;
      bool ia, ib;
      bool ha = RegionBounds(*node.a, &ba, &ia), hb = RegionBounds(*node.b, &bb, &ib);
      switch (node.op) {
        case CombineModeIntersect:
          if (!ha || !hb) return false;
          *infinite = ia && ib;
          return RectF::Intersect(*bounds, ba, bb);
        case CombineModeUnion:
        case CombineModeXor:
          *infinite = (ha && ia) || (hb && ib);
          // An empty side must not take part in the union: its box may still be at the origin, and
          // would stretch the bounds of a rectangle at 100,100 back to 0,0.
          if (!ha) {
            *bounds = bb;
            *infinite = ib;
            return hb;
          }
          if (!hb) {
            *bounds = ba;
            *infinite = ia;
            return ha;
          }
          RectF::Union(*bounds, ba, bb);
          return true;
        // Taking b away can only shrink a, so the box of a still holds. An infinite area less a
        // finite one remains infinite.
        case CombineModeExclude:
          *bounds = ba;
          *infinite = ia && !(hb && ib);
          return ha;
        case CombineModeComplement:
          *bounds = bb;
          *infinite = ib && !(ha && ia);
          return hb;
        default:
          *bounds = bb;
          *infinite = ib;
          return hb;
      }
    }
  }
  return false;
}

namespace {
// Works on a copy because other regions may share the node; for Combine the copied child pointers
// are then replaced by transformed children.
std::shared_ptr<const RegionNode> TransformNode(const std::shared_ptr<const RegionNode>& n, const Matrix& m) {
  auto out = std::make_shared<RegionNode>(*n);
  const double* e = m.Elements();
  // With both off-diagonal elements zero, edges stay parallel to the axes and the node can remain
  // a RectLeaf, which the shortcuts in Combine and AsSingleRect depend on.
  bool axisAligned = e[1] == 0 && e[2] == 0;
  switch (n->kind) {
    case RegionNode::Empty:
    case RegionNode::Infinite: break;
    case RegionNode::RectLeaf:
      if (axisAligned) {
        double x0, y0, x1, y1;
        m.Apply(n->rect.X, n->rect.Y, &x0, &y0);
        m.Apply(n->rect.GetRight(), n->rect.GetBottom(), &x1, &y1);
        // A negative scale swaps the corners: X from 10 to 30 scaled by -1 gives x0 -10 and Width
        // -20, normalised to X -30 and Width 20.
        out->rect = NormalizedRect(RectF(REAL(x0), REAL(y0), REAL(x1 - x0), REAL(y1 - y0)));
      } else {
        // A rotated or sheared rectangle no longer fits a RectF, so its four corners become a
        // closed figure. They do not cross, so either fill mode gives the same area.
        Polyline f;
        f.closed = true;
        const RectF& r = n->rect;
        for (PointF p : {PointF(r.X, r.Y), PointF(r.GetRight(), r.Y), PointF(r.GetRight(), r.GetBottom()),
                         PointF(r.X, r.GetBottom())}) {
          double x, y;
          m.Apply(p.X, p.Y, &x, &y);
          f.points.push_back(PointF(REAL(x), REAL(y)));
        }
        out->kind = RegionNode::PathLeaf;
        out->figures = {f};
        out->fillMode = FillModeAlternate;
      }
      break;
    case RegionNode::PathLeaf:
      for (auto& f : out->figures)
        for (PointF& p : f.points) {
          double x, y;
          m.Apply(p.X, p.Y, &x, &y);
          p = PointF(REAL(x), REAL(y));
        }
      break;
    case RegionNode::Combine:
      out->a = TransformNode(n->a, m);
      out->b = TransformNode(n->b, m);
      break;
  }
  return out;
}
}  // namespace
}  // namespace detail

using detail::RegionNode;

// A new RegionNode starts with kind Infinite, so nothing more has to be set.
Region::Region() : root_(std::make_shared<RegionNode>()) {}

Region::Region(const RectF& rect) {
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::RectLeaf;
  n->rect = detail::NormalizedRect(rect);
  root_ = n;
}

Region::Region(const Rect& rect) : Region(RectF(rect)) {}

Region::Region(const GraphicsPath* path) {
  auto n = std::make_shared<RegionNode>();
  // A null path still leaves a usable, empty tree; the error shows through GetLastStatus.
  if (!path) {
    n->kind = RegionNode::Empty;
    last_ = InvalidParameter;
  } else {
    n->kind = RegionNode::PathLeaf;
    // Curves become line segments once, here. Later transforms move these points, so scaling up
    // does not refine a curve.
    n->figures = detail::FlattenFigures(path->Points(), path->Types(), nullptr, 0.25);
    for (auto& f : n->figures) f.closed = true;
    n->fillMode = path->GetFillMode();
  }
  root_ = n;
}

Region::Region(HRGN hRgn) {
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Empty;
  // The empty node is in place before the first early return, so root_ is not null on the failing
  // paths.
  root_ = n;
  // Called without a buffer, GetRegionData returns the number of bytes needed, or 0 on failure.
  DWORD size = hRgn ? GetRegionData(hRgn, 0, nullptr) : 0;
  if (size < sizeof(RGNDATAHEADER)) {
    last_ = InvalidParameter;
    return;
  }
  std::vector<BYTE> block(size);
  auto* data = reinterpret_cast<RGNDATA*>(block.data());
  if (GetRegionData(hRgn, size, data) == 0) {
    last_ = InvalidParameter;
    return;
  }
  // The count is held to the rectangles that fit in the block: 64 bytes less a 32-byte header
  // leaves room for two of 16 bytes.
  DWORD count = std::min<DWORD>(data->rdh.nCount, static_cast<DWORD>((size - sizeof(RGNDATAHEADER)) / sizeof(RECT)));
  const BYTE* rects = block.data() + sizeof(RGNDATAHEADER);
  auto leaf = std::make_shared<RegionNode>();
  leaf->kind = RegionNode::PathLeaf;
  leaf->fillMode = FillModeWinding;  // the rectangles do not overlap
  for (DWORD i = 0; i < count; ++i) {
    RECT r;
    std::memcpy(&r, rects + i * sizeof(RECT), sizeof(RECT));
    if (r.right <= r.left || r.bottom <= r.top) continue;
    detail::Polyline f;
    f.closed = true;
    f.points = {PointF(REAL(r.left), REAL(r.top)), PointF(REAL(r.right), REAL(r.top)),
                PointF(REAL(r.right), REAL(r.bottom)), PointF(REAL(r.left), REAL(r.bottom))};
    leaf->figures.push_back(std::move(f));
  }
  // A single rectangle is written into n, which root_ already points to, so the cheaper RectLeaf
  // form is kept. If no rectangle is left, the region stays empty.
  if (leaf->figures.size() == 1) {
    const auto& p = leaf->figures[0].points;
    n->kind = RegionNode::RectLeaf;
    n->rect = RectF(p[0].X, p[0].Y, p[2].X - p[0].X, p[2].Y - p[0].Y);
  } else if (!leaf->figures.empty()) {
    root_ = leaf;
  }
}

Status Region::MakeInfinite() {
  root_ = std::make_shared<RegionNode>();
  return Ok;
}

Status Region::MakeEmpty() {
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Empty;
  root_ = n;
  return Ok;
}

Status Region::Combine(const Region& other, CombineMode mode) {
  // The range test relies on CombineModeReplace being the lowest mode and CombineModeComplement
  // the highest.
  if (mode < CombineModeReplace || mode > CombineModeComplement) return last_ = InvalidParameter;
  if (mode == CombineModeReplace) {
    root_ = other.root_;
    return Ok;
  }
  // Shortcuts that keep the tree small for the common cases.
  const RegionNode& a = *root_;
  // Both references may dangle once root_ is reassigned, as that can free the old node; each
  // shortcut returns right after the swap.
  const RegionNode& b = *other.root_;
  if (mode == CombineModeIntersect) {
    if (a.kind == RegionNode::Infinite) {
      root_ = other.root_;
      return Ok;
    }
    if (b.kind == RegionNode::Infinite) return Ok;
    // Two rectangles overlap in one rectangle, so repeated rectangular clipping stays a single
    // leaf: 0,0 to 10,10 with 5,5 to 15,15 gives 5,5 to 10,10.
    if (a.kind == RegionNode::RectLeaf && b.kind == RegionNode::RectLeaf) {
      RectF r;
      auto n = std::make_shared<RegionNode>();
      if (RectF::Intersect(r, a.rect, b.rect)) {
        n->kind = RegionNode::RectLeaf;
        n->rect = r;
      } else {
        n->kind = RegionNode::Empty;
      }
      root_ = n;
      return Ok;
    }
  }
  if (mode == CombineModeUnion) {
    if (a.kind == RegionNode::Empty) {
      root_ = other.root_;
      return Ok;
    }
    if (b.kind == RegionNode::Empty) return Ok;
  }
  // Both trees are shared, not copied, and the result is one level deeper than the deeper of the
  // two.
  auto n = std::make_shared<RegionNode>();
  n->kind = RegionNode::Combine;
  n->op = mode;
  n->a = root_;
  n->b = other.root_;
  root_ = n;
  return Ok;
}

Status Region::Intersect(const GraphicsPath* path) {
  // The assignment belongs to the last operand, so it runs only for a null argument, which leaves
  // the area as it was.
  return path ? Combine(Region(path), CombineModeIntersect) : last_ = InvalidParameter;
}
Status Region::Intersect(const Region* region) {
  return region ? Combine(*region, CombineModeIntersect) : last_ = InvalidParameter;
}
Status Region::Union(const GraphicsPath* path) {
  return path ? Combine(Region(path), CombineModeUnion) : last_ = InvalidParameter;
}
Status Region::Union(const Region* region) {
  return region ? Combine(*region, CombineModeUnion) : last_ = InvalidParameter;
}
Status Region::Xor(const GraphicsPath* path) {
  return path ? Combine(Region(path), CombineModeXor) : last_ = InvalidParameter;
}
Status Region::Xor(const Region* region) {
  return region ? Combine(*region, CombineModeXor) : last_ = InvalidParameter;
}
Status Region::Exclude(const GraphicsPath* path) {
  return path ? Combine(Region(path), CombineModeExclude) : last_ = InvalidParameter;
}
Status Region::Exclude(const Region* region) {
  return region ? Combine(*region, CombineModeExclude) : last_ = InvalidParameter;
}
// The operands run the other way from Exclude: what remains is the path's area less this region.
Status Region::Complement(const GraphicsPath* path) {
  return path ? Combine(Region(path), CombineModeComplement) : last_ = InvalidParameter;
}
Status Region::Complement(const Region* region) {
  return region ? Combine(*region, CombineModeComplement) : last_ = InvalidParameter;
}

Status Region::Translate(REAL dx, REAL dy) {
  Matrix m(1, 0, 0, 1, dx, dy);
  return Transform(&m);
}

Status Region::Transform(const Matrix* matrix) {
  if (!matrix) return last_ = InvalidParameter;
  root_ = detail::TransformNode(root_, *matrix);
  return Ok;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const {
  if (!rect) return last_ = InvalidParameter;
  bool infinite;
  // An empty area gives a zero rectangle and still returns Ok.
  if (!detail::RegionBounds(*root_, rect, &infinite)) *rect = RectF();
  return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const {
  if (!rect) return last_ = InvalidParameter;
  RectF r;
  GetBounds(&r, g);
  // Rounds outwards so the whole area stays covered: 1.2 to 3.4 becomes X 1 with Width 3.
  INT x = detail::ToInt(std::floor(r.X)), y = detail::ToInt(std::floor(r.Y));
  *rect = Rect(x, y, detail::ToInt(std::ceil(r.GetRight())) - x, detail::ToInt(std::ceil(r.GetBottom())) - y);
  return Ok;
}

BOOL Region::IsInfinite(const Graphics*) const {
  RectF r;
  bool infinite;
  // The root itself must be Infinite; an infinite area with a hole has infinite bounds but gives
  // FALSE here.
  return detail::RegionBounds(*root_, &r, &infinite) && infinite && root_->kind == RegionNode::Infinite;
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const {
  return detail::RegionContains(*root_, x, y) ? TRUE : FALSE;
}

BOOL Region::IsVisible(const RectF& rect, const Graphics*) const {
  RectF b;
  bool infinite;
  if (!detail::RegionBounds(*root_, &b, &infinite)) return FALSE;
  RectF area;
  if (!RectF::Intersect(area, b, rect)) return FALSE;
  // Sample pixel centres of the overlap (bounded work for huge areas).
  double stepX = std::max(1.0, area.Width / 256.0), stepY = std::max(1.0, area.Height / 256.0);
  // Starts half a unit in, or in the middle if the overlap is thinner than one unit, so a height
  // of 0.4 is sampled at 0.2. With steps of a 256th of the extent, a width of 1024 is tested at
  // every fourth unit.
  for (double y = area.Y + std::min(0.5, area.Height / 2.0); y < area.GetBottom(); y += stepY)
    for (double x = area.X + std::min(0.5, area.Width / 2.0); x < area.GetRight(); x += stepX)
      if (detail::RegionContains(*root_, x, y)) return TRUE;
  return FALSE;
}

BOOL Region::IsEmpty(const Graphics* g) const {
  RectF b;
  bool infinite;
  if (!detail::RegionBounds(*root_, &b, &infinite)) return TRUE;
  if (infinite) return FALSE;
  // Bounds alone cannot settle this: a rectangle combined by Xor with itself has bounds but no
  // points, so sampling decides.
  return IsVisible(b, g) ? FALSE : TRUE;
}

// For an infinite area rect is not written, so the caller must check infinite before using it. An
// empty area counts as a zero rectangle; paths and combined trees return false.
bool Region::AsSingleRect(RectF* rect, bool* infinite) const {
  *infinite = root_->kind == RegionNode::Infinite;
  if (*infinite) return true;
  if (root_->kind == RegionNode::RectLeaf) {
    *rect = root_->rect;
    return true;
  }
  if (root_->kind == RegionNode::Empty) {
    *rect = RectF();
    return true;
  }
  return false;
}

}  // namespace Gdiplus
