// The trackbar (msctls_trackbar32): a horizontal or vertical channel with a thumb, ticks, line
// and page steps, dragging with the mouse captured, and the TB_ codes in WM_HSCROLL / WM_VSCROLL.
#include <algorithm>
#include <cstdint>

#include "platform/user/Controls.h"

namespace user {

namespace {

// Maps a value range onto a line of pixels and back, and reports changes to the parent as scroll
// messages. Painting, hit testing and dragging take their rectangles from one layout, computed
// afresh from the window size, style and state, so they agree without a cache. A press starts a
// drag or a run of page steps, held in the state's mode until one common routine ends it. Messages
// to the parent are synchronous and may destroy the control, hence the window checks after several
// of them. The range must stay ordered and the position inside it, which the range and position
// setters see to.
constexpr UINT_PTR kPageTimer = 0xFFFD;

// Holds min <= pos <= max; FixRange, SetPosition and TBM_SETPOS keep it so. Ticks and selection
// are not adjusted when the range changes.
struct TrackbarState : ControlState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  bool pageSet = false;  // the page size was set: a new range keeps it
  int ticFreq = 1;
  // Ticks added one by one with TBM_SETTIC; the two ends and the automatic ticks are worked out
  // when needed.
  std::vector<int> tics;
  int selStart = 0, selEnd = 0;
  int thumbLength = 0;  // 0: from the control's size
  bool focused = false;
  enum Mode { kIdle, kDrag, kPage } mode = kIdle;
  int grab = 0;  // cursor offset inside the thumb while dragging
  int pageCode = 0;
  // Where the mouse is while paging; OnMouseMove updates it and PageStep reads it.
  POINT pagePoint{};
};

std::shared_ptr<TrackbarState> StateOf(HWND h) { return WindowDataOf<TrackbarState>(h, &Wnd::control); }

bool Vertical(DWORD style) { return (style & TBS_VERT) != 0; }

// The rectangles are in client coordinates; for a vertical trackbar, start and end run downward.
struct Geometry {
  RECT channel{};
  RECT thumb{};
  int start = 0, end = 0;  // the thumb centre's travel along the channel
};

Geometry Layout(HWND h, const TrackbarState& st) {
  DWORD style = WindowStyle(h);
  bool vert = Vertical(style);
  RECT rc;
  GetClientRect(h, &rc);
  int along = vert ? rc.bottom - rc.top : rc.right - rc.left;
  int across = vert ? rc.right - rc.left : rc.bottom - rc.top;
  bool ticks = !(style & TBS_NOTICKS);
  // Unless set by hand, the thumb takes the room left after margins and a tick strip, held between
  // 8 and 20: a control 24 high with ticks gives 24 - 4 - 6 = 14.
  int thumbAcross = st.thumbLength > 0 ? st.thumbLength : std::clamp(across - 4 - (ticks ? 6 : 0), 8, 20);
  int thumbAlong = 11;
  // Ticks on the top or left side push the thumb 6 pixels inward to make room.
  int topTicks = ticks && (style & (TBS_TOP | TBS_BOTH)) ? 6 : 0;
  int thumbTop = 2 + topTicks;
  // The channel runs under the whole travel of the thumb, so the thumb never leaves it.
  Geometry g;
  // The centre stays half a thumb and a margin from each end. A control 200 long gives a travel
  // from 9 to 191, and position 50 of 0 to 100 puts the centre at 9 + 50 * 182 / 100 = 100.
  g.start = 2 + thumbAlong / 2 + 2;
  // A control too short for any travel gets end equal to start, not less; PosFromCoord tests for
  // that.
  g.end = std::max(g.start, along - 2 - thumbAlong / 2 - 2);
  int mid = thumbTop + thumbAcross / 2;
  // In 64 bits, since the distance between two ints, and its product with the travel, may not fit
  // an int.
  int64_t span = static_cast<int64_t>(st.max) - st.min;
  int c =
      g.start + (span > 0 ? static_cast<int>((static_cast<int64_t>(st.pos) - st.min) * (g.end - g.start) / span) : 0);
  if (vert) {
    // Halving the odd length 11 gives 5, so a side is written as centre - 5 + 11 to keep the full
    // length. With the travel 9 to 191 the channel covers 4 to 197, just what the thumb covers at
    // its two extremes.
    g.channel = RECT{rc.left + mid - 2, rc.top + g.start - thumbAlong / 2, rc.left + mid + 2,
                     rc.top + g.end - thumbAlong / 2 + thumbAlong};
    g.thumb = RECT{rc.left + thumbTop, rc.top + c - thumbAlong / 2, rc.left + thumbTop + thumbAcross,
                   rc.top + c - thumbAlong / 2 + thumbAlong};
  } else {
    g.channel = RECT{rc.left + g.start - thumbAlong / 2, rc.top + mid - 2,
                     rc.left + g.end - thumbAlong / 2 + thumbAlong, rc.top + mid + 2};
    g.thumb = RECT{rc.left + c - thumbAlong / 2, rc.top + thumbTop, rc.left + c - thumbAlong / 2 + thumbAlong,
                   rc.top + thumbTop + thumbAcross};
  }
  return g;
}

// The inverse of the mapping in Layout, taking the nearest position instead of rounding down.
int PosFromCoord(HWND h, const TrackbarState& st, int coord) {
  Geometry g = Layout(h, st);
  // Without travel the division below would be by zero.
  if (g.end <= g.start) return st.min;
  int64_t span = static_cast<int64_t>(st.max) - st.min;
  int c = std::clamp(coord, g.start, g.end);
  // Adding half the travel rounds to nearest: with range 0 to 10 and travel 9 to 191, coordinate
  // 105 gives (960 + 91) / 182 = 5 and 110 gives (1010 + 91) / 182 = 6.
  int64_t v = st.min + ((static_cast<int64_t>(c) - g.start) * span + (g.end - g.start) / 2) / (g.end - g.start);
  return static_cast<int>(std::clamp<int64_t>(v, st.min, st.max));
}

// The position travels in a 16-bit word, so 70000 arrives as 4464; a parent with a larger range
// has to read TBM_GETPOS.
void Notify(HWND h, int code, int pos) {
  HWND parent = NotifyTarget(h);
  if (!parent) return;
  SendMessage(parent, Vertical(WindowStyle(h)) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
              reinterpret_cast<LPARAM>(h));
}

// Moves the thumb without telling the parent; input handlers follow it with Notify. Repaints when
// the clamped position differs.
void SetPosition(HWND h, TrackbarState& st, int pos) {
  pos = std::clamp(pos, st.min, st.max);
  if (pos == st.pos) return;
  st.pos = pos;
  InvalidateRect(h, nullptr, FALSE);
}

// Restores the rules after a range change.
void FixRange(HWND h, TrackbarState& st) {
  // std::clamp needs ordered bounds, so a minimum above the maximum pulls the maximum up: 150
  // against 100 gives 150 to 150.
  if (st.max < st.min) st.max = st.min;
  // A fifth of the range, at least 1: 0 to 100 pages by 20, and 0 to 3 by 1.
  if (!st.pageSet) st.page = std::max(1, (st.max - st.min) / 5);
  st.pos = std::clamp(st.pos, st.min, st.max);
  InvalidateRect(h, nullptr, FALSE);
}

// One page step toward the point the mouse holds; false once the thumb has reached it.
bool PageStep(HWND h, TrackbarState& st) {
  // Computed anew at each step, because the previous step moved the thumb.
  Geometry g = Layout(h, st);
  bool vert = Vertical(WindowStyle(h));
  int c = vert ? st.pagePoint.y : st.pagePoint.x;
  int thumbStart = vert ? g.thumb.top : g.thumb.left, thumbEnd = vert ? g.thumb.bottom : g.thumb.right;
  // The direction stays as chosen at the press. Paging stops when the thumb covers the point or
  // has passed it, so it does not swing back and forth around it.
  if (st.pageCode == TB_PAGEUP && c >= thumbStart) return false;
  if (st.pageCode == TB_PAGEDOWN && c < thumbEnd) return false;
  SetPosition(h, st, st.pos + (st.pageCode == TB_PAGEUP ? -st.page : st.page));
  Notify(h, st.pageCode, st.pos);
  return true;
}

void EndMouse(HWND h, TrackbarState& st, bool notifyEnd) {
  auto mode = st.mode;
  // Set idle before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED back to this
  // window, which would otherwise end the same action a second time.
  st.mode = TrackbarState::kIdle;
  KillTimer(h, kPageTimer);
  // The capture may already belong to another window, whose hold must not be broken.
  if (GetCapture() == h) ReleaseCapture();
  if (!notifyEnd || !IsWindow(h)) return;
  // A drag reports its final position first; paging already reported each step and goes straight
  // to TB_ENDTRACK.
  if (mode == TrackbarState::kDrag) Notify(h, TB_THUMBPOSITION, st.pos);
  // The parent may have destroyed the control while handling the message.
  if (!IsWindow(h)) return;
  Notify(h, TB_ENDTRACK, 0);
  if (!IsWindow(h)) return;
  NotifyParentNm(h, NM_RELEASEDCAPTURE);
  InvalidateRect(h, nullptr, FALSE);
}

void Paint(HWND h, TrackbarState& st, HDC dc) {
  DWORD style = WindowStyle(h);
  bool vert = Vertical(style);
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH back = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  if (back) FillRect(dc, &rc, back);
  Geometry g = Layout(h, st);
  RECT ch = g.channel;
  // BF_ADJUST shrinks ch to the inside of the edge, so the fill below leaves the edge visible.
  DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &ch, GetSysColorBrush(COLOR_WINDOW));
  if (!(style & TBS_NOTICKS)) {
    // A copy, so that the automatic ticks and the ends do not pile up in the state with each
    // paint.
    std::vector<int> at = st.tics;
    if ((style & TBS_AUTOTICKS) && st.ticFreq > 0)
      for (int64_t v = st.min; v <= st.max; v += st.ticFreq) at.push_back(static_cast<int>(v));
    // The ends are marked even when the frequency misses them: 0 to 100 by 30 gives 0, 30, 60 and
    // 90, and this adds 100.
    at.push_back(st.min);
    at.push_back(st.max);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ op = SelectObject(dc, pen);
    int64_t span = static_cast<int64_t>(st.max) - st.min;
    // Below is the default side. TBS_TOP alone turns it off, and TBS_BOTH asks for both; on a
    // vertical trackbar, below means right and above means left.
    bool below = !(style & TBS_TOP) || (style & TBS_BOTH);
    bool above = (style & (TBS_TOP | TBS_BOTH)) != 0;
    for (int v : at) {
      // Ticks set before the range was narrowed stay in the list and are passed over here.
      if (v < st.min || v > st.max) continue;
      // The same mapping as the thumb's in Layout, so a tick lines up with the thumb's centre at
      // that value.
      int c =
          g.start + (span > 0 ? static_cast<int>((static_cast<int64_t>(v) - st.min) * (g.end - g.start) / span) : 0);
      int len = (v == st.min || v == st.max) ? 4 : 3;
      if (vert) {
        if (below) {
          MoveToEx(dc, g.thumb.right + 2, rc.top + c, nullptr);
          LineTo(dc, g.thumb.right + 2 + len, rc.top + c);
        }
        if (above) {
          MoveToEx(dc, g.thumb.left - 3, rc.top + c, nullptr);
          LineTo(dc, g.thumb.left - 3 - len, rc.top + c);
        }
      } else {
        if (below) {
          MoveToEx(dc, rc.left + c, g.thumb.bottom + 2, nullptr);
          LineTo(dc, rc.left + c, g.thumb.bottom + 2 + len);
        }
        if (above) {
          MoveToEx(dc, rc.left + c, g.thumb.top - 3, nullptr);
          LineTo(dc, rc.left + c, g.thumb.top - 3 - len);
        }
      }
    }
    // The pen must leave the DC before it is deleted.
    SelectObject(dc, op);
    DeleteObject(pen);
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT th = g.thumb;
    // The colour depends on the drag, which is why its start and end both invalidate the control.
    FillRect(dc, &th, GetSysColorBrush(st.mode == TrackbarState::kDrag ? COLOR_3DLIGHT : COLOR_BTNFACE));
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT);
  }
  if (st.focused) {
    RECT f = rc;
    DrawFocusRect(dc, &f);
  }
}

