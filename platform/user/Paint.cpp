// Update regions: invalidation and validation, which window of a thread is painted next,
// UpdateWindow and RedrawWindow, window regions.
#include <algorithm>

#include "platform/gdi/WinGdi.h"
#include "platform/user/Internal.h"

namespace user {

namespace {

// The choice is made again at each level, so under kDefault a WS_CLIPCHILDREN window deep in the
// tree stops an update there, while kAll passes through it.
enum class Children { kDefault, kAll, kNone };  // kDefault: unless the window clips its children

// The three reasons are independent: a window with an empty update region still gets WM_PAINT for
// an internal paint or a pending frame.
bool NeedsPaint(const Wnd* w) { return !w->update.Empty() || w->internalPaint || w->ncPaintNeeded; }

RECT ClientBox(const Wnd* w) { return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}; }

// Keeps each queue once and skips null. Queues are collected under the state lock and woken by
// Wake after it is released.
void AddWake(std::vector<std::shared_ptr<ThreadQueue>>& wake, const std::shared_ptr<ThreadQueue>& q) {
  if (q && std::find(wake.begin(), wake.end(), q) == wake.end()) wake.push_back(q);
}

// Lock held: adds `area` (client coordinates of `w`) to the update region of `w` and, as
// `children` says, of the children it covers; collects the queues to wake.
void InvalidateLocked(Wnd* w, Region area, bool erase, Children children,
                      std::vector<std::shared_ptr<ThreadQueue>>& wake) {
  // Clipping first also ends the recursion: an area wholly outside the client box changes nothing,
  // not even eraseNeeded.
  area.Intersect(ClientBox(w));
  if (area.Empty()) return;
  bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0;
  bool into = children == Children::kAll || (children == Children::kDefault && !clipChildren);
  // What the window itself must repaint. With WS_CLIPCHILDREN the rectangles of visible children
  // are cut out; without it the parent and the child both receive the shared part.
  Region own = area;
  for (HWND c : w->children) {
    Wnd* cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    if (clipChildren) own.Subtract(cw->rect);
    if (!into) continue;
    Region sub = area;
    sub.Intersect(cw->rect);
    if (sub.Empty()) continue;
    // Any touched part of the child outside its client box marks the whole frame for painting, as
    // the frame has a flag and no region. cw->client is relative to the child's window rectangle,
    // so it is moved into the parent's coordinates before subtracting.
    if (HasNonClientArea(cw)) {
      Region clientPart(RectOffset(cw->client, cw->rect.left, cw->rect.top));
      Region ncPart = sub;
      ncPart.Subtract(clientPart);
      if (!ncPart.Empty()) {
        cw->ncPaintNeeded = true;
        AddWake(wake, cw->queue);
      }
    }
    // From the parent's client coordinates to the child's: with rect.left 50 and client.left 3, x
    // = 60 becomes 7.
    sub.Offset(-(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
    InvalidateLocked(cw, sub, erase, children == Children::kAll ? Children::kAll : Children::kDefault, wake);
  }
  // Reached with an empty region when clipped children cover the whole area; the children are
  // marked, the window itself is not.
  if (own.Empty()) return;
  w->update.Union(own);
  if (erase) w->eraseNeeded = true;
  AddWake(wake, w->queue);
}

// A null `area` means everything, which also drops the internal paint and frame flags. Otherwise
// `area` is in client coordinates of `w`, and those two flags survive unless noInternal clears the
// first.
void ValidateLocked(Wnd* w, const Region* area, bool noErase, bool noInternal, Children children) {
  // AfterPaintDispatch reads this mark: any validation during WM_PAINT counts as painting, even
  // one that removes only part of the region.
  w->paintDone = true;
  if (area)
    w->update.Subtract(*area);
  else
    w->update.Clear();
  // After a partial validation the erase stays due for what is left, unless the caller asked for
  // noErase.
  if (w->update.Empty() || noErase) w->eraseNeeded = false;
  if (noInternal || !area) w->internalPaint = false;
  if (!area) w->ncPaintNeeded = false;
  if (children == Children::kNone || (children == Children::kDefault && (w->style & WS_CLIPCHILDREN))) return;
  for (HWND c : w->children) {
    Wnd* cw = Find(c);
    if (!cw) continue;
    if (!area) {
      ValidateLocked(cw, nullptr, noErase, noInternal, children);
      continue;
    }
    Region sub = *area;
    // The area is not clipped to the child, because subtracting parts that its region does not
    // hold leaves that region the same.
    sub.Offset(-(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
    ValidateLocked(cw, &sub, noErase, noInternal, children);
  }
}

// Searches depth first, a parent before its children. A hidden window cuts off its whole subtree,
// but a window of another thread is searched through, since its children may belong to `q`. The
// filter matches one exact handle, not its descendants.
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

// Sends WM_ERASEBKGND now for a window whose update region is waiting for it.
void EraseNow(HWND hwnd) {
  Region update;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || !w->eraseNeeded || !ReallyVisible(w)) return;
    // Cleared before the message goes out, so a nested call during WM_ERASEBKGND does not erase a
    // second time. The region is copied because the message is sent without the lock.
    w->eraseNeeded = false;
    update = w->update;
  }
  if (HDC dc = MakeWindowDc(hwnd, false, &update, true, 0)) {
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EndWindowDc(dc);
  }
}

// Paints now a window and, as `children` says, its children that need it (parents first).
void UpdateNow(HWND hwnd, Children children) {
  UpdateWindow(hwnd);
  std::vector<HWND> kids;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || children == Children::kNone) return;
    // Copied after the parent has painted, so children it created or destroyed meanwhile are
    // accounted for. They are kept as handles: painting one child may destroy the next, which the
    // lookups then skip.
    kids = w->children;
  }
  for (HWND c : kids) UpdateNow(c, children == Children::kAll ? Children::kAll : Children::kDefault);
}

}  // namespace

