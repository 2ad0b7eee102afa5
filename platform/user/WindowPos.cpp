// Positions, sizes, z-order and visibility; the non-client frame; coordinate mapping and the
// windows under a point.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/user/IconFile.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

int FrameWidth(DWORD style, DWORD exStyle) {
  int n = 0;
  if (style & WS_THICKFRAME)
    n = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    n = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    n = GetSystemMetrics(SM_CXBORDER);
  return n;
}

// Where a window goes when it is maximised: its parent's client area (for a top-level window the
// screen's work area, the desktop's panels left out), with the frame outside it so that the caption
// and client area fill the space.
RECT MaximizedRect(const Wnd* w) {
  RECT area;
  if (IsTopLevel(w)) {
    area = GetScreen().WorkArea();
  } else {
    const Wnd* p = Find(w->parent);
    area = p ? RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top} : RECT{};
  }
  int f = FrameWidth(w->style, w->exStyle);
  return RECT{area.left - f, area.top - f, area.right + f, area.bottom + f};
}

// The top-level windows that `owner` owns (through itself or one of its children, which stand for
// it), in z-order; none already in `seen`, which they join. Lock held.
std::vector<HWND> OwnedBy(HWND owner, std::vector<HWND>& seen) {
  std::vector<HWND> out;
  for (HWND h : Desktop()->children) {
    const Wnd* w = Find(h);
    if (!w || w->destroying || !w->owner || !IsDescendant(owner, w->owner)) continue;
    if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
    seen.push_back(h);
    out.push_back(h);
  }
  return out;
}

