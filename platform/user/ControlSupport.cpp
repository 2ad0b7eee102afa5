// The layer's own window classes and what the controls share: notifications, control colours,
// fonts, text measuring, UTF-8 steps and arrow glyphs.
#include <algorithm>
#include <cctype>

#include "platform/user/Controls.h"

namespace user {

namespace {

// Builds one class record flagged `system`, leaving `atom` for the caller to set. `cursor` is an
// IDC_ constant, a small integer carried in a pointer type rather than a string, so it is cast
// back to its number to look up the system cursor.
std::shared_ptr<WndClass> SystemClass(const char* name, UINT style, WNDPROC proc, int wndExtra, LPCSTR cursor,
                                      HBRUSH background) {
  auto c = std::make_shared<WndClass>();
  c->name = name;
  c->style = style;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->cursor = SystemCursor(static_cast<int>(reinterpret_cast<uintptr_t>(cursor)));
  c->background = background;
  c->system = true;
  return c;
}

}  // namespace

// Appends one class record per table row to `classes`, in table order. Each row gets a null
// background brush, so erasing is left to the class procedures.
void RegisterSystemClasses(std::vector<std::shared_ptr<WndClass>>& classes) {
  struct Def {
    const char* name;
    UINT style;
    WNDPROC proc;
    int extra;
    LPCSTR cursor;
  };
  const Def defs[] = {
      {"#32770", CS_DBLCLKS | CS_SAVEBITS, DefDlgProc, DLGWINDOWEXTRA, IDC_ARROW},
      {"#32768", CS_DBLCLKS | CS_SAVEBITS, MenuWindowProc, 0, IDC_ARROW},
      {"Button", CS_DBLCLKS | CS_PARENTDC, ButtonProc, 0, IDC_ARROW},
      {"Static", CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, IDC_ARROW},
      {"Edit", CS_DBLCLKS | CS_PARENTDC, EditProc, 0, IDC_IBEAM},
      {"ListBox", CS_DBLCLKS | CS_PARENTDC, ListBoxProc, 0, IDC_ARROW},
      {"ComboBox", CS_DBLCLKS | CS_PARENTDC, ComboBoxProc, 0, IDC_ARROW},
      {"ComboLBox", CS_DBLCLKS | CS_SAVEBITS, ComboListProc, 0, IDC_ARROW},
      {"ScrollBar", CS_DBLCLKS | CS_PARENTDC, ScrollBarProc, 0, IDC_ARROW},
      {PROGRESS_CLASS, CS_PARENTDC, ProgressProc, 0, IDC_ARROW},
      {TRACKBAR_CLASS, CS_DBLCLKS, TrackbarProc, 0, IDC_ARROW},
      {WC_TABCONTROL, CS_DBLCLKS | CS_PARENTDC, TabProc, 0, IDC_ARROW},
  };
  // Atoms are handed out in table order: "#32770" gets 0x8002, "#32768" 0x8003, "Button" 0x8004,
  // up to 0x800D for the tab control. Inserting or moving a row renumbers those after it, so new
  // classes belong at the end.
  ATOM atom = 0x8002;
  for (const Def& d : defs) {
    auto c = SystemClass(d.name, d.style, d.proc, d.extra, d.cursor, nullptr);
    c->atom = atom++;
    classes.push_back(c);
  }
}

DWORD WindowStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Any message other than WM_PRINTCLIENT takes the BeginPaint path, so callers must pass only the
// two paint messages.
LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC)>& paint) {
  if (msg == WM_PRINTCLIENT) {
    if (wParam) paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  // Runs even when BeginPaint gave no DC, keeping the two calls paired.
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC, const RECT&)>& paint) {
  if (msg == WM_PRINTCLIENT) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (wParam) paint(reinterpret_cast<HDC>(wParam), rc);
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(dc, ps.rcPaint);
  EndPaint(hwnd, &ps);
  return 0;
}

HWND NotifyTarget(HWND control) { return GetParent(control); }