HWND FindPaintWindow(ThreadQueue& q, HWND filter) {
  {
    // The hint spares a walk through the window tree when nothing is waiting. This mutex is
    // released before the state lock is taken; where both are held below, the state lock comes
    // first.
    std::lock_guard<std::mutex> l(q.m);
    if (!q.paintHint) return nullptr;
  }
  auto l = LockState();
  for (HWND h : Desktop()->children)
    if (Wnd* w = Find(h))
      if (HWND p = FindIn(w, q, filter)) return p;
  // Only an unfiltered search proves that nothing is left for the thread. The hint is dropped
  // while the state lock is still held, so no window can become due between the search and the
  // clearing.
  if (!filter) {
    std::lock_guard<std::mutex> ql(q.m);
    q.paintHint = false;
  }
  return nullptr;
}

// Must run just before WM_PAINT is delivered, with AfterPaintDispatch after it: ValidateLocked
// sets the flag again if the procedure validates.
void BeforePaintDispatch(HWND hwnd) {
  auto l = LockState();
  if (Wnd* w = Find(hwnd)) w->paintDone = false;
}

void AfterPaintDispatch(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  // The window may have been destroyed while painting. If it validated only a part, the rest stays
  // pending and leads to another WM_PAINT.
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
    // Moves the rectangle into client coordinates: with the client origin at x = 100, a screen x
    // of 130 becomes 30.
    InvalidateLocked(w, Region(RectOffset(screenRect, -o.x, -o.y)), true, Children::kAll, wake);
    RECT wr = WindowRectOnScreen(w);
    // InvalidateLocked marks the frames of children but not that of the window it is called for,
    // so the top-level frame is marked here.
    if (HasNonClientArea(w) && !RectEmpty(RectIntersect(wr, screenRect))) {
      w->ncPaintNeeded = true;
      AddWake(wake, w->queue);
    }
  }
  Wake(wake);
}

}  // namespace user

using namespace user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// A null handle is refused because RedrawWindow would take it as every top-level window.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!hwnd) return FALSE;
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!hwnd) return FALSE;
  return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

