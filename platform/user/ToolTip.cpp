// The tooltip control (tooltips_class32): a hidden top-most pop-up that keeps tools (a whole
// window with TTF_IDISHWND, or a rectangle of a window) and shows the text of the tool under the
// mouse. Owners pass their mouse messages in with TTM_RELAYEVENT; resting on a tool shows its tip
// after the initial delay (timer 1), for the auto-pop delay (timer 2); moving straight from a shown
// tip to another tool uses the reshow delay. A click hides the tip until the mouse leaves the
// tool. Text given as LPSTR_TEXTCALLBACK is asked of the tool's window with TTN_GETDISPINFO each
// time it is needed.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/Controls.h"
#include "platform/user/ListControls.h"

namespace user {

namespace {

// Turns relayed mouse messages into a tip that two window timers show and hide. A relayed move
// picks the tool under the point and starts the show timer; when that fires, the tool's text is
// fetched, the window is sized, placed and shown, and the pop timer starts. The state hangs on the
// window as a TipState whose current index points into the tool list, so the tip is hidden before
// that index or the list changes. Owners are told with SendMessage, so their code runs in the
// middle of these functions and can send messages back to the tip.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kTextMax = 80;  // the documented size of a tool's text buffer
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr int kBelowCursor = 20;  // the tip's top edge below the cursor's hot spot

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself the handle of
// the window that forms the tool, and rect is not used for hit testing.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  bool callback = false;
  std::string text;
  LPARAM lParam = 0;
};

struct TipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int delays[4] = {-1, -1, -1, -1};  // by TTDT_ index; -1 follows the double-click time
  COLORREF bk = CLR_INVALID;
  COLORREF fg = CLR_INVALID;
  // Negative keeps the tip on one line; zero or more turns on word wrapping at that width.
  int maxWidth = -1;
  // An index into tools, or -1 for none; DelTool adjusts it when an earlier tool goes away.
  int current = -1;         // the tool under the mouse
  bool shown = false;       // its tip is on the screen
  bool suppressed = false;  // clicked: no tip until the mouse leaves the tool
  POINT cursor{};           // the last relayed point, screen coordinates
  // The text that Place measured. Paint draws this copy, so a repaint does not ask the owner
  // again.
  std::string shownText;
};

std::shared_ptr<TipState> StateOf(HWND h) { return WindowDataOf<TipState>(h, &Wnd::control); }

// A delay set by hand wins; otherwise it is derived from the initial delay, or from the
// double-click time when that is unset too. With a double-click time of 500 ms the tip waits 500,
// stays 5000 and reshows after 100; with the initial delay set to 300 these become 300, 3000 and
// 60.
int Delay(const TipState& st, int which) {
  if (st.delays[which] >= 0) return st.delays[which];
  int base = st.delays[TTDT_INITIAL] >= 0 ? st.delays[TTDT_INITIAL] : static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_AUTOPOP: return base * 10;
    case TTDT_RESHOW: return base / 5;
    default: return base;
  }
}

// The tool a TOOLINFO names: the same window and id.
int FindTool(const TipState& st, const TOOLINFOA* ti) {
  // A null TOOLINFO finds nothing, so callers may read through ti once the index is not negative.
  if (!ti) return -1;
  for (size_t i = 0; i < st.tools.size(); ++i)
    if (st.tools[i].hwnd == ti->hwnd && st.tools[i].id == ti->uId) return static_cast<int>(i);
  return -1;
}

// Whether point `p` (client coordinates of `hwnd`) lies on the tool.
bool Contains(const Tool& t, HWND hwnd, POINT p) {
  if (t.flags & TTF_IDISHWND) {
    HWND window = reinterpret_cast<HWND>(t.id);
    // The relayed message must belong to the tool window itself; one sent to a child of it does
    // not match.
    if (window != hwnd || !IsWindow(window)) return false;
    RECT rc;
    GetClientRect(window, &rc);
    return PtInRect(&rc, p) != 0;
  }
  // PtInRect leaves out the right and bottom edges, so adjoining rectangles do not both claim a
  // point.
  return t.hwnd == hwnd && PtInRect(&t.rect, p) != 0;
}

// Where tools overlap, the one added first wins. Gives -1 when the point is on none.
int HitTool(const TipState& st, HWND hwnd, POINT p) {
  for (size_t i = 0; i < st.tools.size(); ++i)
    if (Contains(st.tools[i], hwnd, p)) return static_cast<int>(i);
  return -1;
}

