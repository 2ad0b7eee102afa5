// MessageBox: a modal dialog laid out for its text, with the standard buttons of its type, an
// optional icon drawn for its MB_ICON kind, and the standard results.
#include <algorithm>
#include <vector>

#include "platform/res/DialogUnits.h"
#include "platform/user/Controls.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Builds a dialog template in memory, sized in pixels around the measured text and converted to
// dialog units, and runs it modally. The box type is the one thing the dialog procedure gets: it
// arrives as the WM_INITDIALOG parameter, is kept in DWLP_USER, and is read back to draw the icon
// and to judge button clicks. ButtonsFor turns the type into the same button list for the layout,
// the default button and the accepted results. The id passed to EndDialog becomes the return
// value.
constexpr int kIconId = 0x7F01;
constexpr int kMargin = 11;
// Pixel sizes, converted by toX and toY before they enter the template. kMaxText is the width at
// which the text wraps.
constexpr int kButtonW = 75, kButtonH = 23, kGap = 6, kIcon = 32, kMaxText = 420;

struct ButtonDef {
  int id;
  const char* text;
};

// The order is both the order on screen and the numbering used for the default button. Unknown
// types get a single OK, so the list is never empty, and code that subtracts 1 from its size
// relies on that.
std::vector<ButtonDef> ButtonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default: return {{IDOK, "OK"}};
  }
}