// A window that is minimised hides the windows it owns, and the windows they own in turn (a tip of
// a dialog of the main window goes with them), as Windows hides a minimised window's pop-ups. Each
// hears WM_SHOWWINDOW with SW_PARENTCLOSING and is marked to come back with its owner. Windows
// below one that is already hidden stay as they are. The active one goes last, so that the
// activation it leaves goes to none of the others. A window of another thread is hidden at once
// without waiting for its thread (the quiz page of a play composing its pictures, which takes no
// messages meanwhile), as ShowWindowAsync would have it: it hears of it when its thread next takes
// its messages.
void HideOwnedWithOwner(HWND owner) {
  std::vector<HWND> hide;
  {
    auto l = LockState();
    std::vector<HWND> seen{owner};
    std::vector<HWND> owners{owner};
    for (size_t i = 0; i < owners.size(); ++i)
      for (HWND h : OwnedBy(owners[i], seen))
        if (Find(h)->style & WS_VISIBLE) owners.push_back(h);
    hide.assign(owners.begin() + 1, owners.end());
    auto active = std::find(hide.begin(), hide.end(), S().active);
    if (active != hide.end()) std::rotate(active, active + 1, hide.end());
  }
  for (HWND h : hide) {
    if (!IsWindowVisible(h)) continue;
    SendNotifyMessage(h, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
    {
      auto l = LockState();
      const Wnd* w = FindAlive(h);
      if (!w || !(w->style & WS_VISIBLE)) continue;  // gone or hidden by its own hand meanwhile
    }
    PlaceWindow(h, nullptr, 0, 0, 0, 0,
                SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    auto l = LockState();
    if (Wnd* w = FindAlive(h); w && !(w->style & WS_VISIBLE)) w->hiddenWithOwner = true;
  }
}

// A window that shows again, not minimised (restored, shown normal or maximised, or shown after the
// program hid it), shows again the windows hidden with a minimised owner below it, owners first,
// each with WM_SHOWWINDOW and SW_PARENTOPENING, at its place in the z-order and without the
// activation. Those below an owner that is still minimised or hidden (it, or one above it) wait for
// it to show (the program's own show or hide of a window ends its wait). When the restore activates
// and the owner is disabled (a modal dialog it owns is open), that dialog takes the activation the
// owner cannot. A window of another thread is shown at once without waiting for its thread, as it
// was hidden.
void ShowOwnedWithOwner(HWND owner, bool activating) {
  std::vector<HWND> seen{owner};
  std::vector<HWND> owners{owner};
  {
    // Under an owner of its own that is still minimised or hidden, they wait for that one.
    auto l = LockState();
    std::vector<HWND> above{owner};
    for (const Wnd* w = Find(owner); w && w->owner;) {
      const Wnd* o = FindAlive(w->owner);
      if (!o || std::find(above.begin(), above.end(), o->self) != above.end()) break;
      if ((o->style & WS_MINIMIZE) || !(o->style & WS_VISIBLE)) owners.clear();
      above.push_back(o->self);
      w = o;
    }
  }
  for (size_t i = 0; i < owners.size(); ++i) {
    std::vector<HWND> owned;
    {
      auto l = LockState();
      const Wnd* o = Find(owners[i]);
      if (!o || (o->style & WS_MINIMIZE) || !(o->style & WS_VISIBLE)) continue;
      owned = OwnedBy(owners[i], seen);
    }
    for (HWND h : owned) {
      owners.push_back(h);
      {
        auto l = LockState();
        const Wnd* w = FindAlive(h);
        if (!w || !w->hiddenWithOwner || (w->style & WS_VISIBLE)) continue;
      }
      SendNotifyMessage(h, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
      {
        auto l = LockState();
        const Wnd* w = FindAlive(h);
        if (!w || !w->hiddenWithOwner || (w->style & WS_VISIBLE)) continue;  // its own hand came first
      }
      PlaceWindow(h, nullptr, 0, 0, 0, 0,
                  SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    }
  }
  if (!activating) return;
  if (HWND popup = EnabledPopupOf(owner)) Activate(popup, WA_ACTIVE);
}

HWND HitIn(Wnd* parent, POINT pt, const std::vector<HWND>& skip) {
  for (HWND c : parent->children) {
    Wnd* w = Find(c);
    if (!w || w->destroying || !(w->style & WS_VISIBLE)) continue;
    if (std::find(skip.begin(), skip.end(), c) != skip.end()) continue;
    RECT r = WindowRectOnScreen(w);
    if (!RectContains(r, pt)) continue;
    if (w->hasShape && !w->shape.Contains(POINT{pt.x - r.left, pt.y - r.top})) continue;
    bool top = IsTopLevel(w);
    if (top && (w->exStyle & WS_EX_LAYERED) && (w->exStyle & WS_EX_TRANSPARENT)) continue;  // click-through
    if (w->style & WS_DISABLED) return top ? c : parent->self;
    if (RectContains(ClientRectOnScreen(w), pt))
      if (HWND deeper = HitIn(w, pt, skip)) return deeper;
    return c;
  }
  return nullptr;
}

}  // namespace

HWND EnabledPopupOf(HWND owner) {
  auto l = LockState();
  std::vector<HWND> seen{owner};
  for (HWND at = owner;;) {
    const Wnd* w = FindAlive(at);
    if (!w) return nullptr;
    if (!(w->style & WS_DISABLED)) return at == owner ? nullptr : at;
    HWND next = nullptr;
    for (HWND h : Desktop()->children) {
      const Wnd* o = Find(h);
      if (o && !o->destroying && o->owner == at && (o->style & WS_VISIBLE) && !(o->style & WS_MINIMIZE) &&
          !(o->exStyle & WS_EX_NOACTIVATE) && std::find(seen.begin(), seen.end(), h) == seen.end()) {
        next = h;
        break;
      }
    }
    if (!next) return nullptr;
    seen.push_back(next);
    at = next;
  }
}

RECT NonClientInsets(DWORD style, DWORD exStyle) {
  int f = FrameWidth(style, exStyle);
  if (exStyle & WS_EX_CLIENTEDGE) f += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) f += GetSystemMetrics(SM_CXBORDER);
  RECT in{f, f, f, f};
  if (HasCaption(style)) in.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

HWND HitWindow(POINT screen, const std::vector<HWND>& skip) { return HitIn(Desktop(), screen, skip); }

LRESULT DefaultHitTest(HWND hwnd, POINT pt) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return HTNOWHERE;
  RECT r = WindowRectOnScreen(w);
  if (!RectContains(r, pt)) return HTNOWHERE;
  RECT c = ClientRectOnScreen(w);
  if (RectContains(c, pt)) return HTCLIENT;
  int f = FrameWidth(w->style, w->exStyle);
  bool sizable = (w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE));
  if (pt.x < r.left + f || pt.x >= r.right - f || pt.y < r.top + f || pt.y >= r.bottom - f) {
    if (!sizable) return HTBORDER;
    int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = pt.x < r.left + corner, right = pt.x >= r.right - corner;
    bool top = pt.y < r.top + corner, bottom = pt.y >= r.bottom - corner;
    bool onLeft = pt.x < r.left + f, onRight = pt.x >= r.right - f;
    bool onTop = pt.y < r.top + f, onBottom = pt.y >= r.bottom - f;
    if ((onTop && left) || (onLeft && top)) return HTTOPLEFT;
    if ((onTop && right) || (onRight && top)) return HTTOPRIGHT;
    if ((onBottom && left) || (onLeft && bottom)) return HTBOTTOMLEFT;
    if ((onBottom && right) || (onRight && bottom)) return HTBOTTOMRIGHT;
    if (onLeft) return HTLEFT;
    if (onRight) return HTRIGHT;
    if (onTop) return HTTOP;
    return HTBOTTOM;
  }
  if (HasCaption(w->style)) {
    int capTop = r.top + f;
    int capH = GetSystemMetrics((w->exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (pt.y >= capTop && pt.y < capTop + capH) {
      int right = r.right - f;
      int bw = GetSystemMetrics(SM_CXSIZE);
      if (w->style & WS_SYSMENU) {
        if (pt.x >= right - bw) return HTCLOSE;
        right -= bw;
        if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
          if (pt.x >= right - bw) return HTMAXBUTTON;
          right -= bw;
          if (pt.x >= right - bw) return HTMINBUTTON;
        }
        if (!(w->exStyle & WS_EX_TOOLWINDOW) && pt.x < r.left + f + GetSystemMetrics(SM_CXSMICON) + 2) return HTSYSMENU;
      }
      return HTCAPTION;
    }
  }
  if ((w->style & WS_VSCROLL) && pt.x >= c.right && pt.y >= c.top && pt.y < c.bottom) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && pt.y >= c.bottom && pt.x >= c.left && pt.x < c.right) return HTHSCROLL;
  return HTBORDER;
}

void SyncSurface(HWND hwnd) {
  Screen& screen = GetScreen();
  bool drop = false, changed = false, shown = false, wasShown = false;
  RECT rect{}, oldRect{};
  HICON icon = nullptr;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    if (!IsTopLevel(w) || w->destroying) {
      drop = w->surfaceMade && !IsTopLevel(w);
      w->surface.reset();
      w->surfaceMade = false;
      if (!drop) return;
    } else {
      if (!w->surface) w->surface = std::make_unique<Surface>();
      // The store covers the window, up to a size that no screen shows: a window made absurdly
      // large keeps a bounded store and draws only into that part.
      constexpr int kMaxStore = 4096;
      w->surface->Resize(std::min(w->rect.right - w->rect.left, kMaxStore),
                         std::min(w->rect.bottom - w->rect.top, kMaxStore));
      const bool create = !w->surfaceMade;
      w->surfaceMade = true;
      if (create) icon = w->iconBig ? w->iconBig : w->iconSmall;
      rect = w->rect;
      oldRect = w->screenRect;
      wasShown = w->screenShown && !create;
      shown = (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
      const BYTE alpha = (w->exStyle & WS_EX_LAYERED) ? w->alpha : 255;
      changed = create || std::memcmp(&rect, &w->screenRect, sizeof rect) != 0 || shown != w->screenShown ||
                alpha != w->screenAlpha;
      w->screenRect = rect;
      w->screenShown = shown;
      w->screenAlpha = alpha;
    }
  }
  if (drop) {
    screen.Destroy(hwnd);
    return;
  }
  if (auto picture = IconPictureOf(icon)) screen.SetIcon(hwnd, std::move(picture));
  // The display follows the layer in one pass, whatever else changed with this.
  screen.OutOfLine();
  if (!changed) return;
  screen.Present(hwnd);
  if (wasShown) ComposeScreen(oldRect);
  if (shown) ComposeScreen(rect);
}

BOOL PlaceWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  const bool async = (flags & SWP_ASYNCWINDOWPOS) && (flags & SWP_NOSIZE) && !(flags & SWP_FRAMECHANGED);
  flags &= ~SWP_ASYNCWINDOWPOS;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  // A window of another thread placed without waiting for that thread: placed here and now, it
  // hears WM_WINDOWPOSCHANGED when its thread next takes its messages.
  bool tellLater = false;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || hwnd == S().desktop) return FALSE;
    tellLater = async && w->threadId != CurrentThreadId();
    if (tellLater) wp.flags |= SWP_NOSENDCHANGING;
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  flags = wp.flags;
  RECT oldRect, newRect, oldClient;
  RECT oldScreen, newScreen;
  bool wasVisible, nowVisible, topLevel, sized, showsAgain = false;
  HWND top;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    oldRect = w->rect;
    oldClient = w->client;
    oldScreen = WindowRectOnScreen(w);
    wasVisible = ReallyVisible(w);
    newRect = oldRect;
    if (!(flags & SWP_NOMOVE))
      newRect = RECT{wp.x, wp.y, wp.x + (oldRect.right - oldRect.left), wp.y + (oldRect.bottom - oldRect.top)};
    if (!(flags & SWP_NOSIZE)) {
      newRect.right = newRect.left + std::max(wp.cx, 0);
      newRect.bottom = newRect.top + std::max(wp.cy, 0);
    }
    sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
            (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
    topLevel = IsTopLevel(w);
  }
  RECT newClient = oldClient;
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = RectOffset(oldClient, oldRect.left, oldRect.top);
    p.lppos = &wp;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = RectOffset(p.rgrc[0], -newRect.left, -newRect.top);
    newClient.right = std::max(newClient.right, newClient.left);
    newClient.bottom = std::max(newClient.bottom, newClient.top);
  }
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    w->rect = newRect;
    w->client = newClient;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = newRect;
    if (!(flags & SWP_NOZORDER)) {
      if (topLevel && wp.hwndInsertAfter == HWND_TOPMOST) SetTopmostWithOwned(hwnd, true);
      if (topLevel && wp.hwndInsertAfter == HWND_NOTOPMOST) SetTopmostWithOwned(hwnd, false);
      if (Wnd* p = Find(w->parent)) InsertChild(p, hwnd, wp.hwndInsertAfter);
    }
    const bool wasShown = (w->style & WS_VISIBLE) != 0;
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    showsAgain = topLevel && !wasShown && (w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE);
    // Shown or hidden by the program, it no longer waits for its owner's restore.
    if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) w->hiddenWithOwner = false;
    nowVisible = ReallyVisible(w);
    newScreen = WindowRectOnScreen(w);
    top = TopLevelOf(w)->self;
    if (oldClient.right - oldClient.left == newClient.right - newClient.left &&
        oldClient.bottom - oldClient.top == newClient.bottom - newClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    if (oldRect.left + oldClient.left == newRect.left + newClient.left &&
        oldRect.top + oldClient.top == newRect.top + newClient.top)
      wp.flags |= SWP_NOCLIENTMOVE;
    wp.x = newRect.left;
    wp.y = newRect.top;
    wp.cx = newRect.right - newRect.left;
    wp.cy = newRect.bottom - newRect.top;
  }
  if (topLevel) SyncSurface(hwnd);
  if (topLevel && nowVisible && !(flags & SWP_NOZORDER)) ComposeScreen(newScreen);
  bool moved = oldRect.left != newRect.left || oldRect.top != newRect.top;
  bool zChanged = !(flags & SWP_NOZORDER);
  if (!(flags & SWP_NOREDRAW) || wasVisible != nowVisible) {
    if (topLevel) {
      // A top-level window carries its store along; it repaints when its size or frame changes
      // or when it appears.
      if (nowVisible && (sized || (flags & SWP_FRAMECHANGED) || !wasVisible)) InvalidateScreenArea(top, newScreen);
    } else {
      if (wasVisible && (moved || sized || !nowVisible)) InvalidateScreenArea(top, oldScreen);
      if (nowVisible && (moved || sized || !wasVisible || zChanged || (flags & SWP_FRAMECHANGED)))
        InvalidateScreenArea(top, newScreen);
    }
  }
  if (tellLater) {
    auto told = std::make_shared<WINDOWPOS>(wp);
    const LPARAM at = reinterpret_cast<LPARAM>(told.get());
    SendNotice(hwnd, WM_WINDOWPOSCHANGED, 0, at, NoticeExtras{std::move(told)});
  } else {
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  }
  if (flags & SWP_HIDEWINDOW) {
    bool active;
    {
      auto l = LockState();
      active = S().active == hwnd;
    }
    if (active) ActivateOther(hwnd);
  } else if (topLevel && nowVisible && !(flags & SWP_NOACTIVATE)) {
    bool noActivate;
    {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      noActivate = !w || (w->exStyle & WS_EX_NOACTIVATE) || (w->style & WS_DISABLED);
    }
    if (!noActivate) Activate(hwnd, WA_ACTIVE);
  }
  // Shown again, it brings back the windows hidden with a minimised owner below it.
  if (showsAgain) ShowOwnedWithOwner(hwnd, false);
  return TRUE;
}

