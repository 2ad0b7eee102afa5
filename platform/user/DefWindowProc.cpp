// The default handling of window messages.
#include <algorithm>

#include "platform/user/Controls.h"
#include "platform/user/IconFile.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Gives null for a window that is gone, is not WS_CHILD or sits directly under the desktop, so
// callers forward messages only to a real parent window. The lock ends with this call, which
// leaves callers free to send to the handle they get.
HWND ParentIfChild(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || !(w->style & WS_CHILD) || w->parent == S().desktop) return nullptr;
  return w->parent;
}

void SetText(HWND hwnd, LPCSTR text) {
  bool topLevel;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    // Null and integer resource ids hold no characters to copy, so both store an empty text.
    w->text = (text && !IS_INTRESOURCE(text)) ? text : "";
    topLevel = IsTopLevel(w);
  }
  // Runs after the lock's scope has closed, which is why the top-level test was saved in a local.
  if (topLevel) SyncSurface(hwnd);
}

LRESULT SetCursorDefault(HWND hwnd, LPARAM lParam) {
  if (HWND parent = ParentIfChild(hwnd))
    if (SendMessage(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam)) return TRUE;
  // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE in the low word. Without the SHORT
  // cast it would read as 65534 and miss its case.
  int hit = static_cast<SHORT>(LOWORD(lParam));
  UINT mouseMsg = HIWORD(lParam);
  switch (hit) {
    case HTERROR:
      // Only a button press beeps; mere movement over the window stays silent.
      if (mouseMsg == WM_LBUTTONDOWN || mouseMsg == WM_RBUTTONDOWN || mouseMsg == WM_MBUTTONDOWN) MessageBeep(0);
      return FALSE;
    case HTCLIENT: {
      HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
      // A class without a cursor leaves the current one alone, and FALSE tells the sender that
      // nothing was set.
      if (!c) return FALSE;
      SetCursor(c);
      return TRUE;
    }
    case HTLEFT:
    case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return TRUE;
    case HTTOP:
    case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); return TRUE;
    default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return TRUE;
  }
}

// Turns one position change into WM_MOVE and then WM_SIZE. The geometry is copied under the lock
// and sent after it is released, since the window procedure may move, resize or destroy the window
// in reply.
LRESULT PositionChanged(HWND hwnd, const WINDOWPOS* wp) {
  if (!wp) return 0;
  POINT origin;
  SIZE size;
  WPARAM type;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    // The client rectangle is kept relative to the window's own: a window at left 100 with a
    // client left of 4 reports 104.
    origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    size = SIZE{w->client.right - w->client.left, w->client.bottom - w->client.top};
    // Minimized is tested first, so a window carrying both style bits reports SIZE_MINIMIZED, for
    // which the size sent below is 0.
    type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!(wp->flags & SWP_NOCLIENTSIZE))
    SendMessage(hwnd, WM_SIZE, type, type == SIZE_MINIMIZED ? 0 : MAKELPARAM(size.cx, size.cy));
  return 0;
}

LRESULT SysCommand(HWND hwnd, WPARAM wParam) {
  // The low four bits carry a detail, not the command: SC_MOVE | HTCAPTION is 0xF012 and masks to
  // 0xF010, SC_MOVE.
  UINT cmd = static_cast<UINT>(wParam & 0xFFF0);
  switch (cmd) {
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MOVE: BeginMoveSize(hwnd, HTCAPTION); break;
    case SC_SIZE: {
      int edge = static_cast<int>(wParam & 0x0F);  // WMSZ_LEFT (1) .. WMSZ_BOTTOMRIGHT (8)
      // The edge numbers run parallel to the hit codes from HTLEFT (10): edge 1 gives 10, and edge
      // 8 gives 17, HTBOTTOMRIGHT. Edge 0, a plain SC_SIZE, starts nothing.
      if (edge >= 1 && edge <= 8) BeginMoveSize(hwnd, HTLEFT + edge - 1);
      break;
    }
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
    default: break;
  }
  return 0;
}