// The id travels in the low word of wParam and the code in the high word, so both are cut to 16
// bits. The parent's handler runs before this returns and may change or even destroy the control.
void NotifyParent(HWND control, UINT code) {
  HWND parent = NotifyTarget(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentNm(HWND control, UINT code) {
  HWND parent = NotifyTarget(control);
  if (!parent) return 0;
  // The header can live on the stack because SendMessage returns only after the parent has handled
  // it; posting the message would leave a dangling pointer.
  NMHDR nm{control, static_cast<UINT_PTR>(GetDlgCtrlID(control)), code};
  return SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(nm.idFrom), reinterpret_cast<LPARAM>(&nm));
}

HBRUSH ControlColor(HWND control, HDC dc, UINT ctlColorMsg) {
  HWND parent = NotifyTarget(control);
  LRESULT r = 0;
  if (parent) r = SendMessage(parent, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // Reached when there is no parent as well as when the parent answers 0.
  if (!r) r = DefWindowProc(control, ctlColorMsg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(r);
}

HFONT DrawingFont(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

bool HandleFontMessage(ControlState& state, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_SETFONT) {
    // Only the handle is kept: the control neither copies nor deletes the font, so whoever sent it
    // must keep it alive while it is in use.
    state.font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
    *result = 0;
    return true;
  }
  if (msg == WM_GETFONT) {
    *result = reinterpret_cast<LRESULT>(state.font);
    return true;
  }
  return false;
}

// If the metrics can't be read, the defaults of 13 and 6 from the class stay. Otherwise both
// values are at least 1, so callers can divide by them.
TextMeasure::TextMeasure(HFONT font) {
  dc_ = CreateCompatibleDC(nullptr);
  old_ = SelectObject(dc_, DrawingFont(font));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc_, &tm)) {
    height_ = std::max<int>(1, tm.tmHeight);
    average_ = std::max<int>(1, tm.tmAveCharWidth);
  }
}

// Puts the old font back before deleting the DC, so the caller's font isn't left selected. The
// font itself is not deleted here.
TextMeasure::~TextMeasure() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
}

// `n` counts bytes, not characters, so a range should start and end on character boundaries.
int TextMeasure::Width(const char* text, size_t n) const {
  if (n == 0) return 0;
  SIZE sz{};
  GetTextExtentPoint32(dc_, text, static_cast<int>(n), &sz);
  return sz.cx;
}

int TextMeasure::Width(const std::string& text) const { return Width(text.data(), text.size()); }

// Skips the bytes of form 10xxxxxx that continue a UTF-8 character. With "éa" (C3 A9 61), 0 goes
// to 2 and 2 to 3; at or past the end the result is the size.
size_t NextChar(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t PrevChar(const std::string& s, size_t i) {
  if (i == 0) return 0;
  i = std::min(i, s.size());
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// An index at or past the end gives the size, which is a valid caret place and has no byte to
// test.
size_t CharStart(const std::string& s, size_t i) {
  i = std::min(i, s.size());
  while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// An empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

// The character after an '&' is copied without being examined as a mark itself, which is how "&&"
// yields one '&'. The first marked letter wins and is returned in lower case: "Save && E&xit"
// gives "Save & Exit" and 'x'. A lone '&' at the very end is kept as text.
std::string StripMnemonic(const std::string& text, char* mnemonic) {
  std::string out;
  if (mnemonic) *mnemonic = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && mnemonic && !*mnemonic)
        *mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    out += text[i];
  }
  return out;
}

void DrawArrowGlyph(HDC dc, RECT r, int dir, COLORREF color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // A quarter of the shorter side, but at least 2. A 16 by 16 box at the origin gives size 4 and
  // centre (8, 8), so the up arrow has its tip at (8, 5) and its base from (4, 10) to (12, 10).
  int size = std::max(2, std::min(w, h) / 4);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  POINT pts[3];
  switch (dir) {
    case 0:
      pts[0] = {cx, cy - size / 2 - 1};
      pts[1] = {cx - size, cy + size / 2};
      pts[2] = {cx + size, cy + size / 2};
      break;
    case 1:
      pts[0] = {cx, cy + size / 2 + 1};
      pts[1] = {cx - size, cy - size / 2};
      pts[2] = {cx + size, cy - size / 2};
      break;
    case 2:
      pts[0] = {cx - size / 2 - 1, cy};
      pts[1] = {cx + size / 2, cy - size};
      pts[2] = {cx + size / 2, cy + size};
      break;
    default:
      pts[0] = {cx + size / 2 + 1, cy};
      pts[1] = {cx - size / 2, cy - size};
      pts[2] = {cx - size / 2, cy + size};
      break;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  Polygon(dc, pts, 3);
  // The pen and brush must leave the DC before they are deleted.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

void DrawArrowBox(HDC dc, RECT r, int dir, bool pushed, bool disabled) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT e = r;
  if (pushed)
    FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
  else
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  RECT g = r;
  // The glyph moves one pixel right and down with the press, while the frame stays in place.
  if (pushed) OffsetRect(&g, 1, 1);
  DrawArrowGlyph(dc, g, dir, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
}

}  // namespace user
