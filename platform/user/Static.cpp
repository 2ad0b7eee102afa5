// The Static class: text (left, centred, right, no word wrap, simple), rectangles and frames,
// etched lines, sunken edges, bitmaps and icons (STM_SETIMAGE), owner-drawn statics, and the
// STN_ notifications of SS_NOTIFY statics.
#include <algorithm>

#include "platform/user/Controls.h"

namespace user {

namespace {

// The handle is only stored here and handed back to the sender by SetImage; nothing in this code
// deletes it. `imageType` says how to read the handle, and the get messages answer 0 when the
// asked type differs from it.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

std::shared_ptr<StaticState> StateOf(HWND h) { return WindowDataOf<StaticState>(h, &Wnd::control); }

DWORD TypeOf(DWORD style) { return style & SS_TYPEMASK; }

bool IsTextType(DWORD t) {
  return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP;
}

std::string TextOf(HWND h) {
  int n = GetWindowTextLength(h);
  // One byte more than the length leaves room for the terminator, which the resize below drops
  // again: a text of 5 characters gets 6 bytes, GetWindowText returns 5, and 5 remain. A negative
  // length or count is taken as 0.
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  int got = GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

void FillWith(HDC dc, RECT r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }
void FrameWith(HDC dc, RECT r, int color) { FrameRect(dc, &r, GetSysColorBrush(color)); }

// The size a bitmap static takes.
bool BitmapSize(HANDLE image, SIZE* size) {
  BITMAP bm{};
  // A null handle, or one GetObject cannot describe as a bitmap, gives false and leaves `*size`
  // unset, so callers must test the result first.
  if (!image || !GetObject(image, sizeof bm, &bm)) return false;
  *size = SIZE{bm.bmWidth, bm.bmHeight};
  return true;
}

void Paint(HWND h, HDC dc) {
  auto st = StateOf(h);
  if (!st) return;
  DWORD style = WindowStyle(h);
  DWORD type = TypeOf(style);
  RECT rc;
  GetClientRect(h, &rc);
  // An owner-drawn static is left wholly to the parent: this returns before any font is selected,
  // background filled or edge drawn. Without a parent nothing is painted.
  if (type == SS_OWNERDRAW) {
    HWND parent = NotifyTarget(h);
    if (!parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = ODA_DRAWENTIRE;
    if (style & WS_DISABLED) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = rc;
    SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // The font goes in before the parent is asked for its colours, so whatever the parent sets on
  // the DC while answering stays in force for the drawing below.
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st->font));
  HBRUSH back = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  RECT inner = rc;
  // BF_ADJUST shrinks `inner` to the space inside the edge, so the fills, images and text that
  // follow do not paint over it.
  if (style & SS_SUNKEN) DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  switch (type) {
    case SS_BLACKRECT: FillWith(dc, inner, COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: FillWith(dc, inner, COLOR_BTNSHADOW); break;
    case SS_WHITERECT: FillWith(dc, inner, COLOR_WINDOW); break;
    case SS_BLACKFRAME: FrameWith(dc, inner, COLOR_WINDOWFRAME); break;
    case SS_GRAYFRAME: FrameWith(dc, inner, COLOR_BTNSHADOW); break;
    case SS_WHITEFRAME: FrameWith(dc, inner, COLOR_WINDOW); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &inner, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &inner, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &inner, EDGE_ETCHED, BF_RECT); break;
    case SS_BITMAP: {
      if (back) FillRect(dc, &inner, back);
      SIZE sz;
      if (st->imageType == IMAGE_BITMAP && BitmapSize(st->image, &sz)) {
        int x = inner.left, y = inner.top;
        if (style & SS_CENTERIMAGE) {
          // Half of the spare space goes on each side: a bitmap 40 wide in an area of 100 starts
          // 30 from the left. For one of 100 in an area of 40 the offset is -30, so both sides are
          // cut evenly.
          x = inner.left + (inner.right - inner.left - sz.cx) / 2;
          y = inner.top + (inner.bottom - inner.top - sz.cy) / 2;
        }
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, st->image);
        BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before the DC is deleted, because a bitmap can be
        // selected into only one DC at a time and the handle stays in use after this paint.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      break;
    }
    case SS_ICON:
      // Icons have no pixels on this platform: the static keeps the handle and its background.
      if (back) FillRect(dc, &inner, back);
      break;
    default: {
      if (back) FillRect(dc, &inner, back);
      if (!IsTextType(type)) break;
      std::string text = TextOf(h);
      if (text.empty()) break;
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER;
      if (type == SS_RIGHT) format |= DT_RIGHT;
      if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
        format |= DT_SINGLELINE;
      else if (!(style & SS_CENTERIMAGE))
        format |= DT_WORDBREAK;
      // DT_VCENTER works only together with DT_SINGLELINE, so SS_CENTERIMAGE makes any text static
      // a single line; that is why word breaking was left out above.
      if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // The ellipsis styles are values of one field and not separate bits (SS_WORDELLIPSIS
      // contains the bits of the other two), so the masked value is compared as a whole.
      switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
        case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
        case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
        default: break;
      }
      // Set after ControlColor, so the grey of a disabled static wins over a text colour chosen by
      // the parent.
      if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      if (!back) SetBkMode(dc, TRANSPARENT);
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &inner, format);
      break;
    }
  }
  SelectObject(dc, oldFont);
}

// Stores the new handle and returns the previous one, which the sender gets as the message result.
// A null image clears the static and leaves its size alone, since BitmapSize then fails.
HANDLE SetImage(HWND h, StaticState& st, UINT type, HANDLE image) {
  HANDLE old = st.image;
  st.image = image;
  st.imageType = type;
  DWORD style = WindowStyle(h);
  SIZE sz;
  if (TypeOf(style) == SS_BITMAP && !(style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) && BitmapSize(image, &sz)) {
    // A bitmap static takes the size of its bitmap (plus its own edges).
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    // The client rectangle starts at 0,0, so its right and bottom are its width and height. A
    // window of 104 by 54 with a client area of 100 by 50 has 4 extra each way, and a bitmap of 32
    // by 32 makes it 36 by 36.
    int extraW = (wr.right - wr.left) - cr.right, extraH = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(h, nullptr, 0, 0, sz.cx + extraW, sz.cy + extraH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

}  // namespace

// The local shared pointer keeps the state alive for the whole message, even if a parent destroys
// the window while handling a notification. A window without state gets the default handling.
LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto st = StateOf(h);
  if (!st) return DefWindowProc(h, msg, wParam, lParam);
  LRESULT r = 0;
  if (HandleFontMessage(*st, h, msg, wParam, lParam, &r)) return r;
  DWORD style = WindowStyle(h);
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // HTTRANSPARENT lets the mouse through to the window underneath, so only SS_NOTIFY statics
    // take clicks by hit testing.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    // Reports the erase as done, because Paint fills the background itself; erasing first would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, dc); });
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (style & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (style & SS_NOTIFY) NotifyParent(h, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      // The default handling has to store the text before the repaint, as Paint reads it back from
      // the window.
      LRESULT res = DefWindowProc(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return res;
    }
    case STM_SETIMAGE:
      if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) return 0;
      return reinterpret_cast<LRESULT>(SetImage(h, *st, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE: return st->imageType == wParam ? reinterpret_cast<LRESULT>(st->image) : 0;
    // The previous handle comes back whatever its type was, so the result may be a bitmap.
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetImage(h, *st, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON: return st->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(st->image) : 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
