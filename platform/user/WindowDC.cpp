// Device contexts of windows: GetDC, GetWindowDC and GetDCEx draw straight into the backing store
// of the window's top-level window, clipped to what of the window is visible (its parent's client
// area, siblings above it under WS_CLIPSIBLINGS, its children under WS_CLIPCHILDREN, its window
// region); BeginPaint adds the update region and sends WM_NCPAINT and WM_ERASEBKGND.
#include <algorithm>
#include <map>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

struct DcRecord {
  HWND hwnd = nullptr;  // null: the screen
  HWND top = nullptr;
  std::shared_ptr<std::vector<uint32_t>> buffer;  // keeps the pixels alive while the DC is out
  RECT touched{};                                 // what the DC may draw, screen coordinates
  uint64_t uses = 0;                              // the DC's store uses last shown
};

std::map<HDC, DcRecord>& Records() {
  static auto* m = new std::map<HDC, DcRecord>();
  return *m;
}

// A window's shape in the store coordinates of its top-level window.
Region ShapeInStore(const Wnd* w, POINT windowInStore) {
  Region s = w->shape;
  s.Offset(windowInStore.x, windowInStore.y);
  return s;
}

// Takes a window (its region, when it has one) out of `vis`.
void SubtractWindow(Region& vis, const Wnd* w, RECT inStore) {
  if (w->hasShape)
    vis.Subtract(ShapeInStore(w, POINT{inStore.left, inStore.top}));
  else
    vis.Subtract(inStore);
}

// Lock held: the part of `w` (client area, or the whole window) that drawing may touch, in the
// store coordinates of its top-level window.
Region VisibleInStore(Wnd* w, bool window, bool clipChildren, bool clipSiblings) {
  Wnd* top = TopLevelOf(w);
  if (!top || !ReallyVisible(w)) return Region();
  RECT topRect = WindowRectOnScreen(top);
  auto toStore = [&](RECT r) { return RectOffset(r, -topRect.left, -topRect.top); };
  RECT wr = toStore(WindowRectOnScreen(w));
  Region vis(window ? wr : toStore(ClientRectOnScreen(w)));
  if (w->hasShape) vis.Intersect(ShapeInStore(w, POINT{wr.left, wr.top}));
  if (clipChildren) {
    for (HWND c : w->children) {
      Wnd* cw = Find(c);
      if (cw && (cw->style & WS_VISIBLE)) SubtractWindow(vis, cw, toStore(WindowRectOnScreen(cw)));
    }
  }
  for (Wnd* cur = w; cur && !IsTopLevel(cur);) {
    Wnd* parent = Find(cur->parent);
    if (!parent) break;
    vis.Intersect(toStore(ClientRectOnScreen(parent)));
    if (parent->hasShape) {
      RECT pr = toStore(WindowRectOnScreen(parent));
      vis.Intersect(ShapeInStore(parent, POINT{pr.left, pr.top}));
    }
    bool clip = cur == w ? clipSiblings : (cur->style & WS_CLIPSIBLINGS) != 0;
    if (clip) {
      for (HWND s : parent->children) {
        if (s == cur->self) break;  // only the siblings above
        Wnd* sw = Find(s);
        if (sw && (sw->style & WS_VISIBLE)) SubtractWindow(vis, sw, toStore(WindowRectOnScreen(sw)));
      }
    }
    cur = parent;
  }
  vis.Intersect(RECT{0, 0, top->surface ? top->surface->width : 0, top->surface ? top->surface->height : 0});
  return vis;
}

}  // namespace