void SetText(Tool& t, LPCSTR text) {
  // LPSTR_TEXTCALLBACK is a marker and not a readable address, so it is recognised before a string
  // is built from the pointer.
  t.callback = text == LPSTR_TEXTCALLBACK;
  // A small value is a string-resource id, which the layer's tooltips do not load.
  t.text = (t.callback || !text || IS_INTRESOURCE(text)) ? std::string() : std::string(text);
}

// Fills in a caller's TOOLINFO. A null lpszText on entry means that the caller wants no text, and
// a callback tool hands back the marker in place of a string.
void CopyOut(const Tool& t, TOOLINFOA* ti) {
  ti->uFlags = t.flags;
  ti->hwnd = t.hwnd;
  ti->uId = t.id;
  ti->rect = t.rect;
  ti->hinst = t.hinst;
  ti->lParam = t.lParam;
  if (t.callback) {
    ti->lpszText = LPSTR_TEXTCALLBACK;
  } else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACK) {
    // The structure carries no buffer size, so the caller's buffer is taken to hold kTextMax
    // characters.
    CopyText(t.text, ti->lpszText, kTextMax);
  }
}

// The text of a tool now: its own, or the answer to TTN_GETDISPINFO.
std::string ToolText(HWND h, const Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFOA di{};
  di.hdr = NMHDR{h, t.id, TTN_GETDISPINFO};
  // The owner may fill szText, which lpszText points to from the start, or set lpszText to a
  // string of its own.
  di.lpszText = di.szText;
  di.uFlags = t.flags;
  di.lParam = t.lParam;
  if (t.hwnd) SendMessage(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&di));
  // None of these can be read as a string, so the tool counts as having no text, and Show then
  // displays nothing.
  if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACK || IS_INTRESOURCE(di.lpszText)) return std::string();
  // The owner may fill the buffer to its last byte without a terminator, so the length is bounded
  // by the array.
  if (di.lpszText == di.szText) return std::string(di.szText, strnlen(di.szText, sizeof di.szText));
  return std::string(di.lpszText);
}

LRESULT NotifyTool(HWND h, const Tool& t, UINT code) {
  if (!t.hwnd) return 0;
  NMHDR nm{h, t.id, code};
  return SendMessage(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(t.id), reinterpret_cast<LPARAM>(&nm));
}

