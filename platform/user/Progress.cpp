// The progress bar (msctls_progress32): a range, a position and a step, drawn in blocks or
// smooth, horizontal or vertical.
#include <algorithm>
#include <cstdint>

#include "platform/user/Controls.h"

namespace user {

namespace {

// `low` may be greater than `high`. `pos` is clamped again whenever it or the range changes, so it
// stays between the two.
struct ProgressState : ControlState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT_COLOR;
  COLORREF back = CLR_DEFAULT_COLOR;
  // Marks a colour that was never set; Paint then uses the system colour.
  static constexpr COLORREF CLR_DEFAULT_COLOR = 0xFF000000;
};

std::shared_ptr<ProgressState> StateOf(HWND h) { return WindowDataOf<ProgressState>(h, &Wnd::control); }

// std::clamp requires ordered bounds, hence the minimum and maximum for a reversed range.
int Clamp(const ProgressState& st, int v) {
  return std::clamp(v, std::min(st.low, st.high), std::max(st.low, st.high));
}

void Paint(HWND h, ProgressState& st, HDC dc) {
  DWORD style = WindowStyle(h);
  RECT rc;
  GetClientRect(h, &rc);
  RECT inner = rc;
  DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  HBRUSH back =
      st.back == ProgressState::CLR_DEFAULT_COLOR ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(st.back);
  FillRect(dc, &inner, back);
  // Only a brush created here is deleted; system colour brushes belong to the system.
  if (st.back != ProgressState::CLR_DEFAULT_COLOR) DeleteObject(back);
  // Two int limits can lie further apart than an int holds. An empty or reversed range shows just
  // the trough.
  int64_t span = static_cast<int64_t>(st.high) - st.low;
  if (span <= 0) return;
  bool vertical = (style & PBS_VERTICAL) != 0;
  int len = vertical ? inner.bottom - inner.top : inner.right - inner.left;
  // Multiplies before dividing, to keep the fraction: position 30 of 0 to 100 on a length of 200
  // fills 60 pixels.
  int filled = static_cast<int>((static_cast<int64_t>(st.pos) - st.low) * len / span);
  filled = std::clamp(filled, 0, len);
  if (filled <= 0) return;
  HBRUSH bar =
      st.bar == ProgressState::CLR_DEFAULT_COLOR ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(st.bar);
  RECT part = inner;
  // A vertical bar grows from the bottom up.
  if (vertical)
    part.top = inner.bottom - filled;
  else
    part.right = inner.left + filled;
  if (style & PBS_SMOOTH) {
    FillRect(dc, &part, bar);
  } else {
    // Blocks two thirds of the bar's thickness wide, with a gap of two pixels.
    int thick = vertical ? inner.right - inner.left : inner.bottom - inner.top;
    // A thickness of 15 gives blocks of 10 starting at 0, 12, 24; with 30 pixels filled the last
    // one is cut to 6. The minimum of 2 keeps very thin bars visible.
    int block = std::max(2, thick * 2 / 3);
    for (int a = 0; a < filled; a += block + 2) {
      int b = std::min(filled, a + block);
      RECT blk = vertical ? RECT{inner.left + 1, inner.bottom - b, inner.right - 1, inner.bottom - a}
                          : RECT{inner.left + a, inner.top + 1, inner.left + b, inner.bottom - 1};
      FillRect(dc, &blk, bar);
    }
  }
  if (st.bar != ProgressState::CLR_DEFAULT_COLOR) DeleteObject(bar);
}

// Returns the previous position, which PBM_SETPOS and PBM_DELTAPOS hand to the caller. An
// unchanged position causes no repaint.
LRESULT SetPos(HWND h, ProgressState& st, int pos) {
  int old = st.pos;
  st.pos = Clamp(st, pos);
  if (st.pos != old) InvalidateRect(h, nullptr, FALSE);
  return old;
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ProgressState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    // Reports the background as done, because Paint fills the whole interior itself; erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    case WM_NCHITTEST: return HTCLIENT;
    case PBM_SETRANGE: {
      // The old limits are packed into 16 bits each, so only the low word of either is returned.
      LRESULT old = MAKELONG(static_cast<WORD>(st.low), static_cast<WORD>(st.high));
      st.low = static_cast<int>(LOWORD(lParam));
      st.high = static_cast<int>(HIWORD(lParam));
      // The new range may exclude the current position.
      st.pos = Clamp(st, st.pos);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(static_cast<WORD>(st.low), static_cast<WORD>(st.high));
      st.low = static_cast<int>(wParam);
      st.high = static_cast<int>(lParam);
      st.pos = Clamp(st, st.pos);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE:
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{st.low, st.high};
      // The return value holds one limit, the low one if wParam is not zero; the structure, if
      // given, receives both.
      return wParam ? st.low : st.high;
    case PBM_SETPOS: return SetPos(h, st, static_cast<int>(wParam));
    case PBM_GETPOS: return st.pos;
    case PBM_DELTAPOS: return SetPos(h, st, st.pos + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      int old = st.step;
      st.step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      int old = st.pos;
      // In 64 bits the sum cannot overflow. With a range of 0 to 100, position 95 and step 10 give
      // 105, which wraps to 5.
      int64_t next = static_cast<int64_t>(st.pos) + st.step;
      // Past the end the bar starts over from the other end.
      if (next > std::max(st.low, st.high)) next = std::min(st.low, st.high) + (next - std::max(st.low, st.high));
      // The same for a negative step: position 5 and step -10 give -5, which wraps to 95.
      if (next < std::min(st.low, st.high)) next = std::max(st.low, st.high) - (std::min(st.low, st.high) - next);
      // A step longer than the range can still lie outside after one wrap, as 95 + 250 gives 245;
      // SetPos then stops it at 100. The clamp here only keeps the cast within int.
      SetPos(h, st, static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = st.bar;
      st.bar = static_cast<COLORREF>(lParam);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = st.back;
      st.back = static_cast<COLORREF>(lParam);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
