// The Button class: push and default push buttons, check boxes (2- and 3-state, automatic or
// not), radio buttons, group boxes and owner-drawn buttons, drawn in the classic look.
#include <algorithm>

#include "platform/user/Controls.h"

namespace user {

namespace {

// Turns the messages a button window receives into a few state flags and paints the button from
// them. ButtonProc fetches the ButtonState kept with the window, reads the style and hands each
// message to one handler; the kind of button is decided anew from the style bits every time, never
// stored. Mouse and space presses both go through SetPushed and end in Click, which changes the
// check by sending the button its own BM_ messages and then tells the parent. Handlers change the
// state and invalidate; the drawing follows in Paint. Notifications run the program's code, which
// may destroy the window, so handlers test IsWindow before going on with it.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // shown pressed (BM_SETSTATE, mouse or space)
  bool focused = false;
  bool tracking = false;  // the left button went down on the button and it holds the capture
  bool spaceDown = false;
  HANDLE image = nullptr;  // BM_SETIMAGE
};

std::shared_ptr<ButtonState> StateOf(HWND h) { return WindowDataOf<ButtonState>(h, &Wnd::control); }

// The BS_ types are numbers, not flags, so they must be masked out and compared whole:
// BS_AUTOCHECKBOX is 3 and holds the bit of BS_DEFPUSHBUTTON, 1, so a bit test would confuse the
// two.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsCheckType(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadioType(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The answer to WM_GETDLGCODE, by which a dialog moves its default button and its radio selection.
// A group box answers as a static, so it is not treated as something to press.
LRESULT DialogCode(DWORD style) {
  UINT t = TypeOf(style);
  if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
  if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW || t == BS_PUSHBOX || t == BS_USERBUTTON)
    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  if (IsRadioType(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (t == BS_GROUPBOX) return DLGC_STATIC;
  return DLGC_BUTTON;
}

std::string TextOf(HWND h) {
  int n = GetWindowTextLength(h);
  // One byte more than the length leaves room for the terminator that GetWindowText writes: "OK"
  // gives n = 2 and a buffer of 3. The string is then cut to the count really copied, and a failed
  // or empty read gives an empty string.
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  int got = GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

// Text in `r` with the classic disabled look (embossed) or in the DC's text colour.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool disabled) {
  SetBkMode(dc, TRANSPARENT);
  // The highlight copy, one pixel right and down, must be drawn first so that the grey text lies
  // over it and only a light rim shows. The transparent background mode keeps the second drawing
  // from wiping out the first.
  if (disabled) {
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT r1 = r;
    OffsetRect(&r1, 1, 1);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r1, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(dc, old);
    return;
  }
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Builds the DrawText format from the style. BS_CENTER is BS_LEFT and BS_RIGHT together, so it
// serves as the mask as well; with neither bit set the caller's default applies, which is centred
// for push buttons and left for check boxes.
UINT AlignFormat(DWORD style, UINT defaultH) {
  UINT f = 0;
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= defaultH; break;
  }
  // DrawText heeds DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so the vertical
  // style bits are read for single lines alone and wrapped text starts at the top.
  if (style & BS_MULTILINE) {
    f |= DT_WORDBREAK;
  } else {
    f |= DT_SINGLELINE;
    switch (style & BS_VCENTER) {
      case BS_TOP: f |= DT_TOP; break;
      case BS_BOTTOM: f |= DT_BOTTOM; break;
      default: f |= DT_VCENTER; break;
    }
  }
  return f;
}

void DrawBitmapIn(HDC dc, HBITMAP bmp, RECT r) {
  BITMAP bm{};
  if (!bmp || !GetObject(bmp, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Centres the bitmap without scaling. One larger than the space gets a negative offset and
  // spills over evenly: 20 pixels in a width of 16 start 2 pixels to the left.
  int x = r.left + (r.right - r.left - bm.bmWidth) / 2, y = r.top + (r.bottom - r.top - bm.bmHeight) / 2;
  BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before that is deleted; it still belongs to whoever set
  // it.
  SelectObject(mem, old);
  DeleteDC(mem);
}

void PaintPush(HWND h, HDC dc, const ButtonState& st, DWORD style, RECT rc, bool pushedLook) {
  bool disabled = (style & WS_DISABLED) != 0;
  bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
  ControlColor(h, dc, WM_CTLCOLORBTN);
  RECT r = rc;
  // The default button's dark frame takes the outermost pixel, and `r` shrinks by it so that the
  // fill, edge, label and focus rectangle all stay within.
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (pushedLook) {
    if (isDefault || TypeOf(style) != BS_AUTOCHECKBOX) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    }
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  }
  RECT t = r;
  InflateRect(&t, -3, -3);
  // The contents move one pixel right and down with the press; the focus rectangle is taken from
  // `r` and stays put.
  if (pushedLook) OffsetRect(&t, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  if ((style & BS_BITMAP) && st.image) {
    DrawBitmapIn(dc, static_cast<HBITMAP>(st.image), t);
  } else {
    DrawLabel(dc, TextOf(h), t, AlignFormat(style, DT_CENTER), disabled);
  }
  if (st.focused) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(dc, &f);
  }
}

void PaintCheck(HWND h, HDC dc, const ButtonState& st, DWORD style, RECT rc) {
  UINT type = TypeOf(style);
  bool disabled = (style & WS_DISABLED) != 0;
  HBRUSH back = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  if (back) FillRect(dc, &rc, back);
  const int box = 13;
  bool right = (style & BS_LEFTTEXT) != 0;
  // Centres the 13-pixel box in the height: in a button 20 high it runs from 3 to 16. With the box
  // on the left the text then starts at 17, four pixels after it.
  int top = rc.top + (rc.bottom - rc.top - box) / 2;
  RECT b{right ? rc.right - box : rc.left, top, right ? rc.right : rc.left + box, top + box};
  RECT text = rc;
  if (right)
    text.right = b.left - 4;
  else
    text.left = b.right + 4;
  bool grey = disabled || st.pushed;
  if (IsRadioType(type)) {
    HBRUSH fill = GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ op = SelectObject(dc, shadow), ob = SelectObject(dc, fill);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    SelectObject(dc, light);
    Arc(dc, b.left, b.top, b.right, b.bottom, b.right, b.top, b.left, b.bottom);
    if (st.check & BST_CHECKED) {
      HBRUSH dot = GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
      HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
      SelectObject(dc, none);
      SelectObject(dc, dot);
      Ellipse(dc, b.left + 4, b.top + 4, b.right - 3, b.bottom - 3);
    }
    // The DC gets its former pen and brush back before the two pens are deleted, since a pen still
    // selected must not be. The system brushes and the stock pen are shared and are not deleted.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(shadow);
    DeleteObject(light);
  } else {
    RECT inner = b;
    // BF_ADJUST shrinks `inner` to the area within the edge, so the fill below leaves the edge
    // standing.
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    bool indeterminate = (st.check & BST_INDETERMINATE) != 0;
    FillRect(dc, &inner, GetSysColorBrush(grey || indeterminate ? COLOR_BTNFACE : COLOR_WINDOW));
    if (st.check & (BST_CHECKED | BST_INDETERMINATE)) {
      // The third state draws the same tick as a checked box; only its grey colour and the
      // face-coloured ground tell the two apart.
      COLORREF mark = GetSysColor(disabled || indeterminate ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
      HPEN pen = CreatePen(PS_SOLID, 1, mark);
      HGDIOBJ op = SelectObject(dc, pen);
      int x = inner.left + 1, y = inner.top + 3;
      for (int k = 0; k < 3; ++k) {  // a three-pixel-thick tick
        MoveToEx(dc, x, y + 2 + k, nullptr);
        LineTo(dc, x + 2, y + 4 + k);
        LineTo(dc, x + 7, y - 1 + k);
      }
      SelectObject(dc, op);
      DeleteObject(pen);
    }
  }
  std::string label = TextOf(h);
  if (!label.empty()) {
    UINT format = AlignFormat(style, DT_LEFT);
    DrawLabel(dc, label, text, format, disabled);
    if (st.focused) {
      RECT calc = text;
      // DT_CALCRECT only measures, and does so into a copy, so `text` keeps the place the label
      // was drawn in. The focus rectangle goes one pixel outside the measured text: a label 13
      // high in a space of 20 gives top 2 and bottom 17.
      DrawText(dc, label.c_str(), static_cast<int>(label.size()), &calc, format | DT_CALCRECT);
      int height = calc.bottom - calc.top;
      RECT f{text.left - 1, text.top + (text.bottom - text.top - height) / 2 - 1, std::min(text.right, calc.right) + 1,
             0};
      f.bottom = f.top + height + 2;
      DrawFocusRect(dc, &f);
    }
  }
}

void PaintGroup(HWND h, HDC dc, DWORD style, RECT rc) {
  HBRUSH back = ControlColor(h, dc, WM_CTLCOLORSTATIC);
  std::string label = TextOf(h);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT frame = rc;
  // The frame starts half a text line down so that its top edge runs through the middle of the
  // label: with a font 16 high, at 8.
  frame.top += tm.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (label.empty()) return;
  RECT t{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
  RECT calc = t;
  DrawText(dc, label.c_str(), static_cast<int>(label.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
  t.right = std::min(t.right, calc.right + 2);
  t.left -= 2;
  // Wiping the ground behind the label breaks the frame's line, so this has to come after DrawEdge
  // and before the text. A label 40 wide is wiped from 6 to 50 and drawn from 8.
  if (back) FillRect(dc, &t, back);
  t.left += 2;
  DrawLabel(dc, label, t, DT_SINGLELINE | DT_LEFT | DT_TOP, (style & WS_DISABLED) != 0);
}

void Paint(HWND h, HDC dc) {
  auto st = StateOf(h);
  if (!st) return;
  DWORD style = WindowStyle(h);
  RECT rc;
  GetClientRect(h, &rc);
  // Selected before anything is drawn because the painters also measure text with it; the DC gets
  // its old font back at the end.
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st->font));
  UINT type = TypeOf(style);
  if (type == BS_OWNERDRAW) {
    HWND parent = NotifyTarget(h);
    if (parent) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_BUTTON;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      // Whatever changed, the parent is asked for the whole button, with the current state in
      // itemState.
      dis.itemAction = ODA_DRAWENTIRE;
      if (st->pushed) dis.itemState |= ODS_SELECTED;
      if (st->focused) dis.itemState |= ODS_FOCUS;
      if (style & WS_DISABLED) dis.itemState |= ODS_DISABLED;
      dis.hwndItem = h;
      dis.hDC = dc;
      dis.rcItem = rc;
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
  } else if (type == BS_GROUPBOX) {
    PaintGroup(h, dc, style, rc);
  } else if ((IsCheckType(type) || IsRadioType(type)) && (style & BS_PUSHLIKE)) {
    // A push-like check box or radio button stays down while checked, not only while pressed. The
    // indeterminate state has a bit of its own and does not hold it down.
    PaintPush(h, dc, *st, style, rc, st->pushed || (st->check & BST_CHECKED));
  } else if (IsCheckType(type) || IsRadioType(type)) {
    PaintCheck(h, dc, *st, style, rc);
  } else {
    PaintPush(h, dc, *st, style, rc, st->pushed);
  }
  SelectObject(dc, oldFont);
}

void Redraw(HWND h) { InvalidateRect(h, nullptr, FALSE); }

void SetPushed(HWND h, ButtonState& st, bool pushed) {
  // Callers may repeat the same state freely, as mouse moves and the key repeat of a held space
  // bar do; the redraw and the notification happen only on a real change.
  if (st.pushed == pushed) return;
  st.pushed = pushed;
  Redraw(h);
  if (WindowStyle(h) & BS_NOTIFY) NotifyParent(h, pushed ? BN_HILITE : BN_UNHILITE);
}

// The other automatic radio buttons of the group lose their check.
void UncheckGroup(HWND h) {
  HWND parent = GetParent(h);
  if (!parent) return;
  HWND c = h;
  // The walk normally ends on coming back to `h`; the bound stops it if the ring of group items
  // never does.
  for (int guard = 0; guard < 4096; ++guard) {
    c = GetNextDlgGroupItem(parent, c, FALSE);
    if (!c || c == h) break;
    if (TypeOf(WindowStyle(c)) == BS_AUTORADIOBUTTON) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // GetNextDlgGroupItem skips disabled and hidden buttons; they lose their check as well.
  std::vector<HWND> siblings;
  // The handles are gathered first because the messages sent below may change the window order
  // during the walk.
  for (HWND s = GetWindow(h, GW_HWNDFIRST); s; s = GetWindow(s, GW_HWNDNEXT)) siblings.push_back(s);
  auto it = std::find(siblings.begin(), siblings.end(), h);
  if (it == siblings.end()) return;
  // The group runs from the nearest WS_GROUP window at or before `h` up to, but not including, the
  // next one after it. With siblings A (WS_GROUP), B, h, C, D (WS_GROUP), `first` becomes 0 and
  // `last` 4, so A, B and C are looked at.
  size_t pos = static_cast<size_t>(it - siblings.begin());
  size_t first = pos;
  while (first > 0 && !(WindowStyle(siblings[first]) & WS_GROUP)) --first;
  size_t last = pos + 1;
  while (last < siblings.size() && !(WindowStyle(siblings[last]) & WS_GROUP)) ++last;
  for (size_t i = first; i < last; ++i)
    if (siblings[i] != h && TypeOf(WindowStyle(siblings[i])) == BS_AUTORADIOBUTTON &&
        SendMessage(siblings[i], BM_GETCHECK, 0, 0))
      SendMessage(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
}

// What a click does: the automatic kinds change their check, then the parent hears BN_CLICKED.
void Click(HWND h) {
  UINT type = TypeOf(WindowStyle(h));
  // The check is read and set through messages rather than in the state, so a window procedure put
  // in front of this one sees them too.
  UINT check = static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0));
  switch (type) {
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0); break;
    case BS_AUTO3STATE:
      // Goes round unchecked, checked, indeterminate and back to unchecked.
      SendMessage(h, BM_SETCHECK,
                  check == BST_UNCHECKED ? BST_CHECKED
                  : check == BST_CHECKED ? BST_INDETERMINATE
                                         : BST_UNCHECKED,
                  0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(h);
      break;
    // BS_CHECKBOX and BS_RADIOBUTTON keep their check here; the parent changes it, if it wants to,
    // on BN_CLICKED.
    default: break;
  }
  // Comes last so that the parent, asking for the check from its handler, already gets the new
  // one.
  if (IsWindow(h)) NotifyParent(h, BN_CLICKED);
}

// ---- Message handlers ------------------------------------------------------------------------
// ButtonProc unpacks each message and calls one of these; `type` is the BS_ type of the style.

bool HasCheck(UINT type) { return IsCheckType(type) || IsRadioType(type); }

// Only check boxes and radio buttons keep a check; BST_INDETERMINATE only the 3-state ones.
LRESULT SetCheck(HWND h, ButtonState& st, UINT type, UINT v) {
  // Brings the value into what the type can hold: 2 becomes 1 on a two-state box, and anything
  // above 2 becomes 1 on every type. The parent is not told of a check set this way.
  if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
  if (v > BST_INDETERMINATE) v = BST_CHECKED;
  if (!HasCheck(type)) return 0;
  if (st.check != v) {
    st.check = v;
    Redraw(h);
  }
  return 0;
}

LRESULT GetState(const ButtonState& st, UINT type) {
  // The check fills the two low bits, below BST_PUSHED (4) and BST_FOCUS (8), so the parts can be
  // joined: checked, pressed and focused gives 13.
  return static_cast<LRESULT>((HasCheck(type) ? st.check : 0) | (st.pushed ? BST_PUSHED : 0) |
                              (st.focused ? BST_FOCUS : 0));
}

LRESULT SetStyle(HWND h, DWORD style, WPARAM type, bool redraw) {
  // Only the type bits are taken from the message; WS_VISIBLE, BS_NOTIFY and the rest of the style
  // survive.
  DWORD next = (style & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(type) & BS_TYPEMASK);
  if (next != style) SetWindowLong(h, GWL_STYLE, static_cast<LONG>(next));
  if (redraw) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// A press and release in the middle of the button.
LRESULT ClickMessage(HWND h, DWORD style) {
  if (style & WS_DISABLED) return 0;
  RECT rc;
  GetClientRect(h, &rc);
  POINT p{(rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2};
  // Goes through the real mouse messages so that focus, capture and notifications come as they
  // would from a user's click.
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  return 0;
}

LRESULT SetImage(HWND h, ButtonState& st, HANDLE image) {
  HANDLE old = st.image;
  // The old handle goes back to the caller; the button deletes neither image, so freeing them is
  // the program's task.
  st.image = image;
  Redraw(h);
  return reinterpret_cast<LRESULT>(old);
}

bool Inside(HWND h, POINT p) {
  RECT rc;
  GetClientRect(h, &rc);
  // PtInRect leaves out the right and bottom edges: in a button 80 wide, x = 79 is inside and x =
  // 80 is not.
  return PtInRect(&rc, p) != 0;
}

LRESULT OnButtonDown(HWND h, ButtonState& st, UINT type) {
  if (type == BS_GROUPBOX) return 0;
  if (GetFocus() != h) SetFocus(h);
  // Moving the focus runs handlers in this and other windows, and one of them may have destroyed
  // the button.
  if (!IsWindow(h)) return 0;
  SetCapture(h);
  st.tracking = true;
  SetPushed(h, st, true);
  return 0;
}

// Owner-drawn and radio buttons, and those with BS_NOTIFY, tell of a double click; it presses
// the button as a click does.
LRESULT OnDoubleClick(HWND h, ButtonState& st, DWORD style, UINT type) {
  if (type == BS_OWNERDRAW || IsRadioType(type) || (style & BS_NOTIFY)) NotifyParent(h, BN_DOUBLECLICKED);
  if (!IsWindow(h)) return 0;
  // The second press of a quick pair arrives as a double click instead of WM_LBUTTONDOWN. Without
  // this, `tracking` would stay false and the following release would be ignored, losing the
  // second click.
  return OnButtonDown(h, st, type);
}

LRESULT OnMouseMove(HWND h, ButtonState& st, POINT p) {
  // While the button is held, it rises when the mouse leaves it and goes down again when the mouse
  // returns.
  if (st.tracking && GetCapture() == h) SetPushed(h, st, Inside(h, p));
  return 0;
}

LRESULT OnButtonUp(HWND h, ButtonState& st, POINT p) {
  if (!st.tracking) return 0;
  bool inside = Inside(h, p);
  // Cleared before the capture is released, so that a WM_CAPTURECHANGED from the release finds no
  // press to cancel. The click comes last, with the button up and the capture gone, since the
  // parent may open a dialog from it.
  st.tracking = false;
  SetPushed(h, st, false);
  if (GetCapture() == h) ReleaseCapture();
  if (inside && IsWindow(h)) Click(h);
  return 0;
}

LRESULT OnCaptureChanged(HWND h, ButtonState& st) {
  // Losing the capture in mid-press cancels it: the button rises and no click follows.
  if (st.tracking) {
    st.tracking = false;
    SetPushed(h, st, false);
  }
  return 0;
}

// The space bar presses the button; its release clicks it.
LRESULT OnKeyDown(HWND h, ButtonState& st, UINT type, WPARAM vk, LPARAM lParam) {
  if (vk == VK_SPACE && type != BS_GROUPBOX) {
    st.spaceDown = true;
    SetPushed(h, st, true);
    return 0;
  }
  return DefWindowProc(h, WM_KEYDOWN, vk, lParam);
}

LRESULT OnKeyUp(HWND h, ButtonState& st, WPARAM vk, LPARAM lParam) {
  if (vk == VK_SPACE && st.spaceDown) {
    st.spaceDown = false;
    // The click needs the button to be still down. If space and mouse press it together and the
    // mouse is released first, that release clicks and raises it, and the later release of the
    // space bar does not click again.
    bool was = st.pushed;
    SetPushed(h, st, false);
    if (was) Click(h);
    return 0;
  }
  return DefWindowProc(h, WM_KEYUP, vk, lParam);
}

LRESULT OnSetFocus(HWND h, ButtonState& st, DWORD style) {
  st.focused = true;
  Redraw(h);
  if (style & BS_NOTIFY) NotifyParent(h, BN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND h, ButtonState& st, DWORD style) {
  st.focused = false;
  // The release of the space bar will go to another window, so the press is dropped here without a
  // click.
  if (st.spaceDown) {
    st.spaceDown = false;
    SetPushed(h, st, false);
  }
  if (GetCapture() == h) ReleaseCapture();
  Redraw(h);
  if (style & BS_NOTIFY) NotifyParent(h, BN_KILLFOCUS);
  return 0;
}

LRESULT OnSetText(HWND h, WPARAM wParam, LPARAM lParam) {
  // The default handling stores the new text; only then is the button repainted, with erasing.
  LRESULT res = DefWindowProc(h, WM_SETTEXT, wParam, lParam);
  InvalidateRect(h, nullptr, TRUE);
  return res;
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Holding the shared pointer for the whole call keeps `st` valid even if a handler's
  // notification destroys the window.
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ButtonState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  DWORD style = WindowStyle(h);
  UINT type = TypeOf(style);
  // These macros keep the sign, which matters while the mouse is captured: 5 pixels left of the
  // button is -5, where LOWORD would give 65531. The point means something only for mouse
  // messages.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_GETDLGCODE: return DialogCode(style);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, dc); });
    // A group box lets the mouse through to the windows it surrounds.
    case WM_NCHITTEST: return type == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProc(h, msg, wParam, lParam);
    case BM_GETCHECK: return HasCheck(type) ? st.check : BST_UNCHECKED;
    case BM_SETCHECK: return SetCheck(h, st, type, static_cast<UINT>(wParam));
    case BM_GETSTATE: return GetState(st, type);
    // Changes only the pressed look; no focus, capture or click goes with it.
    case BM_SETSTATE: SetPushed(h, st, wParam != 0); return 0;
    case BM_SETSTYLE: return SetStyle(h, style, wParam, LOWORD(lParam) != 0);
    case BM_CLICK: return ClickMessage(h, style);
    case BM_SETIMAGE: return SetImage(h, st, reinterpret_cast<HANDLE>(lParam));
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(st.image);
    case WM_LBUTTONDBLCLK: return OnDoubleClick(h, st, style, type);
    case WM_LBUTTONDOWN: return OnButtonDown(h, st, type);
    case WM_MOUSEMOVE: return OnMouseMove(h, st, point);
    case WM_LBUTTONUP: return OnButtonUp(h, st, point);
    case WM_CAPTURECHANGED: return OnCaptureChanged(h, st);
    case WM_KEYDOWN: return OnKeyDown(h, st, type, wParam, lParam);
    case WM_KEYUP: return OnKeyUp(h, st, wParam, lParam);
    case WM_SETFOCUS: return OnSetFocus(h, st, style);
    case WM_KILLFOCUS: return OnKillFocus(h, st, style);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETTEXT: return OnSetText(h, wParam, lParam);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