// Works in three steps: regions and flags change under the state lock, then the queues are woken,
// then windows are painted or erased at once if asked. The last two run unlocked because window
// procedures may call back into these functions. If both child flags are given, RDW_ALLCHILDREN
// wins, and a region wins over a rectangle.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  Children children = (flags & RDW_ALLCHILDREN)  ? Children::kAll
                      : (flags & RDW_NOCHILDREN) ? Children::kNone
                                                 : Children::kDefault;
  Region area;
  bool whole = !rgn && !rect;
  if (rgn)
    area = Region::FromHrgn(rgn);
  else if (rect)
    area = Region(*rect);
  std::vector<HWND> targets;
  std::vector<std::shared_ptr<ThreadQueue>> wake;
  {
    auto l = LockState();
    if (!hwnd) {
      targets = Desktop()->children;  // every top-level window, whole
      whole = true;
      children = Children::kAll;
    } else {
      Wnd* w = FindAlive(hwnd);
      if (!w) return FALSE;
      targets.push_back(hwnd);
    }
    for (HWND h : targets) {
      Wnd* w = Find(h);
      if (!w) continue;
      Region a = whole ? Region(ClientBox(w)) : area;
      if (flags & RDW_INVALIDATE) {
        InvalidateLocked(w, a, (flags & RDW_ERASE) != 0, children, wake);
        // The window's own frame has to be marked here; the recursion covers only the frames of
        // its children.
        if ((flags & RDW_FRAME) && HasNonClientArea(w)) w->ncPaintNeeded = true;
        AddWake(wake, (flags & RDW_FRAME) ? w->queue : nullptr);
      }
      if (flags & RDW_INTERNALPAINT) {
        w->internalPaint = true;
        AddWake(wake, w->queue);
      }
      // Runs after invalidation, so a call with both flags ends with the area validated.
      if (flags & RDW_VALIDATE) {
        ValidateLocked(w, whole ? nullptr : &a, (flags & RDW_NOERASE) != 0, (flags & RDW_NOINTERNALPAINT) != 0,
                       children);
        if (flags & RDW_NOFRAME) w->ncPaintNeeded = false;
      }
    }
  }
  Wake(wake);
  // Painting now makes a separate erase pass needless. RDW_ERASENOW alone reaches the targets
  // only, not their children.
  if (flags & RDW_UPDATENOW) {
    for (HWND h : targets) UpdateNow(h, children);
  } else if (flags & RDW_ERASENOW) {
    for (HWND h : targets) EraseNow(h);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool empty;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->update.Bounds();
    empty = w->update.Empty();
  }
  // The answer was settled before erasing, so what the WM_ERASEBKGND handler does to the region
  // does not change it.
  if (erase && !empty) EraseNow(hwnd);
  return empty ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Region update;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return ERROR;
    update = w->update;
  }
  if (!update.CopyTo(rgn)) return ERROR;
  if (erase && !update.Empty()) EraseNow(hwnd);
  return update.Gdi().Kind();
}

// Sends WM_PAINT directly instead of waiting for the message loop. A window that is hidden or has
// nothing to paint still yields TRUE; FALSE means there is no such window.
BOOL UpdateWindow(HWND hwnd) {
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    if (!ReallyVisible(w) || !NeedsPaint(w)) return TRUE;
  }
  BeforePaintDispatch(hwnd);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  AfterPaintDispatch(hwnd);
  return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Region shape;
  if (rgn) {
    if (GetRegionData(rgn, 0, nullptr) == 0) return 0;  // not a region
    shape = Region::FromHrgn(rgn);
  }
  RECT screen;
  HWND top;
  bool topLevel;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return 0;
    w->hasShape = rgn != nullptr;
    w->shape = shape;
    // Taken under the lock for use after it. The redraw goes through the top-level window, so when
    // a child shrinks its shape, the parent repaints what it uncovers.
    screen = WindowRectOnScreen(w);
    top = TopLevelOf(w)->self;
    topLevel = IsTopLevel(w);
  }
  if (redraw) {
    if (topLevel) ComposeScreen(screen);
    InvalidateScreenArea(top, screen);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Region shape;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w || !w->hasShape) return ERROR;
    shape = w->shape;
  }
  if (!shape.CopyTo(rgn)) return ERROR;
  return shape.Gdi().Kind();
}