// Place measures and Paint draws with this same format; if they differed, the lines could break
// elsewhere than the window was sized for.
UINT TextFormat(HWND h, const TipState& st) {
  UINT fmt = DT_LEFT | DT_NOCLIP;
  if (WindowStyle(h) & TTS_NOPREFIX) fmt |= DT_NOPREFIX;
  return fmt | (st.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

// CLR_INVALID means no colour was set. The system colour is then read at each call, so a change of
// it shows at the next paint.
COLORREF BackColor(const TipState& st) { return st.bk != CLR_INVALID ? st.bk : GetSysColor(COLOR_INFOBK); }
COLORREF TextColor(const TipState& st) { return st.fg != CLR_INVALID ? st.fg : GetSysColor(COLOR_INFOTEXT); }

// Hides the tip and cancels a pending one: the timers stop even when nothing is shown. TTN_POP
// goes to the tool in current, so callers change current after this call.
void Pop(HWND h, TipState& st) {
  KillTimer(h, kShowTimer);
  KillTimer(h, kPopTimer);
  if (!st.shown) return;
  // Cleared before the owner is notified, so a Pop that the owner causes from there returns early.
  st.shown = false;
  ShowWindow(h, SW_HIDE);
  if (st.current >= 0 && st.current < static_cast<int>(st.tools.size()))
    NotifyTool(h, st.tools[static_cast<size_t>(st.current)], TTN_POP);
}

// Sizes the tip to `text` and places it below the cursor, inside the screen.
void Place(HWND h, TipState& st, const std::string& text) {
  TextMeasure measure(DrawingFont(st.font));
  // A width of 0 is raised to 1 for wrapping. On a single line the width starts at 0 and
  // DT_CALCRECT extends it to fit the text.
  RECT calc{0, 0, st.maxWidth >= 0 ? std::max(1, st.maxWidth) : 0, 0};
  DrawText(measure.dc(), text.c_str(), static_cast<int>(text.size()), &calc, TextFormat(h, st) | DT_CALCRECT);
  // Margins plus one pixel of frame on each side: text 60 wide and 13 high gives a window of 70 by
  // 19, if the font is no taller than that.
  int w = (calc.right - calc.left) + 2 * kMarginX + 2;
  int hgt = std::max<int>(calc.bottom - calc.top, measure.Height()) + 2 * kMarginY + 2;
  int x = st.cursor.x;
  int y = st.cursor.y + kBelowCursor;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // A tip too far right is pushed back to the screen's edge: on a 1024 wide screen, a 70 wide tip
  // for a cursor at 1000 starts at 954.
  if (x + w > sw) x = std::max(0, sw - w);
  // With no room below, the tip goes above, its bottom edge at the cursor. Sliding it up as for x
  // could put it under the cursor.
  if (y + hgt > sh) y = std::max(0, st.cursor.y - hgt);
  SetWindowPos(h, HWND_TOPMOST, x, y, w, hgt, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(h, nullptr, TRUE);
}

// Runs when the show timer fires, and again to refresh a tip on display after its text changed. A
// refresh measures the tip anew and restarts the auto-pop time.
void Show(HWND h, TipState& st) {
  // A window timer repeats until it is killed, and one tick is enough here.
  KillTimer(h, kShowTimer);
  if (!st.active || st.suppressed || st.current < 0 || st.current >= static_cast<int>(st.tools.size())) return;
  // A copy, because the messages sent below let the owner change the tool list while the tool is
  // still in use.
  Tool tool = st.tools[static_cast<size_t>(st.current)];
  std::string text = ToolText(h, tool);
  // An owner may answer with no text; a tip already on display is then taken down.
  if (text.empty()) {
    Pop(h, st);
    return;
  }
  st.shownText = text;
  NotifyTool(h, tool, TTN_SHOW);
  Place(h, st, text);
  st.shown = true;
  SetTimer(h, kPopTimer, static_cast<UINT>(Delay(st, TTDT_AUTOPOP)), nullptr);
}

// Follows the mouse from messages that owners pass on. Buttons hide the tip, moves choose the
// tool, and other messages are ignored.
void Relay(HWND h, TipState& st, const MSG& m) {
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      Pop(h, st);
      // A click away from the tools suppresses nothing, as there is no tool to leave.
      st.suppressed = st.current >= 0;
      return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: break;
    default: return;
  }
  if (!st.active || !m.hwnd) return;
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  // WM_MOUSEMOVE carries client coordinates and WM_NCMOUSEMOVE screen coordinates. Both forms are
  // needed: client for the hit test, screen for placing the tip.
  POINT screen = p;
  if (m.message == WM_MOUSEMOVE)
    ClientToScreen(m.hwnd, &screen);
  else
    ScreenToClient(m.hwnd, &p);
  // A move message can arrive with the mouse at rest; counting it as movement would restart the
  // wait and hold the tip back.
  bool moved = screen.x != st.cursor.x || screen.y != st.cursor.y;
  st.cursor = screen;
  int hit = HitTool(st, m.hwnd, p);
  if (hit < 0) {
    Pop(h, st);
    st.current = -1;
    st.suppressed = false;
    return;
  }
  if (hit == st.current) {
    // Resting is what shows a tip: a move on the tool starts the wait again.
    if (!st.shown && !st.suppressed && moved)
      SetTimer(h, kShowTimer, static_cast<UINT>(Delay(st, TTDT_INITIAL)), nullptr);
    return;
  }
  // Read before Pop clears it, since it decides between the short reshow delay and the full
  // initial one.
  bool wasShown = st.shown;
  Pop(h, st);
  st.current = hit;
  st.suppressed = false;
  SetTimer(h, kShowTimer, static_cast<UINT>(Delay(st, wasShown ? TTDT_RESHOW : TTDT_INITIAL)), nullptr);
}

void Paint(HWND h, const TipState& st, HDC dc) {
  RECT rc;
  GetClientRect(h, &rc);
  HBRUSH bk = CreateSolidBrush(BackColor(st));
  FillRect(dc, &rc, bk);
  DeleteObject(bk);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &rc, frame);
  DeleteObject(frame);
  HGDIOBJ old = SelectObject(dc, DrawingFont(st.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor(st));
  // Takes off the frame and margins that Place added: a 70 wide window leaves 5 to 65, the 60
  // pixels of the text.
  RECT text{rc.left + 1 + kMarginX, rc.top + 1 + kMarginY, rc.right - 1 - kMarginX, rc.bottom - 1 - kMarginY};
  DrawText(dc, st.shownText.c_str(), static_cast<int>(st.shownText.size()), &text, TextFormat(h, st));
  // The font goes back out of the DC, which belongs to the caller.
  SelectObject(dc, old);
}

// ---- Message handlers ------------------------------------------------------------------------
// ToolTipProc unpacks each message and calls one of these.

LRESULT OnTimer(HWND h, TipState& st, UINT_PTR id) {
  if (id == kShowTimer)
    Show(h, st);
  else if (id == kPopTimer)
    Pop(h, st);
  return 0;
}

// Stops the timers without Pop, so a tip destroyed while shown sends no TTN_POP.
LRESULT OnDestroy(HWND h) {
  KillTimer(h, kShowTimer);
  KillTimer(h, kPopTimer);
  return 0;
}

LRESULT Activate(HWND h, TipState& st, bool active) {
  st.active = active;
  if (!st.active) Pop(h, st);
  return 0;
}

LRESULT SetDelayTime(TipState& st, WPARAM which, int ms) {
  // Any negative value becomes -1, the mark for a derived delay.
  if (ms < 0) ms = -1;
  switch (which) {
    case TTDT_AUTOMATIC:
      // One value sets all three: the initial delay, ten times it shown, a fifth to reshow.
      for (int& d : st.delays) d = -1;
      st.delays[TTDT_INITIAL] = ms;
      break;
    case TTDT_RESHOW:
    case TTDT_AUTOPOP:
    case TTDT_INITIAL: st.delays[which] = ms; break;
    default: break;
  }
  return 0;
}

// An index past TTDT_INITIAL gives 0, which keeps Delay inside its array; TTDT_AUTOMATIC answers
// with the initial delay.
LRESULT GetDelayTime(const TipState& st, WPARAM which) {
  return which <= TTDT_INITIAL ? Delay(st, which == TTDT_AUTOMATIC ? TTDT_INITIAL : static_cast<int>(which)) : 0;
}

LRESULT AddTool(TipState& st, const TOOLINFOA* ti) {
  if (!ti) return FALSE;
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.hinst = ti->hinst;
  t.lParam = ti->lParam;
  SetText(t, ti->lpszText);
  st.tools.push_back(std::move(t));
  return TRUE;
}

// Pop comes before the erase because it still looks up the current tool. Removing an earlier tool
// shifts the rest down: with current at 3, deleting tool 1 makes it 2.
LRESULT DelTool(HWND h, TipState& st, const TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (i < 0) return 0;
  if (i == st.current) {
    Pop(h, st);
    st.current = -1;
  } else if (i < st.current) {
    --st.current;
  }
  st.tools.erase(st.tools.begin() + i);
  return 0;
}

// Changes the hit area for later moves; a tip on display stays where it is.
LRESULT NewToolRect(TipState& st, const TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (i >= 0) st.tools[static_cast<size_t>(i)].rect = ti->rect;
  return 0;
}

LRESULT GetToolInfo(TipState& st, TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (i < 0) return FALSE;
  CopyOut(st.tools[static_cast<size_t>(i)], ti);
  return TRUE;
}

// The window and id are the key of the search, so they stay. A tip on display keeps its old text
// until it is shown again, as TTM_UPDATE does.
LRESULT SetToolInfo(TipState& st, const TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (i < 0) return 0;
  Tool& t = st.tools[static_cast<size_t>(i)];
  t.flags = ti->uFlags;
  t.rect = ti->rect;
  t.hinst = ti->hinst;
  t.lParam = ti->lParam;
  SetText(t, ti->lpszText);
  return 0;
}

LRESULT UpdateTipText(HWND h, TipState& st, const TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (i < 0) return 0;
  SetText(st.tools[static_cast<size_t>(i)], ti->lpszText);
  if (i == st.current && st.shown) Show(h, st);
  return 0;
}

LRESULT GetText(HWND h, TipState& st, WPARAM room, TOOLINFOA* ti) {
  int i = FindTool(st, ti);
  if (!ti || !ti->lpszText || ti->lpszText == LPSTR_TEXTCALLBACK) return 0;
  // A room of 0 means the default buffer size, and the cap at 1 << 20 keeps the cast to int in
  // range.
  int size = room > 0 ? static_cast<int>(std::min<WPARAM>(room, 1 << 20)) : kTextMax;
  std::string text = i >= 0 ? ToolText(h, st.tools[static_cast<size_t>(i)]) : std::string();
  return CopyText(text, ti->lpszText, size);
}

// Asks by point without touching current or the timers.
LRESULT HitTest(TipState& st, TTHITTESTINFOA* hit) {
  if (!hit) return FALSE;
  int i = HitTool(st, hit->hwnd, hit->pt);
  if (i < 0) return FALSE;
  CopyOut(st.tools[static_cast<size_t>(i)], &hit->ti);
  return TRUE;
}

LRESULT EnumTools(TipState& st, WPARAM index, TOOLINFOA* ti) {
  if (!ti || index >= st.tools.size()) return FALSE;
  CopyOut(st.tools[index], ti);
  return TRUE;
}

// Succeeds while a tip is on display, not merely when the mouse is over a tool. A null ti just
// asks whether there is one.
LRESULT GetCurrentTool(TipState& st, TOOLINFOA* ti) {
  if (!st.shown || st.current < 0) return FALSE;
  if (ti) CopyOut(st.tools[static_cast<size_t>(st.current)], ti);
  return TRUE;
}

// The slot is the bk or fg field of the state; CLR_INVALID brings back the system colour.
LRESULT SetColor(HWND h, COLORREF& slot, COLORREF color) {
  slot = color;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// Takes effect the next time the tip is placed. Gives back the previous width.
LRESULT SetMaxTipWidth(TipState& st, int width) {
  int old = st.maxWidth;
  st.maxWidth = width;
  return old;
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer holds the state for the whole call, even if an owner destroys the window
  // from within a notification.
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  TipState& st = *sp;
  LRESULT fontResult = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &fontResult)) return fontResult;
  auto* ti = reinterpret_cast<TOOLINFOA*>(lParam);
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    // Paint fills the whole client area, so a separate erase would just add flicker.
    case WM_ERASEBKGND: return 1;
    // Mouse input falls through to the window beneath, so the tip does not take the mouse from the
    // tool it describes.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER: return OnTimer(h, st, wParam);
    case WM_DESTROY: return OnDestroy(h);

    case TTM_ACTIVATE: return Activate(h, st, wParam != 0);
    // Read as signed so that -1, which arrives as 0xFFFF, restores the default.
    case TTM_SETDELAYTIME: return SetDelayTime(st, wParam, static_cast<SHORT>(LOWORD(lParam)));
    case TTM_GETDELAYTIME: return GetDelayTime(st, wParam);
    case TTM_ADDTOOL: return AddTool(st, ti);
    case TTM_DELTOOL: return DelTool(h, st, ti);
    case TTM_NEWTOOLRECT: return NewToolRect(st, ti);
    case TTM_GETTOOLINFO: return GetToolInfo(st, ti);
    case TTM_SETTOOLINFO: return SetToolInfo(st, ti);
    case TTM_UPDATETIPTEXT: return UpdateTipText(h, st, ti);
    case TTM_GETTEXT: return GetText(h, st, wParam, ti);
    case TTM_HITTEST: return HitTest(st, reinterpret_cast<TTHITTESTINFOA*>(lParam));
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(st.tools.size());
    case TTM_ENUMTOOLS: return EnumTools(st, wParam, ti);
    case TTM_GETCURRENTTOOL: return GetCurrentTool(st, ti);
    case TTM_RELAYEVENT:
      if (lParam) Relay(h, st, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_POP: Pop(h, st); return 0;
    case TTM_UPDATE:
      if (st.shown) Show(h, st);
      return 0;
    case TTM_SETTIPBKCOLOR: return SetColor(h, st.bk, static_cast<COLORREF>(wParam));
    case TTM_SETTIPTEXTCOLOR: return SetColor(h, st.fg, static_cast<COLORREF>(wParam));
    case TTM_GETTIPBKCOLOR: return BackColor(st);
    case TTM_GETTIPTEXTCOLOR: return TextColor(st);
    case TTM_SETMAXTIPWIDTH: return SetMaxTipWidth(st, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH: return st.maxWidth;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
