// The colour and font dialogs. The colour dialog shows 48 basic colours and the caller's 16 custom
// colours as cells drawn on the dialog itself, and, opened in full, the chosen colour with its
// red, green and blue fields. The font dialog offers faces, styles and sizes with a sample drawn
// in the chosen font, and strikeout, underline and a text colour when effects are asked for.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/CommDlg.h"
#include "platform/user/Controls.h"
#include "platform/user/DialogBuilder.h"

namespace user {

namespace {

// ---- Colour ----------------------------------------------------------------------------------

constexpr COLORREF kBasicColors[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Three units of each pitch are left empty (CellRect subtracts them), which gives the selection
// frame room to be drawn between neighbouring cells.
constexpr int kCellW = 17, kCellH = 13;  // dialog units, gap included
constexpr int kBasicTop = 16, kCustomTop = 104, kLeft = 6;
// The widths with and without the right-hand part. The cells end at unit 139 and the right-hand
// controls start at 158, so a client width of 150 cuts between them.
constexpr short kNarrowWidth = 150, kFullWidth = 296;

// The state of one colour dialog. It lives on ChooseColorA's stack for the modal call, and the
// dialog reaches it through DWLP_USER. `custom` is a working copy of the caller's colours.
struct ColorDialog {
  CHOOSECOLORA* cc = nullptr;
  COLORREF current = RGB(0, 0, 0);
  COLORREF custom[16] = {};
  // The slot that the Add button overwrites next. It starts at 0 each time the dialog is opened,
  // whichever slots the caller has already filled.
  int nextCustom = 0;
  // Set while ShowColor writes the number fields, so that their change notices are not taken for
  // typing.
  bool updating = false;
};

// Cells 0 to 47 are the basic colours and 48 to 63 the custom ones, both in rows of eight. Index
// 50 gives i = 2, so left 40, top 104, right 54 and bottom 114 in dialog units. Painting and hit
// testing both use this, so a click lands on the cell that was drawn.
RECT CellRect(HWND dlg, int index) {
  int top = index < 48 ? kBasicTop : kCustomTop;
  int i = index < 48 ? index : index - 48;
  RECT r{kLeft + (i % 8) * kCellW, top + (i / 8) * kCellH, kLeft + (i % 8) * kCellW + kCellW - 3,
         top + (i / 8) * kCellH + kCellH - 3};
  MapDialogRect(dlg, &r);
  return r;
}

// Lies wholly to the right of the narrow width, so it is out of the client area until the dialog
// is widened.
RECT PreviewRect(HWND dlg) {
  RECT r{158, 16, 290, 66};
  MapDialogRect(dlg, &r);
  return r;
}

COLORREF CellColor(const ColorDialog& d, int index) { return index < 48 ? kBasicColors[index] : d.custom[index - 48]; }

// Puts `current` into the fields and repaints. Without `updating`, writing red would send
// EN_CHANGE and rebuild `current` from the new red and the old green and blue: going from 0,0,0 to
// 10,20,30 would stop at 10,0,0, and the next two writes would then copy those zeros.
void ShowColor(HWND dlg, ColorDialog& d) {
  d.updating = true;
  SetDlgItemInt(dlg, IDC_COLOR_RED, GetRValue(d.current), FALSE);
  SetDlgItemInt(dlg, IDC_COLOR_GREEN, GetGValue(d.current), FALSE);
  SetDlgItemInt(dlg, IDC_COLOR_BLUE, GetBValue(d.current), FALSE);
  d.updating = false;
  // The background is erased too, because the frame around the previously chosen cell has to
  // disappear.
  InvalidateRect(dlg, nullptr, TRUE);
}

// Shows or hides the right-hand controls and sets the window width to suit. The ids 730 to 732 are
// the labels of the three number fields, as given in ChooseColorA's template.
void ShowFullPart(HWND dlg, bool show) {
  const int ids[] = {IDC_COLOR_RED, IDC_COLOR_GREEN, IDC_COLOR_BLUE, IDC_COLOR_ADD, 730, 731, 732};
  for (int id : ids) ShowWindow(GetDlgItem(dlg, id), show ? SW_SHOW : SW_HIDE);
  RECT wr, cr{0, 0, show ? kFullWidth : kNarrowWidth, 0};
  MapDialogRect(dlg, &cr);
  GetWindowRect(dlg, &wr);
  RECT client;
  GetClientRect(dlg, &client);
  // SetWindowPos takes the outer width, while the wanted width is that of the client area, so the
  // borders are measured from the window as it is and added on.
  int frame = (wr.right - wr.left) - (client.right - client.left);
  SetWindowPos(dlg, nullptr, 0, 0, cr.right + frame, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Once the full part is open the button has nothing left to do; the dialog has no way back to
  // the narrow form.
  EnableWindow(GetDlgItem(dlg, IDC_COLOR_DEFINE), !show);
}

void PaintColorDialog(HWND dlg, ColorDialog& d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  for (int i = 0; i < 64; ++i) {
    RECT r = CellRect(dlg, i);
    COLORREF c = CellColor(d, i);
    // The test is on the colour, not on the cell clicked, so several cells can be framed at once:
    // RGB(64, 0, 64) is in the basic table twice, at 38 and 46.
    if (c == d.current) {
      RECT f{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
      FrameRect(dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // BF_ADJUST shrinks `r` to the inside of the edge, so the fill below leaves the edge standing.
    // The frame above has to be worked out before this.
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // The visibility of the red field serves as the record of whether the full part is open; no
  // separate flag is kept.
  if (IsWindowVisible(GetDlgItem(dlg, IDC_COLOR_RED))) {
    RECT r = PreviewRect(dlg);
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH b = CreateSolidBrush(d.current);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  EndPaint(dlg, &ps);
}

// `d` is null until WM_INITDIALOG stores it, and messages can arrive before that, hence the null
// checks in the other cases.
INT_PTR CALLBACK ColorDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<ColorDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<ColorDialog*>(lParam);
      SetWindowLongPtr(dlg, DWLP_USER, lParam);
      ShowColor(dlg, *d);
      bool full = (d->cc->Flags & CC_FULLOPEN) != 0;
      ShowFullPart(dlg, full);
      // Must come after ShowFullPart, which enables the button again when the dialog opens narrow.
      // With both flags set, the dialog still opens in full.
      if (d->cc->Flags & CC_PREVENTFULLOPEN) EnableWindow(GetDlgItem(dlg, IDC_COLOR_DEFINE), FALSE);
      SendMessage(dlg, DM_SETDEFID, IDOK, 0);
      DialogSetFocus(dlg, GetDlgItem(dlg, full ? IDC_COLOR_RED : IDOK));
      // FALSE keeps the dialog manager from moving the focus that was just set.
      return FALSE;
    }
    case WM_PAINT:
      if (!d) return FALSE;
      PaintColorDialog(dlg, *d);
      return TRUE;
    case WM_LBUTTONDOWN: {
      if (!d) return FALSE;
      // The casts to short keep the sign, so a point left of or above the client area does not
      // turn into a large positive one.
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      for (int i = 0; i < 64; ++i) {
        RECT r = CellRect(dlg, i);
        if (PtInRect(&r, p)) {
          d->current = CellColor(*d, i);
          ShowColor(dlg, *d);
          break;
        }
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          // The result is written on OK alone, so cancelling leaves the caller's rgbResult as it
          // was.
          d->cc->rgbResult = d->current;
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_COLOR_DEFINE:
          ShowFullPart(dlg, true);
          DialogSetFocus(dlg, GetDlgItem(dlg, IDC_COLOR_RED));
          InvalidateRect(dlg, nullptr, TRUE);
          return TRUE;
        case IDC_COLOR_ADD:
          d->custom[d->nextCustom] = d->current;
          // The caller's array is updated at once, so colours added here remain even if the dialog
          // is then cancelled.
          if (d->cc->lpCustColors) d->cc->lpCustColors[d->nextCustom] = d->current;
          // After slot 15 comes slot 0 again, so a seventeenth colour replaces the first one
          // added.
          d->nextCustom = (d->nextCustom + 1) % 16;
          InvalidateRect(dlg, nullptr, TRUE);
          return TRUE;
        case IDC_COLOR_RED:
        case IDC_COLOR_GREEN:
        case IDC_COLOR_BLUE: {
          if (code != EN_CHANGE || d->updating) return TRUE;
          // An empty or unreadable field counts as 0 and a value above 255 as 255. The typed text
          // is left alone: "300" stays in the field while the colour uses 255, so the caret is not
          // disturbed during typing.
          auto part = [&](int ctl) {
            BOOL ok = FALSE;
            UINT v = GetDlgItemInt(dlg, ctl, &ok, FALSE);
            return static_cast<BYTE>(ok ? std::min<UINT>(v, 255) : 0);
          };
          d->current = RGB(part(IDC_COLOR_RED), part(IDC_COLOR_GREEN), part(IDC_COLOR_BLUE));
          InvalidateRect(dlg, nullptr, TRUE);
          return TRUE;
        }
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// ---- Font ------------------------------------------------------------------------------------

const char* const kFaces[] = {"Arial",  "Courier New",     "MS Sans Serif", "SimSun",
                              "Tahoma", "Times New Roman", "Verdana"};
// The order carries meaning: the index is 2 for bold plus 1 for italic. Filling the list and
// reading it back both depend on it.
const char* const kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
// Suggestions only: the size box is editable, and ReadFontFields accepts other whole numbers.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColor {
  const char* name;
  COLORREF color;
};
// Listed in the combo box in this order, so a selection index is also an index into this table.
// Sorting the box would break that.
const NamedColor kTextColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
constexpr int kSampleId = 1092;

// The state of one font dialog, held on ChooseFontA's stack. It can be copied freely, which the
// sample relies on to try out fields without committing them.
struct FontDialog {
  CHOOSEFONTA* cf = nullptr;
  LOGFONTA font{};
  COLORREF color = 0;
};

// Vertical resolution, for turning points into pixels and back; 96 when the screen gives none.
int PixelsPerInch() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Reads the fields into d.font; false when the size is not a usable number.
bool ReadFontFields(HWND dlg, FontDialog& d, int* pointSize) {
  // The checks on the size come before the first write to `d`, so a failed read leaves it
  // unchanged.
  std::string face = WindowTextOf(GetDlgItem(dlg, IDC_FONT_FACE));
  std::string size = WindowTextOf(GetDlgItem(dlg, IDC_FONT_SIZE));
  char* end = nullptr;
  long points = strtol(size.c_str(), &end, 10);
  // The whole text must be a number: "12pt" and "10.5" both fail because strtol stops before their
  // end.
  if (size.empty() || (end && *end) || points < 1 || points > 1638) return false;
  const CHOOSEFONTA& cf = *d.cf;
  if ((cf.Flags & CF_LIMITSIZE) && (points < cf.nSizeMin || points > cf.nSizeMax)) return false;
  *pointSize = static_cast<int>(points);
  // With nothing selected the index is -1, which matches neither test below and so gives a regular
  // style.
  LRESULT style = SendDlgItemMessage(dlg, IDC_FONT_STYLE, CB_GETCURSEL, 0, 0);
  // Clearing the array and copying one byte less than its size keeps the name terminated; a longer
  // name is cut.
  memset(d.font.lfFaceName, 0, sizeof d.font.lfFaceName);
  strncpy(d.font.lfFaceName, face.c_str(), sizeof d.font.lfFaceName - 1);
  // Points to pixels, with 36 added to round to the nearest. At 96 dpi, 12 points give (1152 + 36)
  // / 72 = 16, stored as -16, since a negative height means character height without internal
  // leading.
  d.font.lfHeight = -static_cast<LONG>((points * PixelsPerInch() + 36) / 72);
  d.font.lfWidth = 0;
  d.font.lfWeight = (style == 2 || style == 3) ? FW_BOLD : FW_NORMAL;
  d.font.lfItalic = (style == 1 || style == 3) ? 1 : 0;
  // Without this flag the effect controls are not in the template, so the font's own strikeout and
  // underline and the colour are kept.
  if (cf.Flags & CF_EFFECTS) {
    d.font.lfStrikeOut = IsDlgButtonChecked(dlg, IDC_FONT_STRIKEOUT) == BST_CHECKED;
    d.font.lfUnderline = IsDlgButtonChecked(dlg, IDC_FONT_UNDERLINE) == BST_CHECKED;
    LRESULT c = SendDlgItemMessage(dlg, IDC_FONT_COLOR, CB_GETCURSEL, 0, 0);
    if (c >= 0 && c < static_cast<LRESULT>(std::size(kTextColors))) d.color = kTextColors[c].color;
  }
  return true;
}

INT_PTR CALLBACK FontDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* d = reinterpret_cast<FontDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<FontDialog*>(lParam);
      SetWindowLongPtr(dlg, DWLP_USER, lParam);
      HWND face = GetDlgItem(dlg, IDC_FONT_FACE), style = GetDlgItem(dlg, IDC_FONT_STYLE),
           size = GetDlgItem(dlg, IDC_FONT_SIZE), color = GetDlgItem(dlg, IDC_FONT_COLOR);
      for (const char* f : kFaces) SendMessage(face, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
      for (const char* s : kStyles) SendMessage(style, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (int s : kSizes) SendMessage(size, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(s).c_str()));
      for (const NamedColor& c : kTextColors) SendMessage(color, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
      const LOGFONTA& lf = d->font;
      // The length is bounded because a name that fills the array may have no terminator.
      std::string faceName =
          lf.lfFaceName[0] ? std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)) : "MS Sans Serif";
      // Set as text rather than as a selection, so a face that is not in the list is still shown.
      SetWindowText(face, faceName.c_str());
      // Weights are reduced to two: 700 and up shows as bold, anything lighter as regular, and OK
      // then stores exactly FW_BOLD or FW_NORMAL.
      int styleIndex = (lf.lfWeight >= FW_BOLD ? 2 : 0) + (lf.lfItalic ? 1 : 0);
      SendMessage(style, CB_SETCURSEL, static_cast<WPARAM>(styleIndex), 0);
      // The reverse of the sum in ReadFontFields: a height of -16 at 96 dpi gives (1152 + 48) / 96
      // = 12 points. The sign is dropped, and a height of 0 shows as 8.
      int points =
          lf.lfHeight == 0 ? 8 : static_cast<int>((std::abs(lf.lfHeight) * 72 + PixelsPerInch() / 2) / PixelsPerInch());
      SetWindowText(size, std::to_string(points).c_str());
      CheckDlgButton(dlg, IDC_FONT_STRIKEOUT, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, IDC_FONT_UNDERLINE, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
      // A colour that is not in the table selects entry 0, Black.
      int ci = 0;
      for (size_t i = 0; i < std::size(kTextColors); ++i)
        if (kTextColors[i].color == d->color) ci = static_cast<int>(i);
      SendMessage(color, CB_SETCURSEL, static_cast<WPARAM>(ci), 0);
      SendMessage(dlg, DM_SETDEFID, IDOK, 0);
      DialogSetFocus(dlg, face);
      return FALSE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!d || !dis || dis->CtlID != static_cast<UINT>(kSampleId)) return FALSE;
      // The fields are read into a copy, so drawing the sample does not change what the dialog
      // holds. While the size is unusable, as when the box is empty during typing, the sample
      // falls back to the font the dialog opened with.
      FontDialog probe = *d;
      int points = 0;
      if (!ReadFontFields(dlg, probe, &points)) probe.font = d->font;
      HFONT f = CreateFontIndirect(&probe.font);
      FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_BTNFACE));
      HGDIOBJ old = SelectObject(dis->hDC, f);
      SetBkMode(dis->hDC, TRANSPARENT);
      SetTextColor(dis->hDC, probe.color);
      RECT r = dis->rcItem;
      DrawText(dis->hDC, "AaBbYyZz", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      // The old font goes back first, because a font must not be deleted while it is selected into
      // a device context.
      SelectObject(dis->hDC, old);
      DeleteObject(f);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam);
      if (id == IDOK) {
        int points = 0;
        // Here the fields go into the real state. On failure the dialog stays open for another
        // try.
        if (!ReadFontFields(dlg, *d, &points)) {
          MessageBox(dlg, "Size must be a number.", "Font", MB_OK | MB_ICONEXCLAMATION);
          return TRUE;
        }
        // iPointSize is in tenths of a point, so 12 points are stored as 120.
        d->cf->iPointSize = points * 10;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      // Commands other than OK and Cancel, such as typing, selecting or ticking, redraw the
      // sample. No erase is asked for, since WM_DRAWITEM fills the background itself.
      InvalidateRect(GetDlgItem(dlg, kSampleId), nullptr, FALSE);
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

}  // namespace user

using namespace user;

// Runs the dialog modally and returns TRUE for OK; cancelling and a dialog that could not be made
// both return FALSE.
BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  if (!cc) return FALSE;
  ColorDialog d;
  d.cc = cc;
  // The mask drops the top byte, which would otherwise stop the colour from matching its cell.
  // Without CC_RGBINIT the dialog starts at black.
  if (cc->Flags & CC_RGBINIT) d.current = cc->rgbResult & 0xFFFFFF;
  if (cc->lpCustColors)
    for (int i = 0; i < 16; ++i) d.custom[i] = cc->lpCustColors[i];
  else
    std::fill(std::begin(d.custom), std::end(d.custom), RGB(255, 255, 255));
  // Laid out at full width; ShowFullPart narrows it during WM_INITDIALOG when the full part is not
  // asked for.
  TemplateBuilder t("Color", kFullWidth, 176);
  t.Add("Static", -1, "&Basic colors:", SS_LEFT, kLeft, 5, 140, 9);
  t.Add("Static", -1, "&Custom colors:", SS_LEFT, kLeft, kCustomTop - 11, 140, 9);
  t.Add("Button", IDC_COLOR_DEFINE, "&Define Custom Colors >>", BS_PUSHBUTTON | WS_TABSTOP, kLeft, 134, 136, 14);
  t.Add("Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, kLeft, 155, 44, 14);
  t.Add("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 54, 155, 44, 14);
  // The three labels have ids of their own, unlike the other static texts, so that ShowFullPart
  // can find and hide them.
  t.Add("Static", 730, "&Red:", SS_RIGHT, 200, 76, 30, 9);
  t.Add("Edit", IDC_COLOR_RED, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 234, 74, 24, 12);
  t.Add("Static", 731, "&Green:", SS_RIGHT, 200, 92, 30, 9);
  t.Add("Edit", IDC_COLOR_GREEN, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 234, 90, 24, 12);
  t.Add("Static", 732, "Bl&ue:", SS_RIGHT, 200, 108, 30, 9);
  t.Add("Edit", IDC_COLOR_BLUE, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 234, 106, 24, 12);
  t.Add("Button", IDC_COLOR_ADD, "&Add to Custom Colors", BS_PUSHBUTTON | WS_TABSTOP, 158, 134, 132, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, &t.t, cc->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&d));
  return r == IDOK;
}

// Needs a LOGFONT to write to, whether or not it is also read. The caller's font and colour are
// changed only after OK.
BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  if (!cf || !cf->lpLogFont) return FALSE;
  FontDialog d;
  d.cf = cf;
  // Otherwise the font stays all zero, which the dialog shows as MS Sans Serif, Regular, 8 points.
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) d.font = *cf->lpLogFont;
  d.color = cf->rgbColors;
  bool effects = (cf->Flags & CF_EFFECTS) != 0;
  TemplateBuilder t("Font", 264, 160);
  t.Add("Static", -1, "&Font:", SS_LEFT, 7, 7, 98, 9);
  t.Add("ComboBox", IDC_FONT_FACE, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 7, 17, 98, 90);
  t.Add("Static", -1, "Font st&yle:", SS_LEFT, 112, 7, 64, 9);
  t.Add("ComboBox", IDC_FONT_STYLE, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 112, 17, 64, 70);
  t.Add("Static", -1, "&Size:", SS_LEFT, 183, 7, 30, 9);
  t.Add("ComboBox", IDC_FONT_SIZE, "", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 183, 17, 30, 90);
  t.Add("Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 218, 6, 40, 14);
  t.Add("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 218, 23, 40, 14);
  if (effects) {
    t.Add("Button", -1, "Effects", BS_GROUPBOX, 7, 40, 98, 72);
    t.Add("Button", IDC_FONT_STRIKEOUT, "Stri&keout", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 52, 80, 10);
    t.Add("Button", IDC_FONT_UNDERLINE, "&Underline", BS_AUTOCHECKBOX | WS_TABSTOP, 13, 66, 80, 10);
    t.Add("Static", -1, "&Color:", SS_LEFT, 13, 81, 30, 9);
    t.Add("ComboBox", IDC_FONT_COLOR, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 13, 91, 82, 100);
  }
  t.Add("Button", -1, "Sample", BS_GROUPBOX, 112, 40, 146, 72);
  // Owner-drawn, so its painting comes to FontDialogProc as WM_DRAWITEM with this id.
  t.Add("Static", kSampleId, "", SS_OWNERDRAW, 118, 52, 134, 54);
  INT_PTR r = DialogBoxIndirectParam(nullptr, &t.t, cf->hwndOwner, FontDialogProc, reinterpret_cast<LPARAM>(&d));
  if (r != IDOK) return FALSE;
  *cf->lpLogFont = d.font;
  if (effects) cf->rgbColors = d.color;
  return TRUE;
}