// Kinds other than the hand, question and exclamation marks get the blue disc with an "i". The
// rectangle is in the coordinates of the item's DC.
void DrawIcon(HDC dc, RECT r, UINT kind) {
  COLORREF fill = kind == MB_ICONHAND          ? RGB(200, 0, 0)
                  : kind == MB_ICONEXCLAMATION ? RGB(240, 200, 0)
                                               : RGB(0, 64, 200);
  const char* glyph = kind == MB_ICONHAND          ? "X"
                      : kind == MB_ICONQUESTION    ? "?"
                      : kind == MB_ICONEXCLAMATION ? "!"
                                                   : "i";
  HBRUSH b = CreateSolidBrush(fill);
  HPEN p = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  if (kind == MB_ICONEXCLAMATION) {
    // For a 32 by 32 item at the origin the corners are (16,1), (31,30) and (1,30).
    POINT tri[3] = {{(r.left + r.right) / 2, r.top + 1}, {r.right - 1, r.bottom - 2}, {r.left + 1, r.bottom - 2}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  }
  // The old objects go back first, because a brush or pen must not be deleted while it is selected
  // into a DC.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
  LOGFONT lf{};
  // A negative height asks for a character height of 18 pixels rather than a cell height.
  lf.lfHeight = -18;
  lf.lfWeight = FW_BOLD;
  HFONT f = CreateFontIndirect(&lf);
  HGDIOBJ of = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kind == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
  DrawText(dc, glyph, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, of);
  DeleteObject(f);
}

INT_PTR CALLBACK MessageBoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      UINT type = static_cast<UINT>(lParam);
      // Must be stored before anything needs the type again, since later messages do not carry it.
      SetWindowLongPtr(dlg, DWLP_USER, static_cast<LONG_PTR>(type));
      // Centred on the owner, or on the screen.
      RECT wr, area;
      GetWindowRect(dlg, &wr);
      HWND owner = GetWindow(dlg, GW_OWNER);
      SIZE screen = GetScreen().Size();
      // A hidden or minimized owner has no useful place on screen, so the box is centred on the
      // screen instead.
      if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
      else
        area = RECT{0, 0, screen.cx, screen.cy};
      int w = wr.right - wr.left, h = wr.bottom - wr.top;
      // With an owner from 100 to 500 and a box 300 wide, x is 100 + (400 - 300) / 2 = 150. The
      // max keeps the upper bound from falling below 0, which std::clamp does not allow; a box
      // wider than the screen starts at 0.
      int x = std::clamp<int>(area.left + (area.right - area.left - w) / 2, 0,
                              std::max(0, static_cast<int>(screen.cx) - w));
      int y =
          std::clamp<int>(area.top + (area.bottom - area.top - h) / 2, 0, std::max(0, static_cast<int>(screen.cy) - h));
      SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      auto buttons = ButtonsFor(type);
      // MB_DEFBUTTON2 is 0x100 and gives index 1. An index beyond the last button is cut to the
      // last, so an OK box always defaults to OK.
      size_t def = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
      HWND focus = GetDlgItem(dlg, buttons[def].id);
      SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(buttons[def].id), 0);
      if (focus) DialogSetFocus(dlg, focus);
      if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
      // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
      // focus to its own choice.
      return FALSE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!dis || dis->CtlID != static_cast<UINT>(kIconId)) return FALSE;
      DrawIcon(dis->hDC, dis->rcItem, static_cast<UINT>(GetWindowLongPtr(dlg, DWLP_USER)) & MB_ICONMASK);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      UINT type = static_cast<UINT>(GetWindowLongPtr(dlg, DWLP_USER));
      auto buttons = ButtonsFor(type);
      // Only ids on this type's buttons may end the box, so commands from other controls are
      // swallowed.
      bool has = std::any_of(buttons.begin(), buttons.end(), [&](const ButtonDef& b) { return b.id == id; });
      if (id == IDCANCEL && !has) {
        // Escape: a box with a single OK button answers OK; boxes without Cancel stay open.
        if ((type & MB_TYPEMASK) == MB_OK) EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (has) EndDialog(dlg, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

}  // namespace user

using namespace user;

// Lays the box out from top to bottom as margin, icon and text, margin, button row, margin. A null
// text counts as empty, and a null caption becomes "Error" while an empty one stays empty.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  res::DialogTemplate t;
  t.hasFont = true;
  t.font.face = "MS Sans Serif";
  t.font.pointSize = 8;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
  t.caption = caption ? caption : "Error";
  res::BaseUnits units = res::FontBaseUnits(t.font);
  // Rounds up so that a control is not smaller than its pixel size. With a base width of 6, 11
  // pixels give (44 + 5) / 6 = 8 units, where plain division would give 7.
  auto toX = [&](int px) { return static_cast<short>((px * 4 + units.cx - 1) / std::max(1, units.cx)); };
  auto toY = [&](int px) { return static_cast<short>((px * 8 + units.cy - 1) / std::max(1, units.cy)); };

  std::string body = text ? text : "";
  RECT tr{0, 0, kMaxText, 0};
  {
    // Measured in the font that the template names, so that the lines break in the label as they
    // did here.
    HFONT f = CreateDialogFont(t.font);
    TextMeasure tm(f);
    // Empty text is measured as one space, which gives the height of a line.
    DrawText(tm.dc(), body.empty() ? " " : body.c_str(), body.empty() ? 1 : static_cast<int>(body.size()), &tr,
             DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    DeleteObject(f);
  }
  bool icon = (type & MB_ICONMASK) != 0;
  auto buttons = ButtonsFor(type);
  int textW = tr.right - tr.left, textH = std::max<int>(tr.bottom - tr.top, 8);
  int iconW = icon ? kIcon + kMargin : 0;
  // Gaps lie only between buttons: three take 3 * 75 + 2 * 6 = 237 pixels.
  int buttonsW = static_cast<int>(buttons.size()) * kButtonW + static_cast<int>(buttons.size() - 1) * kGap;
  int contentW = std::max(iconW + textW, buttonsW);
  int contentH = std::max(textH, icon ? kIcon : 0);
  // With a 32 pixel icon, short text and three buttons the client area is 237 + 22 = 259 wide and
  // 11 + 32 + 11 + 23 + 11 = 88 high.
  int clientW = contentW + 2 * kMargin, clientH = kMargin + contentH + kMargin + kButtonH + kMargin;

  t.cx = toX(clientW);
  t.cy = toY(clientH);
  if (icon) {
    res::DialogItem it;
    it.className = "Static";
    it.id = kIconId;
    // Owner-draw makes the static control send WM_DRAWITEM to the dialog, which recognizes it by
    // kIconId.
    it.style = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;
    it.x = toX(kMargin);
    it.y = toY(kMargin);
    it.cx = toX(kIcon);
    it.cy = toY(kIcon);
    t.items.push_back(it);
  }
  res::DialogItem label;
  label.className = "Static";
  label.id = -1;
  label.text = body;
  label.style = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX;
  label.x = toX(kMargin + iconW);
  // Text lower than the icon is centred beside it: 13 pixels of text against 32 start 9 pixels
  // below the margin.
  label.y = toY(kMargin + std::max(0, (contentH - textH) / 2));
  // Two spare units keep a line that just fits from wrapping again in the control.
  label.cx = static_cast<short>(toX(textW) + 2);
  label.cy = toY(textH);
  t.items.push_back(label);
  int bx = (clientW - buttonsW) / 2, by = kMargin + contentH + kMargin;
  for (size_t i = 0; i < buttons.size(); ++i) {
    res::DialogItem b;
    b.className = "Button";
    b.id = buttons[i].id;
    b.text = buttons[i].text;
    // WS_GROUP on the first button alone puts the buttons in one group for the arrow keys. The
    // default button is not marked here but set in WM_INITDIALOG.
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? WS_GROUP : 0);
    b.x = toX(bx + static_cast<int>(i) * (kButtonW + kGap));
    b.y = toY(by);
    b.cx = toX(kButtonW);
    b.cy = toY(kButtonH);
    t.items.push_back(b);
  }
  // The template lives on this stack frame, which is enough because the call returns only after
  // the dialog has ended.
  return static_cast<int>(DialogBoxIndirectParam(nullptr, &t, owner, MessageBoxProc, static_cast<LPARAM>(type)));
}