// ---- Message handlers ------------------------------------------------------------------------
// DefWindowProc unpacks each message and calls one of these.

LRESULT OnNcCreate(HWND hwnd, const CREATESTRUCT* cs) {
  if (cs && cs->lpszName) SetText(hwnd, cs->lpszName);
  return TRUE;
}

// Shrinks the window rectangle in place to the client rectangle by taking off the frame insets for
// the window's styles.
LRESULT OnNcCalcSize(HWND hwnd, RECT* r) {
  if (!r) return 0;
  RECT in;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    in = NonClientInsets(w->style, w->exStyle);
  }
  r->left += in.left;
  r->top += in.top;
  // Keeps a tiny window from getting a negative client size: with left 0, right 5 and insets of 4,
  // left becomes 4 and right max(4, 1) = 4, a width of 0.
  r->right = std::max(r->left, r->right - in.right);
  r->bottom = std::max(r->top, r->bottom - in.bottom);
  return 0;
}

LRESULT OnGetText(HWND hwnd, WPARAM room, LPSTR out) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || !out || room == 0) return 0;
  // The room is a WPARAM but the copy takes an int; without the cap a huge value could turn
  // negative in the cast.
  return CopyText(w->text, out, static_cast<int>(std::min<WPARAM>(room, 0x7FFFFFFF)));
}

LRESULT OnGetTextLength(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return w ? static_cast<LRESULT>(w->text.size()) : 0;
}

// A press on the frame: the scroll bars track, the caption moves, the edges size, and a double
// click on the caption maximizes or restores.
LRESULT OnNcButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam, bool doubleClick) {
  // Tested before the double click, so a fast second press on a scroll bar tracks like the first.
  if (hit == HTVSCROLL || hit == HTHSCROLL) {
    TrackStandardScroll(hwnd, static_cast<int>(hit), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
  }
  if (doubleClick) {
    if (hit == HTCAPTION && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
      SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
    return 0;
  }
  // Moves and sizes go out as WM_SYSCOMMAND, so the window procedure can refuse them before
  // SysCommand acts. For HTBOTTOMRIGHT the detail is 17 - 10 + 1 = 8, which SysCommand turns back
  // into the hit code.
  if (hit == HTCAPTION)
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
  else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
    SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
  return 0;
}

// The caption buttons act on release; OnNcButtonDown does nothing for a press on them.
LRESULT OnNcButtonUp(HWND hwnd, WPARAM hit, LPARAM lParam) {
  if (hit == HTCLOSE)
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
  else if (hit == HTMINBUTTON)
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
  else if (hit == HTMAXBUTTON)
    SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
  return 0;
}

LRESULT OnMouseActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // A nonzero answer from the parent decides; 0 falls through to activating.
  if (HWND parent = ParentIfChild(hwnd))
    if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
  return MA_ACTIVATE;
}

// Children pass the wheel and the context menu on to their parent.
LRESULT PassToParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (HWND parent = ParentIfChild(hwnd)) SendMessage(parent, msg, wParam, lParam);
  return 0;
}

LRESULT OnRButtonUp(HWND hwnd, POINT client) {
  // WM_CONTEXTMENU carries screen coordinates, while the button message came with client ones. If
  // the window leaves the menu to the default handling, PassToParent takes it up the chain.
  ClientToScreen(hwnd, &client);
  SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(client.x, client.y));
  return 0;
}

// Alt+F4 closes the top-level window.
LRESULT OnSysKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam) {
  // Bit 29 is set while Alt is down; a system key message can also arrive without Alt when no
  // window has the focus.
  if (vk == VK_F4 && (lParam & (1 << 29))) {
    // The focus is often in a child, so the command goes to the root window.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return 0;
}

LRESULT OnGetIcon(HWND hwnd, WPARAM which) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  return reinterpret_cast<LRESULT>(which == ICON_BIG ? w->iconBig : w->iconSmall);
}

