// CPoint, CSize and CRect: the MFC geometry classes over POINT, SIZE and RECT.
// Rectangles follow GDI's rule: right and bottom are outside the rectangle.
#pragma once

#include <algorithm>

#include "platform/base/WinTypes.h"

// Adds no data to SIZE, and the SIZE constructor is implicit, so the two types stand in for each
// other freely.
class CSize : public SIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int x, int y) {
    cx = x;
    cy = y;
  }
  CSize(SIZE s) {
    cx = s.cx;
    cy = s.cy;
  }  // NOLINT
  bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(const SIZE& s) const { return !(*this == s); }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
};

// The operators keep points and distances apart: moving a point by a SIZE gives a point, while
// subtracting one point from another gives a CSize.
class CPoint : public POINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int ix, int iy) {
    x = ix;
    y = iy;
  }
  CPoint(POINT p) {
    x = p.x;
    y = p.y;
  }  // NOLINT
  // Unpacks a position from a message parameter, x in the low word and y in the high one. The
  // casts to short keep the sign: a low word of 0xFFF6 becomes -10, not 65526.
  explicit CPoint(LPARAM lp) {
    x = (short)LOWORD(lp);
    y = (short)HIWORD(lp);
  }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT p) {
    x += p.x;
    y += p.y;
  }
  void SetPoint(int ix, int iy) {
    x = ix;
    y = iy;
  }
  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const { return !(*this == p); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint& operator+=(SIZE s) {
    x += s.cx;
    y += s.cy;
    return *this;
  }
  CPoint& operator-=(SIZE s) {
    x -= s.cx;
    y -= s.cy;
    return *this;
  }
  CPoint& operator+=(POINT p) {
    x += p.x;
    y += p.y;
    return *this;
  }
  CPoint& operator-=(POINT p) {
    x -= p.x;
    y -= p.y;
    return *this;
  }
};

// Edges are stored as given, so a rectangle may be inverted (right < left); such a one has a
// negative Width and counts as empty until NormalizeRect swaps the edges.
class CRect : public RECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
  }  // NOLINT
  // A null pointer gives (0,0,0,0), which UnionRect relies on to treat a null operand as empty.
  CRect(const RECT* r) {
    if (r)
      *this = CRect(*r);
    else
      left = top = right = bottom = 0;
  }  // NOLINT
  CRect(POINT p, SIZE s) {
    left = p.x;
    top = p.y;
    right = p.x + s.cx;
    bottom = p.y + s.cy;
  }
  CRect(POINT tl, POINT br) {
    left = tl.x;
    top = tl.y;
    right = br.x;
    bottom = br.y;
  }

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Refers to left and top in place, so writing through it moves that corner and resizes the
  // rectangle; the const overload returns a copy. It depends on left and top lying together in the
  // order of x and y.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  operator LPRECT() { return this; }         // NOLINT
  operator LPCRECT() const { return this; }  // NOLINT

  bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // With left 0 and right 10, x = 0 is inside and x = 10 is not, so adjacent rectangles never
  // share a point.
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void CopyRect(LPCRECT r) {
    if (r) *this = CRect(*r);
  }
  bool EqualRect(LPCRECT r) const {
    return r && left == r->left && top == r->top && right == r->right && bottom == r->bottom;
  }
  void InflateRect(int dx, int dy) {
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
  }
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  // Shrinking too far inverts the edges instead of stopping at zero: (0,0,10,10) deflated by 6 on
  // both axes becomes (6,6,4,4).
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  void MoveToX(int x) {
    // The width is read from the old left edge, so right must be set before left.
    right = x + Width();
    left = x;
  }
  void MoveToY(int y) {
    bottom = y + Height();
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT p) { MoveToXY(p.x, p.y); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Both return whether the result is non-empty; an empty intersection becomes (0,0,0,0).
  bool IntersectRect(LPCRECT a, LPCRECT b) {
    // The overlap is built in a local first, so a or b may be this rectangle, as in operator&=.
    // Both must be non-null. (0,0,10,10) and (5,5,20,20) give (5,5,10,10); rectangles that only
    // touch, such as (0,0,10,10) and (10,0,20,10), give width 0 and so an empty result.
    CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsRectEmpty()) {
      SetRectEmpty();
      return false;
    }
    *this = r;
    return true;
  }
  bool UnionRect(LPCRECT a, LPCRECT b) {
    CRect ra(a), rb(b);
    // An empty operand is left out, otherwise its coordinates would stretch the result: (0,0,0,0)
    // with (5,5,9,9) gives (5,5,9,9), not (0,0,9,9). The copies ra and rb let this rectangle be an
    // operand.
    if (ra.IsRectEmpty()) {
      *this = rb;
    } else if (rb.IsRectEmpty()) {
      *this = ra;
    } else
      *this = CRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                    std::max(ra.bottom, rb.bottom));
    if (IsRectEmpty()) {
      SetRectEmpty();
      return false;
    }
    return true;
  }

  bool operator==(const RECT& r) const { return EqualRect(&r); }
  bool operator!=(const RECT& r) const { return !EqualRect(&r); }
  CRect& operator=(const RECT& r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return *this;
  }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  void operator&=(const RECT& r) { IntersectRect(this, &r); }
  void operator|=(const RECT& r) { UnionRect(this, &r); }
  CRect operator&(const RECT& r) const {
    CRect o;
    o.IntersectRect(this, &r);
    return o;
  }
  CRect operator|(const RECT& r) const {
    CRect o;
    o.UnionRect(this, &r);
    return o;
  }
};

// Free Win32 rectangle functions.
inline BOOL SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
inline BOOL SetRectEmpty(LPRECT r) {
  if (!r) return FALSE;
  *r = RECT{0, 0, 0, 0};
  return TRUE;
}
inline BOOL CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty. Edges are compared rather than subtracted, so an inverted
// rectangle is empty as well.
inline BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
inline BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
inline BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
inline BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
inline BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  CRect r;
  // The result goes through a local, so d may be the same rectangle as a or b; without an overlap
  // d becomes (0,0,0,0).
  BOOL ok = r.IntersectRect(a, b) ? TRUE : FALSE;
  *d = r;
  return ok;
}
// Null operands are refused here with d untouched, whereas CRect::UnionRect takes them as empty.
inline BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  CRect r;
  BOOL ok = r.UnionRect(a, b) ? TRUE : FALSE;
  *d = r;
  return ok;
}
