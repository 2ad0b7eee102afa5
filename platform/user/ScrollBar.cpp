// Scroll bars: the model and geometry shared by the ScrollBar control and the standard scroll
// bars of WS_HSCROLL / WS_VSCROLL windows, their drawing, the mouse loop that tracks arrows, pages
// and the thumb, and the scroll-bar functions (SetScrollInfo and its companions).
#include <algorithm>
#include <cstdint>

#include "platform/user/CommCtrlLists.h"
#include "platform/user/Controls.h"

namespace user {

namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFFE;  // auto-repeat while an arrow or the track is held

int Along(POINT p, bool vertical) { return vertical ? p.y : p.x; }

// The code sent for a pressed arrow or page area. The thumb has none here, since TrackScroll sends
// its codes itself together with a position.
int CodeFor(int part) {
  switch (part) {
    case kArrowBack: return SB_LINEUP;
    case kArrowForward: return SB_LINEDOWN;
    case kPageBack: return SB_PAGEUP;
    case kPageForward: return SB_PAGEDOWN;
    default: return -1;
  }
}

struct ScrollBarControl : ControlState {
  ScrollModel model;
  bool focused = false;
  ScrollBarControl() { model.max = 0; }
};

// Both lookups return shared ownership, so a caller that keeps the pointer keeps the model alive
// even if the window is destroyed while a message is being handled.
std::shared_ptr<ScrollBarControl> ControlOf(HWND h) { return WindowDataOf<ScrollBarControl>(h, &Wnd::control); }
std::shared_ptr<StandardScroll> StandardOf(HWND h) { return WindowDataOf<StandardScroll>(h, &Wnd::scroll); }

// Applies a SCROLLINFO to a model; the new position.
int Apply(ScrollModel& m, const SCROLLINFO& si) {
  // Range, page and position are taken in this order because each is limited by the one before. A
  // maximum below the minimum is raised to it.
  if (si.fMask & SIF_RANGE) {
    m.min = si.nMin;
    m.max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) {
    // Counted in 64 bits, because the full int range has more positions than an int can hold. A
    // page of 150 on 0..99 becomes 100.
    int64_t range = static_cast<int64_t>(m.max) - m.min + 1;
    m.page = static_cast<UINT>(std::min<int64_t>(si.nPage, range));
  } else if (si.fMask & SIF_RANGE) {
    // A new range without a new page still cuts the old page: 20 on a new range of 0..9 becomes
    // 10.
    int64_t range = static_cast<int64_t>(m.max) - m.min + 1;
    m.page = static_cast<UINT>(std::min<int64_t>(m.page, range));
  }
  if (si.fMask & SIF_POS) m.pos = si.nPos;
  // Runs even when no position was given, since a smaller range or larger page can leave the old
  // one too high. On 0..99 with page 10, position 95 becomes 90.
  ClampScroll(m);
  return m.pos;
}

// Writes just the fields the mask asks for and leaves the caller's other fields as they were.
void Fill(const ScrollModel& m, SCROLLINFO* si) {
  if (si->fMask & SIF_RANGE) {
    si->nMin = m.min;
    si->nMax = m.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = m.page;
  if (si->fMask & SIF_POS) si->nPos = m.pos;
  // Outside a drag there is no tracked position, so the settled one stands in for it.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = m.tracking ? m.trackPos : m.pos;
}

// Whether a standard bar is needed for its range and page.
bool Needed(const ScrollModel& m) {
  // A page that covers the whole range leaves nothing to scroll. On 0..99, page 100 needs no bar,
  // while page 99 does, with positions 0 and 1 to choose from. Page 0 means no page size, so the
  // range alone decides.
  return m.max > m.min && (m.page == 0 || static_cast<int64_t>(m.page) <= static_cast<int64_t>(m.max) - m.min);
}

void RedrawStandard(HWND h) {
  if (IsWindowVisible(h)) DrawNonClient(h);
}

void PaintControl(HWND h, ScrollBarControl& st, HDC dc) {
  DWORD style = WindowStyle(h);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH track = ControlColor(h, dc, WM_CTLCOLORSCROLLBAR);
  if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  DrawScrollBar(dc, st.model, rc, (style & SBS_VERT) != 0, !(style & WS_DISABLED), track);
}

}  // namespace

// The last position that still shows a full page: 90 on 0..99 with page 10, and 99 with page 0 or
// 1. It is never below the minimum, which ClampScroll relies on, as std::clamp needs its bounds in
// order.
int ScrollMaxPos(const ScrollModel& m) {
  int64_t top = static_cast<int64_t>(m.max) - std::max<int64_t>(static_cast<int64_t>(m.page) - 1, 0);
  return static_cast<int>(std::max<int64_t>(top, m.min));
}

void ClampScroll(ScrollModel& m) {
  m.pos = std::clamp(m.pos, m.min, ScrollMaxPos(m));
  m.trackPos = std::clamp(m.trackPos, m.min, ScrollMaxPos(m));
}

// Works out the parts of a bar in the coordinates of r. Drawing, hit testing and dragging all use
// this one layout, so what is seen and what is hit agree.
ScrollGeometry LayoutScrollBar(const ScrollModel& m, RECT r, bool vertical) {
  ScrollGeometry g;
  int start = vertical ? r.top : r.left, end = vertical ? r.bottom : r.right;
  int len = std::max(0, end - start);
  // In a short bar the arrows share the length and never overlap: with a length of 20 and a metric
  // of 17, each gets 10 and no track remains.
  int arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), len / 2);
  if (vertical) {
    g.arrowBack = RECT{r.left, start, r.right, start + arrow};
    g.arrowForward = RECT{r.left, end - arrow, r.right, end};
  } else {
    g.arrowBack = RECT{start, r.top, start + arrow, r.bottom};
    g.arrowForward = RECT{end - arrow, r.top, end, r.bottom};
  }
  g.trackStart = start + arrow;
  g.trackEnd = end - arrow;
  int trackLen = g.trackEnd - g.trackStart;
  int64_t range = static_cast<int64_t>(m.max) - m.min + 1;
  // The thumb takes the page's share of the track: page 10 of 100 positions on a track of 200
  // pixels gives 20. Without a page it has the system's fixed size.
  int thumb = m.page ? static_cast<int>(trackLen * static_cast<int64_t>(m.page) / std::max<int64_t>(range, 1))
                     : GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
  thumb = std::max(thumb, 8);
  g.thumbLength = thumb;
  int maxPos = ScrollMaxPos(m);
  // The thumb goes away when there is nothing to scroll, when the track cannot hold it with two
  // pixels to spare, or when both arrows are disabled.
  g.thumbShown = maxPos > m.min && trackLen >= thumb + 2 && !(m.disabled == ESB_DISABLE_BOTH);
  if (g.thumbShown) {
    // While dragged, the thumb follows the pointer through trackPos; pos stays as it is until the
    // program sets it.
    int pos = m.tracking && m.pressedPart == kThumb ? m.trackPos : m.pos;
    // Positions map onto the thumb's free travel, not the whole track. A track of 200 with a thumb
    // of 20 leaves 180, so position 45 of 0..90 lies 90 pixels in.
    int offset = static_cast<int>(static_cast<int64_t>(pos - m.min) * (trackLen - thumb) / std::max(1, maxPos - m.min));
    int a = g.trackStart + std::clamp(offset, 0, trackLen - thumb);
    g.thumb = vertical ? RECT{r.left, a, r.right, a + thumb} : RECT{a, r.top, a + thumb, r.bottom};
  }
  return g;
}