LRESULT OnSetIcon(HWND hwnd, WPARAM which, HICON icon) {
  HICON old = nullptr, shown = nullptr;
  bool onScreen = false;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    // The reference points into the window's record and is used only under the lock. A kind other
    // than ICON_BIG falls to the small slot.
    HICON& slot = which == ICON_BIG ? w->iconBig : w->iconSmall;
    old = slot;
    slot = icon;
    shown = w->iconBig ? w->iconBig : w->iconSmall;
    onScreen = w->surfaceMade;
  }
  // The desktop shows the big icon, or the small one when there is no big one.
  if (onScreen) GetScreen().SetIcon(hwnd, IconPictureOf(shown));
  return reinterpret_cast<LRESULT>(old);
}

// Redraw off hides the window from painting without hiding it from the user's point of view.
LRESULT OnSetRedraw(HWND hwnd, bool redraw) {
  // Only the style bit changes: nothing is invalidated or announced, so the sender must ask for
  // the repaint. Turning redraw on also marks a previously hidden window visible.
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  if (redraw)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  return 0;
}

LRESULT OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  // The BeginPaint and EndPaint pair validates the update region. If painting cannot begin, the
  // region is validated directly, since otherwise WM_PAINT would keep coming back.
  if (BeginPaint(hwnd, &ps))
    EndPaint(hwnd, &ps);
  else
    ValidateRect(hwnd, nullptr);
  return 0;
}

}  // namespace

}  // namespace user

using namespace user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Decoded for each message but meaningful only where lParam packs a point: screen coordinates
  // for WM_NCHITTEST, client coordinates for WM_RBUTTONUP.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_NCCALCSIZE:
      // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the proposed
      // window; otherwise it is a bare RECT. Either one is rewritten as the client area.
      return OnNcCalcSize(
          hwnd, wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam));
    case WM_NCHITTEST: return DefaultHitTest(hwnd, point);
    case WM_SETTEXT: SetText(hwnd, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case WM_GETTEXT: return OnGetText(hwnd, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return OnGetTextLength(hwnd);
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: return OnNcButtonDown(hwnd, wParam, lParam, msg == WM_NCLBUTTONDBLCLK);
    case WM_NCLBUTTONUP: return OnNcButtonUp(hwnd, wParam, lParam);
    case WM_WINDOWPOSCHANGED: return PositionChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ACTIVATE:
      // Heard late on a thread of its own, an activation that has moved on takes nothing back.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) FocusWhileActive(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: return OnMouseActivate(hwnd, wParam, lParam);
    case WM_SETCURSOR: return SetCursorDefault(hwnd, lParam);
    case WM_MOUSEWHEEL: {
      // Unlike PassToParent, this hands the parent's answer back to the sender.
      HWND parent = ParentIfChild(hwnd);
      return parent ? SendMessage(parent, WM_MOUSEWHEEL, wParam, lParam) : 0;
    }
    case WM_RBUTTONUP: return OnRButtonUp(hwnd, point);
    case WM_NCRBUTTONUP:
      // The point is already in screen coordinates for a non-client message, so lParam goes on
      // unchanged.
      if (wParam == HTCAPTION) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      return 0;
    case WM_CONTEXTMENU: return PassToParent(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN: return OnSysKeyDown(hwnd, wParam, lParam);
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NCACTIVATE: DrawNonClient(hwnd); return TRUE;
    case WM_NCPAINT: DrawNonClient(hwnd); return 0;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return DefaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultCtlColor(msg, reinterpret_cast<HDC>(wParam));
    case WM_PRINT: return DefaultPrint(hwnd, reinterpret_cast<HDC>(wParam), lParam);
    case WM_QUERYDRAGICON: return static_cast<LRESULT>(GetClassLongPtr(hwnd, GCLP_HICON));
    case WM_GETICON: return OnGetIcon(hwnd, wParam);
    case WM_SETICON: return OnSetIcon(hwnd, wParam, reinterpret_cast<HICON>(lParam));
    case WM_SETREDRAW: return OnSetRedraw(hwnd, wParam != 0);
    case WM_PAINT: return OnPaint(hwnd);
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    default: return 0;
  }
}
