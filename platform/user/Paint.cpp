// Update regions: invalidation and validation, which window of a thread is painted next, and
// UpdateWindow.
#include <algorithm>

#include "platform/user/Internal.h"

namespace user {

namespace {

bool NeedsPaint(const Wnd* w) { return !w->update.Empty() || w->internalPaint || w->ncPaintNeeded; }

RECT ClientBox(const Wnd* w) { return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// Lock held: adds `area` (client coordinates of `w`) to the update region of `w`, and of the
// children it covers unless `w` clips its children; collects the queues to wake.
void InvalidateLocked(Wnd* w, Region area, bool erase, bool children, std::vector<std::shared_ptr<ThreadQueue>>& wake) {
  area.Intersect(ClientBox(w));
  if (area.Empty()) return;
  bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0;
  Region own = area;
  for (HWND c : w->children) {
    Wnd* cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    if (clipChildren) own.Subtract(cw->rect);
    if (children || !clipChildren) {
      Region sub = area;
      sub.Intersect(cw->rect);
      if (sub.Empty()) continue;
      sub.Offset(-(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
      InvalidateLocked(cw, sub, erase, children, wake);
    }
  }
  if (own.Empty()) return;
  w->update.Union(own);
  if (erase) w->eraseNeeded = true;
  if (w->queue && std::find(wake.begin(), wake.end(), w->queue) == wake.end()) wake.push_back(w->queue);
}

HWND FindIn(Wnd* w, ThreadQueue& q, HWND filter) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  if (w->queue.get() == &q && NeedsPaint(w) && (!filter || filter == w->self)) return w->self;
  for (HWND c : w->children)
    if (Wnd* cw = Find(c))
      if (HWND h = FindIn(cw, q, filter)) return h;
  return nullptr;
}

void Wake(const std::vector<std::shared_ptr<ThreadQueue>>& wake) {
  for (auto& q : wake) WakeForPaint(q);
}

}  // namespace

HWND FindPaintWindow(ThreadQueue& q, HWND filter) {
  {
    std::lock_guard<std::mutex> l(q.m);
    if (!q.paintHint) return nullptr;
  }
  auto l = LockState();
  for (HWND h : Desktop()->children)
    if (Wnd* w = Find(h))
      if (HWND p = FindIn(w, q, filter)) return p;
  if (!filter) {
    std::lock_guard<std::mutex> ql(q.m);
    q.paintHint = false;
  }
  return nullptr;
}

void BeforePaintDispatch(HWND hwnd) {
  auto l = LockState();
  if (Wnd* w = Find(hwnd)) w->paintDone = false;
}

void AfterPaintDispatch(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || w->paintDone) return;
  // The procedure neither painted nor validated: validate, or WM_PAINT would come for ever.
  w->update.Clear();
  w->eraseNeeded = false;
  w->internalPaint = false;
  w->ncPaintNeeded = false;
}

void InvalidateScreenArea(HWND topLevel, const RECT& screenRect) {
  std::vector<std::shared_ptr<ThreadQueue>> wake;
  {
    auto l = LockState();
    Wnd* w = Find(topLevel);
    if (!w || !ReallyVisible(w)) return;
    POINT o = ClientOriginOnScreen(w);
    InvalidateLocked(w, Region(RectOffset(screenRect, -o.x, -o.y)), true, true, wake);
    RECT wr = WindowRectOnScreen(w);
    if (!RectEmpty(RectIntersect(wr, screenRect))) {
      w->ncPaintNeeded = true;
      if (w->queue && std::find(wake.begin(), wake.end(), w->queue) == wake.end()) wake.push_back(w->queue);
    }
  }
  Wake(wake);
}

}  // namespace user

using namespace user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::vector<std::shared_ptr<ThreadQueue>> wake;
  {
    auto l = LockState();
    Wnd* w = hwnd ? FindAlive(hwnd) : Desktop();
    if (!w) return FALSE;
    Region area(rect ? *rect : ClientBox(w));
    if (!hwnd) {
      for (HWND h : w->children)
        if (Wnd* t = Find(h)) InvalidateLocked(t, Region(ClientBox(t)), erase != FALSE, true, wake);
    } else {
      InvalidateLocked(w, area, erase != FALSE, false, wake);
    }
  }
  Wake(wake);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  w->paintDone = true;
  if (rect) {
    w->update.Subtract(*rect);
  } else {
    w->update.Clear();
    w->internalPaint = false;
    w->ncPaintNeeded = false;
  }
  if (w->update.Empty()) w->eraseNeeded = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->update.Bounds();
  return w->update.Empty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    if (!ReallyVisible(w) || (w->update.Empty() && !w->internalPaint)) return TRUE;
  }
  BeforePaintDispatch(hwnd);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  AfterPaintDispatch(hwnd);
  return TRUE;
}