// Names the part under p, which must be in the coordinates of the layout. The arrows and the thumb
// are tested as rectangles, the rest of the track only along the bar's direction.
int ScrollHitPart(const ScrollGeometry& g, POINT p, bool vertical) {
  if (PtInRect(&g.arrowBack, p)) return kArrowBack;
  if (PtInRect(&g.arrowForward, p)) return kArrowForward;
  if (g.thumbShown && PtInRect(&g.thumb, p)) return kThumb;
  int c = Along(p, vertical);
  if (c < g.trackStart || c >= g.trackEnd) return kNoPart;
  // Without a thumb there is no before or after, so the track does not page.
  if (!g.thumbShown) return kNoPart;
  int thumbStart = vertical ? g.thumb.top : g.thumb.left;
  return c < thumbStart ? kPageBack : kPageForward;
}

void DrawScrollBar(HDC dc, const ScrollModel& m, RECT r, bool vertical, bool enabled, HBRUSH track) {
  ScrollGeometry g = LayoutScrollBar(m, r, vertical);
  // No thumb means nothing to scroll, so the arrows are then drawn as disabled too, whatever the
  // disabled bits say.
  bool backOff = !enabled || (m.disabled & ESB_DISABLE_LTUP) || !g.thumbShown;
  bool fwdOff = !enabled || (m.disabled & ESB_DISABLE_RTDN) || !g.thumbShown;
  DrawArrowBox(dc, g.arrowBack, vertical ? 0 : 2, m.tracking && m.pressedPart == kArrowBack, backOff);
  DrawArrowBox(dc, g.arrowForward, vertical ? 1 : 3, m.tracking && m.pressedPart == kArrowForward, fwdOff);
  RECT t = vertical ? RECT{r.left, g.trackStart, r.right, g.trackEnd} : RECT{g.trackStart, r.top, g.trackEnd, r.bottom};
  // A null brush selects the system's scroll-bar colour.
  if (t.right > t.left && t.bottom > t.top) FillRect(dc, &t, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
  if (m.tracking && (m.pressedPart == kPageBack || m.pressedPart == kPageForward) && g.thumbShown) {
    // The held page area is darkened: the whole track, cut off at the near edge of the thumb.
    RECT p = t;
    if (m.pressedPart == kPageBack) {
      if (vertical)
        p.bottom = g.thumb.top;
      else
        p.right = g.thumb.left;
    } else {
      if (vertical)
        p.top = g.thumb.bottom;
      else
        p.left = g.thumb.right;
    }
    FillRect(dc, &p, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  if (g.thumbShown && enabled) {
    RECT th = g.thumb;
    FillRect(dc, &th, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  }
}

// Runs a message loop of its own from the button press until the button is released, Escape is
// pressed, the capture is lost, the window goes or the thread quits. r and p are window
// coordinates when nonClient is set, otherwise client coordinates. The model is used by reference
// throughout, so the caller must keep its owner alive, as both callers do with a shared pointer.
void TrackScroll(HWND hwnd, ScrollModel& model, RECT r, bool vertical, bool nonClient, POINT p,
                 const std::function<void(int code, int pos)>& send, const std::function<void()>& redraw) {
  ScrollGeometry g = LayoutScrollBar(model, r, vertical);
  int part = ScrollHitPart(g, p, vertical);
  if (part == kNoPart) return;
  bool backOff = (model.disabled & ESB_DISABLE_LTUP) != 0, fwdOff = (model.disabled & ESB_DISABLE_RTDN) != 0;
  if ((part == kArrowBack && backOff) || (part == kArrowForward && fwdOff)) return;
  model.tracking = true;
  model.pressedPart = part;
  // A press on the thumb without any movement then reports the unchanged position at the end.
  model.trackPos = model.pos;
  // Where in the thumb it was taken: a press at 57 on a thumb that starts at 50 gives 7.
  // Subtracting this later keeps the thumb from jumping to the pointer.
  int grab = part == kThumb ? Along(p, vertical) - (vertical ? g.thumb.top : g.thumb.left) : 0;
  SetCapture(hwnd);
  redraw();
  // An arrow or page scrolls once at once, then waits 400 ms before it repeats, so a short click
  // makes a single step.
  if (part != kThumb) {
    send(CodeFor(part), 0);
    SetTimer(hwnd, kRepeatTimer, 400, nullptr);
  }
  POINT last = p;
  auto toLocal = [&](POINT screen) {
    if (nonClient) {
      RECT wr;
      GetWindowRect(hwnd, &wr);
      return POINT{screen.x - wr.left, screen.y - wr.top};
    }
    ScreenToClient(hwnd, &screen);
    return screen;
  };
  MSG msg;
  for (;;) {
    // Checked before each wait, because a handler run by send or by the dispatch below may have
    // taken the capture or destroyed the window.
    if (GetCapture() != hwnd || !IsWindow(hwnd)) break;
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has consumed the quit message, so it is posted again with its exit code for the
      // outer loop to end on.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    bool mouse = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                 (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) break;
    if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kRepeatTimer) {
      // Laid out afresh, as the program may have moved the position in answer to the last code.
      g = LayoutScrollBar(model, r, vertical);
      int now = ScrollHitPart(g, last, vertical);
      // Repeats only while the pointer is over the part first pressed. Paging thus stops once the
      // thumb reaches the pointer, and resumes if the pointer moves on past it.
      if (now == part) send(CodeFor(part), 0);
      // The same timer id replaces the running timer, so the first wait of 400 ms gives way to
      // steps of 50 ms.
      SetTimer(hwnd, kRepeatTimer, 50, nullptr);
      continue;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      last = toLocal(msg.pt);
      if (part == kThumb) {
        g = LayoutScrollBar(model, r, vertical);
        // The thumb's free travel, the same length that LayoutScrollBar maps positions onto.
        int trackLen = g.trackEnd - g.trackStart - g.thumbLength;
        int maxPos = ScrollMaxPos(model);
        int offset = Along(last, vertical) - grab - g.trackStart;
        int pos = model.min;
        // The reverse of the layout's mapping, rounded to the nearest position by adding half the
        // travel. With a travel of 180 and positions 0..90, an offset of 45 gives (45 * 90 + 90) /
        // 180 = 23. No travel leaves the minimum.
        if (trackLen > 0)
          pos = model.min +
                static_cast<int>(
                    (static_cast<int64_t>(std::clamp(offset, 0, trackLen)) * (maxPos - model.min) + trackLen / 2) /
                    trackLen);
        pos = std::clamp(pos, model.min, maxPos);
        // Pointer movement within one position sends nothing. The model is updated before the
        // send, so a handler that asks for SIF_TRACKPOS gets the new value.
        if (pos != model.trackPos) {
          model.trackPos = pos;
          send(SB_THUMBTRACK, pos);
          redraw();
        }
      }
      continue;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    // Other mouse messages are dropped, so that no window acts on them while the bar is held.
    // Everything else is dispatched, and the program goes on painting and running its timers.
    if (mouse) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  KillTimer(hwnd, kRepeatTimer);
  bool wasThumb = part == kThumb;
  int finalPos = model.trackPos;
  // Tracking ends before the closing messages, so a handler that reads or redraws the bar sees the
  // settled position. finalPos was saved for the message.
  model.tracking = false;
  model.pressedPart = kNoPart;
  // Released only while still held, since another window may have taken it.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  if (wasThumb) send(SB_THUMBPOSITION, finalPos);
  send(SB_ENDSCROLL, 0);
  // Asked again, because the handlers of the two sends may have destroyed the window.
  if (IsWindow(hwnd)) redraw();
}

// The bars lie just outside the client area, to its right and below it, in window coordinates. The
// result is empty when the window is gone or lacks the style.
RECT StandardScrollRect(HWND hwnd, int bar) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return RECT{};
  const RECT& c = w->client;
  if (bar == SB_VERT && (w->style & WS_VSCROLL))
    return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  if (bar == SB_HORZ && (w->style & WS_HSCROLL))
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return RECT{};
}

void DrawStandardScrollBars(HWND hwnd, HDC dc) {
  DWORD style = WindowStyle(hwnd);
  if (!(style & (WS_HSCROLL | WS_VSCROLL))) return;
  auto st = StandardOf(hwnd);
  if (!st) return;
  bool enabled = !(style & WS_DISABLED);
  HBRUSH track = GetSysColorBrush(COLOR_SCROLLBAR);
  RECT v = StandardScrollRect(hwnd, SB_VERT), hz = StandardScrollRect(hwnd, SB_HORZ);
  if (!IsRectEmpty(&v)) DrawScrollBar(dc, st->vert, v, true, enabled, track);
  if (!IsRectEmpty(&hz)) DrawScrollBar(dc, st->horz, hz, false, enabled, track);
  // With both bars present, the square where they meet belongs to neither and is filled
  // separately.
  if (!IsRectEmpty(&v) && !IsRectEmpty(&hz)) {
    RECT corner{v.left, hz.top, v.right, hz.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TrackStandardScroll(HWND hwnd, int hit, POINT screen) {
  auto st = StandardOf(hwnd);
  if (!st) return;
  bool vertical = hit == HTVSCROLL;
  RECT r = StandardScrollRect(hwnd, vertical ? SB_VERT : SB_HORZ);
  if (IsRectEmpty(&r)) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // Relative to the window's corner, to match StandardScrollRect.
  POINT p{screen.x - wr.left, screen.y - wr.top};
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  TrackScroll(
      hwnd, vertical ? st->vert : st->horz, r, vertical, true, p,
      [&](int code, int pos) { SendMessage(hwnd, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), 0); },
      [&]() { RedrawStandard(hwnd); });
}

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Held until the message is done: TrackScroll works on st.model while the parent's handlers run,
  // and these may destroy the control.
  auto sp = ControlOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ScrollBarControl& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  DWORD style = WindowStyle(h);
  bool vertical = (style & SBS_VERT) != 0;
  auto redraw = [&]() {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
  };
  // User input never sets the position directly. The parent is told, and moves the bar with
  // SetScrollInfo or SetScrollPos if it agrees.
  auto toParent = [&](int code, int pos) {
    HWND parent = NotifyTarget(h);
    if (parent)
      SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(h));
  };
  switch (msg) {
    // Keeps a dialog from using the arrow keys to move the focus, so that they reach WM_KEYDOWN
    // below.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { PaintControl(h, st, dc); });
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFOCUS: st.focused = true; return 0;
    case WM_KILLFOCUS: st.focused = false; return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair comes as a double-click and must scroll like the first.
    case WM_LBUTTONDBLCLK: {
      if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) return 0;
      if ((style & WS_TABSTOP) && GetFocus() != h) SetFocus(h);
      RECT rc;
      GetClientRect(h, &rc);
      TrackScroll(h, st.model, rc, vertical, false, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, toParent,
                  redraw);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = -1;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code < 0) return DefWindowProc(h, msg, wParam, lParam);
      toParent(code, 0);
      // Each key press is a complete scroll of its own, so the end follows at once.
      toParent(SB_ENDSCROLL, 0);
      return 0;
    }
    case SBM_SETPOS: {
      int old = st.model.pos;
      st.model.pos = static_cast<int>(wParam);
      ClampScroll(st.model);
      if (lParam) redraw();
      // The answer is the position before the change, as for the range messages below;
      // SBM_SETSCROLLINFO answers with the new one.
      return old;
    }
    case SBM_GETPOS: return st.model.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = st.model.pos;
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      Apply(st.model, si);
      if (msg == SBM_SETRANGEREDRAW) redraw();
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<LPINT>(wParam) = st.model.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = st.model.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      if (!lParam) return st.model.pos;
      int pos = Apply(st.model, *reinterpret_cast<const SCROLLINFO*>(lParam));
      if (wParam) redraw();
      return pos;
    }
    case SBM_GETSCROLLINFO:
      if (!lParam) return FALSE;
      Fill(st.model, reinterpret_cast<SCROLLINFO*>(lParam));
      return TRUE;
    case SBM_ENABLE_ARROWS:
      st.model.disabled = static_cast<UINT>(wParam);
      redraw();
      return TRUE;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user

using namespace user;

// Updates a control through a message and a standard bar directly in its model. The result is the
// position after limiting, or 0 when there is no such bar.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info) return 0;
  if (bar == SB_CTL)
    return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  auto st = StandardOf(hwnd);
  if (!st) return 0;
  ScrollModel& m = bar == SB_VERT ? st->vert : st->horz;
  int pos = Apply(m, *info);
  // A new range or page also decides whether a standard bar is seen. On 0..9 with page 10 it is
  // hidden, or with SIF_DISABLENOSCROLL kept in view but disabled. A change of position alone
  // leaves this untouched.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    bool need = Needed(m);
    if (!need && (info->fMask & SIF_DISABLENOSCROLL)) {
      m.disabled = ESB_DISABLE_BOTH;
      ShowScrollBar(hwnd, bar, TRUE);
    } else {
      // Undoes an earlier disabling, which would otherwise keep the thumb hidden although there is
      // something to scroll again.
      if (need) m.disabled = ESB_ENABLE_BOTH;
      ShowScrollBar(hwnd, bar, need ? TRUE : FALSE);
    }
  }
  if (redraw) RedrawStandard(hwnd);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
  auto st = StandardOf(hwnd);
  if (!st) return FALSE;
  Fill(bar == SB_VERT ? st->vert : st->horz, info);
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
  // The old position is read first, since SetScrollInfo returns the new one.
  if (!GetScrollInfo(hwnd, bar, &old)) return 0;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // A result of 0 can be a real position or a failure; GetScrollInfo tells them apart.
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!IsWindow(hwnd)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // For a standard bar this can also show or hide it: a range of 0..0 hides it.
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  // Either pointer may be null, and on failure neither target is written.
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

// Shows or hides a standard bar by its window style bit, and a control as a window.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = bar == SB_VERT   ? WS_VSCROLL
               : bar == SB_HORZ ? WS_HSCROLL
               : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                                : 0;
  if (!bits || !IsWindow(hwnd)) return FALSE;
  DWORD style = WindowStyle(hwnd);
  if (show) {
    auto st = StandardOf(hwnd);
    if (st) bits &= ~st->withdrawn;  // a withdrawn flat bar stays off
  }
  DWORD next = show ? (style | bits) : (style & ~bits);
  // SetScrollInfo comes here on every change of range or page, so an unchanged style must not cost
  // a new frame.
  if (next == style) return TRUE;
  SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(next));
  // Moves and sizes nothing; SWP_FRAMECHANGED has the client area worked out anew, as the bar
  // takes its room from it.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
  auto st = StandardOf(hwnd);
  if (!st) return FALSE;
  if (bar == SB_VERT || bar == SB_BOTH) st->vert.disabled = arrows;
  if (bar == SB_HORZ || bar == SB_BOTH) st->horz.disabled = arrows;
  RedrawStandard(hwnd);
  return TRUE;
}

BOOL InitializeFlatSB(HWND hwnd) {
  auto st = StandardOf(hwnd);
  if (!st) return FALSE;
  // Until this is set, FlatSB_EnableScrollBar acts just as EnableScrollBar does.
  st->flat = true;
  return TRUE;
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  auto st = StandardOf(hwnd);
  if (!st) return FALSE;
  if (!st->flat) return EnableScrollBar(hwnd, static_cast<UINT>(bar), arrows);
  const DWORD bits = bar == SB_VERT   ? WS_VSCROLL
                     : bar == SB_HORZ ? WS_HSCROLL
                     : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                                      : 0;
  if (!bits) return FALSE;
  if (arrows == ESB_DISABLE_BOTH) {
    // Disabling both arrows of a flat bar removes it from view. The bit is set before hiding, so a
    // SetScrollInfo call made while the window adjusts cannot bring the bar back.
    st->withdrawn |= bits;
    ShowScrollBar(hwnd, bar, FALSE);
    return TRUE;
  }
  // Lifts the block only; the bar comes back into view with the next ShowScrollBar or
  // SetScrollInfo that asks for it.
  st->withdrawn &= ~bits;
  return EnableScrollBar(hwnd, static_cast<UINT>(bar), arrows);
}