void ShowWithNewOwner(HWND hwnd) {
  HWND owner;
  {
    auto l = LockState();
    const Wnd* w = FindAlive(hwnd);
    if (!w || !w->hiddenWithOwner || (w->style & WS_VISIBLE)) return;
    owner = w->owner;
  }
  if (owner) {
    ShowOwnedWithOwner(owner, false);
    return;
  }
  // With no owner left, nothing keeps it hidden.
  SendNotifyMessage(hwnd, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
  {
    auto l = LockState();
    const Wnd* w = FindAlive(hwnd);
    if (!w || !w->hiddenWithOwner || (w->style & WS_VISIBLE)) return;
  }
  PlaceWindow(hwnd, nullptr, 0, 0, 0, 0,
              SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

}  // namespace user

using namespace user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return PlaceWindow(hwnd, insertAfter, x, y, cx, cy, flags & ~SWP_ASYNCWINDOWPOS);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible, child, minimized, maximized, active;
  RECT normal, maxRect;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || hwnd == S().desktop) return FALSE;
    w->hiddenWithOwner = false;  // the program's own show or hide
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = !IsTopLevel(w);
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
    normal = w->normalRect;
    maxRect = MaximizedRect(w);
    active = S().active == hwnd;
  }
  UINT noAct = child ? SWP_NOACTIVATE : 0;
  auto setState = [&](DWORD add, DWORD remove) {
    auto l = LockState();
    if (Wnd* w = Find(hwnd)) {
      if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = w->rect;
      w->style = (w->style & ~remove) | add;
      if (add & WS_MAXIMIZE) w->restoreToMaximized = false;
      if (add & WS_MINIMIZE) w->restoreToMaximized = (remove & WS_MAXIMIZE) && maximized;
    }
  };
  auto showing = [&] {
    if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  };
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (active ? 0 : SWP_NOACTIVATE));
      break;
    case SW_SHOWMAXIMIZED:
      showing();
      setState(WS_MAXIMIZE, WS_MINIMIZE);
      SetWindowPos(hwnd, HWND_TOP, maxRect.left, maxRect.top, maxRect.right - maxRect.left,
                   maxRect.bottom - maxRect.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED | noAct);
      if (minimized) ShowOwnedWithOwner(hwnd, !child);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      setState(WS_MINIMIZE, WS_MAXIMIZE);
      int m = -32000;
      SetWindowPos(hwnd, nullptr, m, m, 160, 24, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      if (!minimized) HideOwnedWithOwner(hwnd);
      bool stillActive;
      {
        auto l = LockState();
        stillActive = S().active == hwnd;
      }
      if (stillActive) ActivateOther(hwnd);
      break;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      UINT act = (cmd == SW_SHOWNOACTIVATE) ? SWP_NOACTIVATE : noAct;
      showing();
      bool restoreMax;
      {
        auto l = LockState();
        Wnd* w = Find(hwnd);
        restoreMax = w && w->restoreToMaximized && minimized && cmd == SW_RESTORE;
      }
      if (restoreMax) {
        setState(WS_MAXIMIZE, WS_MINIMIZE);
        SetWindowPos(hwnd, HWND_TOP, maxRect.left, maxRect.top, maxRect.right - maxRect.left,
                     maxRect.bottom - maxRect.top, SWP_SHOWWINDOW | SWP_FRAMECHANGED | act);
      } else if (minimized || maximized) {
        {
          auto l = LockState();
          if (Wnd* w = Find(hwnd)) w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
        SetWindowPos(hwnd, HWND_TOP, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | act);
      } else {
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | act | (child ? SWP_NOZORDER : 0));
      }
      if (minimized) ShowOwnedWithOwner(hwnd, !(act & SWP_NOACTIVATE));
      break;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    default: {
      UINT act = (cmd == SW_SHOWNA) ? SWP_NOACTIVATE : noAct;
      if (wasVisible && (act & SWP_NOACTIVATE)) break;
      showing();
      SetWindowPos(
          hwnd, HWND_TOP, 0, 0, 0, 0,
          SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | act | (child || (act & SWP_NOACTIVATE) ? SWP_NOZORDER : 0));
      break;
    }
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  GetScreen();
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  *rect = WindowRectOnScreen(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) return FALSE;
  GetScreen();
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  if (!wp) return FALSE;
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = w->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  wp->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
  wp->ptMinPosition = w->minPos;
  wp->ptMaxPosition = w->maxPos;
  wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  if (!wp) return FALSE;
  UINT cmd = wp->showCmd;
  bool wasMinimized;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    wasMinimized = (w->style & WS_MINIMIZE) != 0;
    w->normalRect = wp->rcNormalPosition;
    if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
    w->maxPos = wp->ptMaxPosition;
    w->restoreToMaximized = (wp->flags & WPF_RESTORETOMAXIMIZED) != 0;
    bool special = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE ||
                   cmd == SW_SHOWMAXIMIZED || cmd == SW_FORCEMINIMIZE;
    if (special) {
      l.unlock();
      ShowWindow(hwnd, static_cast<int>(cmd));
      return TRUE;
    }
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  }
  const RECT& r = wp->rcNormalPosition;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (cmd != SW_HIDE || IsWindowVisible(hwnd)) ShowWindow(hwnd, static_cast<int>(cmd));
  if (wasMinimized) ShowOwnedWithOwner(hwnd, cmd != SW_HIDE && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA);
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = NonClientInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

namespace {

// Moves a point by a window's client origin on the screen, forwards (+1) or back (-1).
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT point, int sign) {
  if (!point) return FALSE;
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x += sign * o.x;
  point->y += sign * o.y;
  return TRUE;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, -1); }

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  auto l = LockState();
  Wnd* f = from ? Find(from) : Desktop();
  Wnd* t = to ? Find(to) : Desktop();
  if (!f || !t) return 0;
  POINT a = ClientOriginOnScreen(f), b = ClientOriginOnScreen(t);
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<SHORT>(dx), static_cast<SHORT>(dy));
}

HWND WindowFromPoint(POINT point) {
  GetScreen();
  auto l = LockState();
  HWND h = HitWindow(point);
  return h;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  auto l = LockState();
  Wnd* p = Find(parent);
  if (!p) return nullptr;
  RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!RectContains(client, point)) return nullptr;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (!w) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
    if (!RectContains(w->rect, point)) continue;
    if (w->hasShape && !w->shape.Contains(POINT{point.x - w->rect.left, point.y - w->rect.top})) continue;
    return c;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }
