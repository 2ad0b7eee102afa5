// The default handling of window messages.
#include <algorithm>

#include "platform/user/Controls.h"
#include "platform/user/IconFile.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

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
    w->text = (text && !IS_INTRESOURCE(text)) ? text : "";
    topLevel = IsTopLevel(w);
  }
  if (topLevel) SyncSurface(hwnd);
}

LRESULT SetCursorDefault(HWND hwnd, LPARAM lParam) {
  if (HWND parent = ParentIfChild(hwnd))
    if (SendMessage(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam)) return TRUE;
  int hit = static_cast<SHORT>(LOWORD(lParam));
  UINT mouseMsg = HIWORD(lParam);
  switch (hit) {
    case HTERROR:
      if (mouseMsg == WM_LBUTTONDOWN || mouseMsg == WM_RBUTTONDOWN || mouseMsg == WM_MBUTTONDOWN) MessageBeep(0);
      return FALSE;
    case HTCLIENT: {
      HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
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

LRESULT PositionChanged(HWND hwnd, const WINDOWPOS* wp) {
  if (!wp) return 0;
  POINT origin;
  SIZE size;
  WPARAM type;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    size = SIZE{w->client.right - w->client.left, w->client.bottom - w->client.top};
    type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!(wp->flags & SWP_NOCLIENTSIZE))
    SendMessage(hwnd, WM_SIZE, type, type == SIZE_MINIMIZED ? 0 : MAKELPARAM(size.cx, size.cy));
  return 0;
}

LRESULT SysCommand(HWND hwnd, WPARAM wParam) {
  UINT cmd = static_cast<UINT>(wParam & 0xFFF0);
  switch (cmd) {
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MOVE: BeginMoveSize(hwnd, HTCAPTION); break;
    case SC_SIZE: {
      int edge = static_cast<int>(wParam & 0x0F);  // WMSZ_LEFT (1) .. WMSZ_BOTTOMRIGHT (8)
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

}  // namespace

}  // namespace user

using namespace user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) SetText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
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
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCHITTEST: return DefaultHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT: SetText(hwnd, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    case WM_GETTEXT: {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w || !lParam || wParam == 0) return 0;
      return CopyText(w->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
    }
    case WM_GETTEXTLENGTH: {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        TrackStandardScroll(hwnd, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      if (msg == WM_NCLBUTTONDBLCLK) {
        if (wParam == HTCAPTION && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
          SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
      }
      if (wParam == HTCAPTION)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
      return 0;
    case WM_NCLBUTTONUP:
      if (wParam == HTCLOSE)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam == HTMINBUTTON)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      else if (wParam == HTMAXBUTTON)
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_WINDOWPOSCHANGED: return PositionChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (HWND parent = ParentIfChild(hwnd))
        if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      return MA_ACTIVATE;
    case WM_SETCURSOR: return SetCursorDefault(hwnd, lParam);
    case WM_MOUSEWHEEL:
      if (HWND parent = ParentIfChild(hwnd)) return SendMessage(parent, WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_NCRBUTTONUP:
      if (wParam == HTCAPTION) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      return 0;
    case WM_CONTEXTMENU:
      if (HWND parent = ParentIfChild(hwnd)) SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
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
    case WM_GETICON: {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w) return 0;
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_SETICON: {
      HICON old = nullptr, shown = nullptr;
      bool onScreen = false;
      {
        auto l = LockState();
        Wnd* w = Find(hwnd);
        if (!w) return 0;
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        shown = w->iconBig ? w->iconBig : w->iconSmall;
        onScreen = w->surfaceMade;
      }
      // The desktop shows the big icon, or the small one when there is no big one.
      if (onScreen) GetScreen().SetIcon(hwnd, IconPictureOf(shown));
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETREDRAW: {
      // Redraw off hides the window from painting without hiding it from the user's point of view.
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w) return 0;
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps))
        EndPaint(hwnd, &ps);
      else
        ValidateRect(hwnd, nullptr);
      return 0;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    default: return 0;
  }
}