// ---- Message handlers ------------------------------------------------------------------------
// TrackbarProc unpacks each message and calls one of these.

LRESULT OnFocusChanged(HWND h, TrackbarState& st, bool gained) {
  st.focused = gained;
  // Losing the focus ends a drag or paging as a release of the button would, so the parent still
  // gets its closing messages.
  if (!gained && st.mode != TrackbarState::kIdle) EndMouse(h, st, true);
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// A press on the thumb drags it; elsewhere the thumb pages toward the press until the button
// goes up.
LRESULT OnButtonDown(HWND h, TrackbarState& st, POINT p) {
  DWORD style = WindowStyle(h);
  bool vert = Vertical(style);
  if (GetFocus() != h) SetFocus(h);
  // SetFocus runs the focus handlers of other windows too, and one of them may destroy this
  // control.
  if (!IsWindow(h)) return 0;
  Geometry g = Layout(h, st);
  // With the capture held, moves and the release arrive even when the mouse is outside the
  // control.
  SetCapture(h);
  if (PtInRect(&g.thumb, p) && !(style & TBS_NOTHUMB)) {
    st.mode = TrackbarState::kDrag;
    int centre = vert ? (g.thumb.top + g.thumb.bottom) / 2 : (g.thumb.left + g.thumb.right) / 2;
    // The distance from the centre is kept so that the thumb does not jump to the mouse: for a
    // thumb from 95 to 106 the centre is 100, and a press at 97 gives -3, which OnMouseMove takes
    // off again.
    st.grab = (vert ? p.y : p.x) - centre;
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  }
  int thumbStart = vert ? g.thumb.top : g.thumb.left;
  st.mode = TrackbarState::kPage;
  st.pagePoint = p;
  st.pageCode = (vert ? p.y : p.x) < thumbStart ? TB_PAGEUP : TB_PAGEDOWN;
  PageStep(h, st);
  // The step above ran at once; this timer starts the repeats. The parent may have ended the
  // action or destroyed the control during that step, and then no timer must start.
  if (IsWindow(h) && st.mode == TrackbarState::kPage) SetTimer(h, kPageTimer, 400, nullptr);
  return 0;
}

LRESULT OnMouseMove(HWND h, TrackbarState& st, POINT p) {
  if (GetCapture() != h) return 0;
  if (st.mode == TrackbarState::kDrag) {
    int pos = PosFromCoord(h, st, (Vertical(WindowStyle(h)) ? p.y : p.x) - st.grab);
    // Several pixels can map to one position, so the parent hears of changed positions, not of
    // each mouse move.
    if (pos != st.pos) {
      SetPosition(h, st, pos);
      Notify(h, TB_THUMBTRACK, st.pos);
    }
  } else if (st.mode == TrackbarState::kPage) {
    // Just noted; the next timer step compares it with the thumb.
    st.pagePoint = p;
  }
  return 0;
}

// The first page step waits 400 ms, the following ones 100 ms.
LRESULT OnPageTimer(HWND h, TrackbarState& st) {
  // Once the thumb reaches the point the timer stops for good, though the mode stays kPage until
  // the button goes up.
  if (st.mode != TrackbarState::kPage || !PageStep(h, st)) {
    KillTimer(h, kPageTimer);
  } else {
    // Setting a timer with the same id replaces its period, here the first wait of 400 ms.
    SetTimer(h, kPageTimer, 100, nullptr);
  }
  return 0;
}

// False for a key the trackbar does not move with.
bool OnKeyDown(HWND h, TrackbarState& st, WPARAM vk) {
  int code = -1, pos = st.pos;
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      code = TB_LINEUP;
      pos -= st.line;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = TB_LINEDOWN;
      pos += st.line;
      break;
    case VK_PRIOR:
      code = TB_PAGEUP;
      pos -= st.page;
      break;
    case VK_NEXT:
      code = TB_PAGEDOWN;
      pos += st.page;
      break;
    case VK_HOME:
      code = TB_TOP;
      pos = st.min;
      break;
    case VK_END:
      code = TB_BOTTOM;
      pos = st.max;
      break;
    default: return false;
  }
  SetPosition(h, st, pos);
  // Sends the position after clamping, and does so even when a key at the end of the range changed
  // nothing.
  Notify(h, code, st.pos);
  return true;
}