HDC MakeWindowDc(HWND hwnd, bool window, const Region* extraClip, bool intersect, DWORD flags) {
  gdi::DcTarget t;
  DcRecord rec;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return nullptr;
    Wnd* top = TopLevelOf(w);
    if (!top || !top->surface || top->surface->width <= 0 || top->surface->height <= 0) return nullptr;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    bool clipSiblings = (flags & DCX_CLIPSIBLINGS) || (w->style & WS_CLIPSIBLINGS);
    if (window) clipChildren = (flags & DCX_CLIPCHILDREN) != 0;  // a window DC covers the children
    Region vis = VisibleInStore(w, window, clipChildren, clipSiblings);
    RECT topRect = WindowRectOnScreen(top);
    RECT area = RectOffset(window ? WindowRectOnScreen(w) : ClientRectOnScreen(w), -topRect.left, -topRect.top);
    if (extraClip) {
      Region r = *extraClip;
      r.Offset(area.left, area.top);  // given in the window's (or client area's) own coordinates
      if (intersect)
        vis.Intersect(r);
      else
        vis.Subtract(r);
    }
    Surface& s = *top->surface;
    t.bits = reinterpret_cast<BYTE*>(s.Data());
    t.width = s.width;
    t.height = s.height;
    t.stride = s.width * 4;
    t.origin = POINT{area.left, area.top};
    t.clipped = true;
    t.clip = vis.Rects();
    rec.hwnd = hwnd;
    rec.top = top->self;
    rec.buffer = s.buffer;
    rec.touched = RectOffset(vis.Bounds(), topRect.left, topRect.top);
  }
  HDC dc = gdi::CreateDcForStore(t);
  if (!dc) return nullptr;
  auto l = LockState();
  Records()[dc] = rec;
  return dc;
}

// Ends a DC of the window layer; what it drew reaches the screen.
bool EndWindowDc(HDC dc) {
  DcRecord rec;
  {
    auto l = LockState();
    auto it = Records().find(dc);
    if (it == Records().end()) return false;
    rec = it->second;
    Records().erase(it);
  }
  DeleteDC(dc);
  if (rec.top && !RectEmpty(rec.touched)) StoreChanged(rec.top, rec.touched);
  return true;
}

void ShowWhatWindowDcsDrew() {
  std::vector<std::pair<HWND, RECT>> drawn;
  {
    auto l = LockState();
    for (auto& [dc, rec] : Records()) {
      if (!rec.hwnd || !rec.top) continue;
      const uint64_t uses = gdi::StoreUses(dc);
      if (uses == rec.uses) continue;
      rec.uses = uses;
      if (!RectEmpty(rec.touched)) drawn.emplace_back(rec.top, rec.touched);
    }
  }
  for (const auto& [top, area] : drawn) StoreChanged(top, area);
}

}  // namespace user

using namespace user;

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  if (!hwnd) {
    EnsureScreenStore();
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (dc) {
      auto l = LockState();
      Records()[dc] = DcRecord{};
    }
    return dc;
  }
  Region extra;
  const Region* extraClip = nullptr;
  bool intersect = false;
  if (flags & (DCX_EXCLUDERGN | DCX_INTERSECTRGN)) {
    extra = Region::FromHrgn(clip);
    extraClip = &extra;
    intersect = (flags & DCX_INTERSECTRGN) != 0;
  }
  if (flags & DCX_INTERSECTUPDATE) {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return nullptr;
    Region upd = w->update;
    if (flags & DCX_WINDOW) upd.Offset(w->client.left, w->client.top);
    if (extraClip && !intersect) {
      upd.Subtract(extra);  // visible - excluded, within the update
      extra = upd;
    } else if (extraClip) {
      extra.Intersect(upd);
    } else {
      extra = upd;
    }
    extraClip = &extra;
    intersect = true;
  }
  HDC dc = MakeWindowDc(hwnd, (flags & DCX_WINDOW) != 0, extraClip, intersect, flags);
  if (dc && (flags & DCX_VALIDATE) && (flags & DCX_INTERSECTUPDATE)) ValidateRect(hwnd, nullptr);
  return dc;
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }

HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND, HDC dc) {
  {
    auto l = LockState();
    auto it = Records().find(dc);
    if (it == Records().end()) return 0;
    if (!it->second.hwnd) {
      Records().erase(it);
      l.unlock();
      DeleteDC(dc);
      return 1;
    }
  }
  return EndWindowDc(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  Region update;
  bool erase, nc;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return nullptr;
    update = w->update;
    erase = w->eraseNeeded;
    nc = w->ncPaintNeeded;
    w->update.Clear();
    w->eraseNeeded = false;
    w->ncPaintNeeded = false;
    w->internalPaint = false;
    w->paintDone = true;
  }
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  HDC dc = MakeWindowDc(hwnd, false, &update, true, 0);
  if (!dc) return nullptr;
  ps->hdc = dc;
  ps->rcPaint = update.Bounds();
  ps->fErase = FALSE;
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  EndWindowDc(ps->hdc);
  return TRUE;
}

HWND WindowFromDC(HDC dc) {
  auto l = LockState();
  auto it = Records().find(dc);
  return it == Records().end() ? nullptr : it->second.hwnd;
}
