// The default look of the non-client area (frames, caption bar, caption buttons, edges), the
// default background erase, control colours and WM_PRINT.
#include <algorithm>
#include <cstdio>

#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/Controls.h"

namespace user {

namespace {

// `color` is a COLOR_ index, not an RGB value.
void Fill(HDC dc, RECT r, int color) {
  if (!RectEmpty(r)) FillRect(dc, &r, GetSysColorBrush(color));
}

// A caption button: a raised box with a glyph drawn in lines.
void CaptionButton(HDC dc, RECT r, int glyph) {
  // BF_ADJUST shrinks `r` to the inside of the edge, so the glyph is measured from there: a 16 by
  // 14 button leaves 12 by 10, and the margins below leave a glyph of 6 by 6.
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int l = r.left + 3, t = r.top + 2, rr = r.right - 3, b = r.bottom - 2;
  switch (glyph) {
    case HTCLOSE:
      MoveToEx(dc, l, t, nullptr);
      LineTo(dc, rr, b);
      MoveToEx(dc, rr, t, nullptr);
      LineTo(dc, l, b);
      break;
    case HTMINBUTTON:
      MoveToEx(dc, l, b - 1, nullptr);
      LineTo(dc, rr - 2, b - 1);
      break;
    // Any other code, here HTMAXBUTTON, gets the outline of a box.
    default: {
      RECT box{l, t, rr, b};
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNTEXT));
      break;
    }
  }
  // The pen has to leave the DC before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

bool HasNonClientArea(const Wnd* w) {
  RECT in = NonClientInsets(w->style, w->exStyle);
  return in.left || in.top || in.right || in.bottom;
}

// Copies what it needs under the state lock, then draws from the copies with the lock released.
// Coordinates are relative to the window's top left corner. `r` starts as the whole window and
// shrinks with each layer, so frame, caption and inner edges must be drawn in this order.
void DrawNonClient(HWND hwnd) {
  DWORD style, exStyle;
  RECT wr, client;
  bool active;
  std::string text;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || !HasNonClientArea(w)) return;
    style = w->style;
    exStyle = w->exStyle;
    wr = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    client = w->client;
    Wnd* top = TopLevelOf(w);
    active = top && S().active == top->self;
    text = w->text;
  }
  Region clientArea(client);
  HDC dc = MakeWindowDc(hwnd, true, &clientArea, false, 0);
  if (!dc) return;
  RECT r = wr;
  if (style & WS_THICKFRAME) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The raised edge has used 2 of the 4 frame pixels; the remaining 2 become one-pixel rings of
    // button face.
    int rest = GetSystemMetrics(SM_CXFRAME) - 2;
    for (int i = 0; i < rest; ++i) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(&r, -1, -1);
    }
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
  } else if (style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; testing for either
  // would give a merely bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int h = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The last row of the caption height is a separator in button face: of 19 rows, 18 carry the
    // caption colour.
    RECT cap{r.left, r.top, r.right, r.top + h - 1};
    Fill(dc, RECT{r.left, cap.bottom, r.right, cap.bottom + 1}, COLOR_BTNFACE);
    Fill(dc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    RECT buttons = cap;
    if (style & WS_SYSMENU) {
      int bw = GetSystemMetrics(SM_CXSIZE) - 2, bh = h - 5;
      // Buttons are placed from the right. With cap.right at 200 and bw at 16, close spans 182 to
      // 198, maximize 164 to 180 and minimize 148 to 164, which leaves the title to end at 146.
      RECT b{cap.right - 2 - bw, cap.top + 2, cap.right - 2, cap.top + 2 + bh};
      CaptionButton(dc, b, HTCLOSE);
      buttons.right = b.left - 2;
      // Either style bit brings both buttons.
      if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        RECT mx{buttons.right - bw, b.top, buttons.right, b.bottom};
        CaptionButton(dc, mx, HTMAXBUTTON);
        RECT mn{mx.left - bw, b.top, mx.left, b.bottom};
        CaptionButton(dc, mn, HTMINBUTTON);
        buttons.right = mn.left - 2;
      }
    }
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // `buttons.right` is now the limit for the title, so a long one ends in an ellipsis before the
    // buttons; without WS_SYSMENU it may run to the caption's end.
    RECT tr{cap.left + 4, cap.top, buttons.right, cap.bottom};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr,
             DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    r.top += h;
  }
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DrawStandardScrollBars(hwnd, dc);
  EndWindowDc(dc);
}

// Returns 0, for not erased, when the class has no brush or there is no DC, and 1 after filling
// the client area.
LRESULT DefaultEraseBackground(HWND hwnd, HDC dc) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
  if (!brush || !dc) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // A class may store a colour index plus one instead of a brush handle, the plus one keeping
  // index 0 apart from null: a stored 6 selects colour 5.
  if (v >= 1 && v <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(v - 1));  // COLOR_x + 1
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillRect(dc, &rc, brush);
  return 1;
}

// Sets the DC's colours for a control and returns the brush for its background. That brush comes
// from the shared table of GetSysColorBrush, so the receiver must not delete it. Edits and list
// boxes get the window colour, other controls the 3D face; a scroll bar returns early with its
// text colour untouched.
LRESULT DefaultCtlColor(UINT msg, HDC dc) {
  int back = COLOR_3DFACE;
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) back = COLOR_WINDOW;
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(back));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

LRESULT DefaultPrint(HWND hwnd, HDC dc, LPARAM flags) {
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
  // Erasing comes first, since it would wipe out the client drawing. Both steps go through
  // SendMessage, so the window's own handlers do the painting into `dc`.
  if (flags & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (flags & PRF_CLIENT) SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  return 0;
}

}  // namespace user