// False for a key the trackbar does not move with.
bool OnKeyUp(HWND h, WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    // Closes the run of messages that key repeat sent while the key was down.
    case VK_END: Notify(h, TB_ENDTRACK, 0); return true;
    default: return false;
  }
}

// The answer of the setters that take a redraw flag in wParam.
LRESULT RedrawIf(HWND h, WPARAM redraw) {
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// Setting the ends one at a time passes through FixRange twice: from 0 to 100, a minimum of 200
// gives 200 to 200, and then a maximum of 300 gives 200 to 300.
LRESULT SetRange(HWND h, TrackbarState& st, int min, int max, WPARAM redraw) {
  st.min = min;
  st.max = max;
  FixRange(h, st);
  return RedrawIf(h, redraw);
}

LRESULT SetPageSize(TrackbarState& st, int page) {
  int old = st.page;
  st.page = page;
  // From here on FixRange leaves the page size alone.
  st.pageSet = true;
  return old;
}

LRESULT SetLineSize(TrackbarState& st, int line) {
  int old = st.line;
  st.line = line;
  return old;
}

LRESULT SetTicFrequency(HWND h, TrackbarState& st, int frequency) {
  // At least 1, because Paint steps through the range by this amount and a step of 0 would not
  // end.
  st.ticFreq = std::max(1, frequency);
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

LRESULT AddTic(HWND h, TrackbarState& st, int value) {
  // The ends themselves are accepted, and so is a value already in the list.
  if (value < st.min || value > st.max) return FALSE;
  st.tics.push_back(value);
  InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

// The two ends count as tics.
LRESULT TicCount(HWND h, const TrackbarState& st) {
  DWORD style = WindowStyle(h);
  if (style & TBS_NOTICKS) return 0;
  LRESULT n = 2 + static_cast<LRESULT>(st.tics.size());
  // Automatic ticks replace the count of those set by hand. Taking 1 off keeps a tick on the
  // maximum from counting twice: 0 to 100 by 10 gives 2 + 99 / 10 = 11.
  if ((style & TBS_AUTOTICKS) && st.ticFreq > 0 && st.max > st.min)
    n = 2 + (static_cast<int64_t>(st.max) - st.min - 1) / st.ticFreq;
  return n;
}

// Indexes the ticks set by hand, in the order they were added; the ends and the automatic ticks
// are not among them.
LRESULT TicAt(const TrackbarState& st, int i) {
  return (i >= 0 && i < static_cast<int>(st.tics.size())) ? st.tics[static_cast<size_t>(i)] : -1;
}

LRESULT SetSelection(HWND h, TrackbarState& st, int start, int end, WPARAM redraw) {
  st.selStart = start;
  st.selEnd = end;
  return RedrawIf(h, redraw);
}

LRESULT GetThumbRect(HWND h, TrackbarState& st, RECT* out) {
  if (out) *out = Layout(h, st).thumb;
  return 0;
}

LRESULT GetChannelRect(HWND h, TrackbarState& st, RECT* out) {
  if (!out) return 0;
  RECT c = Layout(h, st).channel;
  // The channel is reported lying down, as for a horizontal trackbar.
  if (Vertical(WindowStyle(h))) c = RECT{c.top, c.left, c.bottom, c.right};
  *out = c;
  return 0;
}

// Zero or less goes back to the length worked out from the control's size.
LRESULT SetThumbLength(HWND h, TrackbarState& st, int length) {
  st.thumbLength = length;
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// Measured across the channel, the same direction that TBM_SETTHUMBLENGTH sets.
LRESULT ThumbLength(HWND h, TrackbarState& st) {
  RECT t = Layout(h, st).thumb;
  return Vertical(WindowStyle(h)) ? t.right - t.left : t.bottom - t.top;
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer holds the state for the whole call, even if the parent destroys the control
  // in answer to a notification.
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  TrackbarState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  const int value = static_cast<int>(lParam);
  switch (msg) {
    // Without this a dialog would use the arrow keys to move the focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    case WM_SIZE:
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChanged(h, st, msg == WM_SETFOCUS);
    case WM_LBUTTONDOWN: return OnButtonDown(h, st, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_MOUSEMOVE: return OnMouseMove(h, st, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_TIMER: return wParam == kPageTimer ? OnPageTimer(h, st) : DefWindowProc(h, msg, wParam, lParam);
    case WM_LBUTTONUP:
      if (st.mode != TrackbarState::kIdle) EndMouse(h, st, true);
      return 0;
    case WM_CAPTURECHANGED:
      // EndMouse has already set the mode to idle when its own release lands here, so this acts
      // when another window takes the capture.
      if (st.mode != TrackbarState::kIdle && reinterpret_cast<HWND>(lParam) != h) EndMouse(h, st, true);
      return 0;
    case WM_KEYDOWN: return OnKeyDown(h, st, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(h, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case TBM_GETPOS: return st.pos;
    // Set by the program, so the parent is not notified, and the repaint is left to the flag.
    case TBM_SETPOS: st.pos = std::clamp(value, st.min, st.max); return RedrawIf(h, wParam);
    case TBM_GETRANGEMIN: return st.min;
    case TBM_GETRANGEMAX: return st.max;
    case TBM_SETRANGE:
      // Each end is a signed 16-bit word, so -50 to 50 works; wider ranges need the two messages
      // below, which take a full int.
      return SetRange(h, st, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), wParam);
    case TBM_SETRANGEMIN: return SetRange(h, st, value, st.max, wParam);
    case TBM_SETRANGEMAX: return SetRange(h, st, st.min, value, wParam);
    case TBM_SETPAGESIZE: return SetPageSize(st, value);
    case TBM_GETPAGESIZE: return st.page;
    case TBM_SETLINESIZE: return SetLineSize(st, value);
    case TBM_GETLINESIZE: return st.line;
    case TBM_SETTICFREQ: return SetTicFrequency(h, st, static_cast<int>(wParam));
    case TBM_SETTIC: return AddTic(h, st, value);
    case TBM_CLEARTICS: st.tics.clear(); return RedrawIf(h, wParam);
    case TBM_GETNUMTICS: return TicCount(h, st);
    case TBM_GETTIC: return TicAt(st, static_cast<int>(wParam));
    case TBM_SETSEL:
      return SetSelection(h, st, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), wParam);
    case TBM_SETSELSTART: return SetSelection(h, st, value, st.selEnd, wParam);
    case TBM_SETSELEND: return SetSelection(h, st, st.selStart, value, wParam);
    case TBM_GETSELSTART: return st.selStart;
    case TBM_GETSELEND: return st.selEnd;
    case TBM_CLEARSEL: return SetSelection(h, st, 0, 0, wParam);
    case TBM_GETTHUMBRECT: return GetThumbRect(h, st, reinterpret_cast<RECT*>(lParam));
    case TBM_GETCHANNELRECT: return GetChannelRect(h, st, reinterpret_cast<RECT*>(lParam));
    case TBM_SETTHUMBLENGTH: return SetThumbLength(h, st, static_cast<int>(wParam));
    case TBM_GETTHUMBLENGTH: return ThumbLength(h, st);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
