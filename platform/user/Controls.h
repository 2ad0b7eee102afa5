// What the layer's own window classes share: the class procedures, notification and colour
// helpers, text measuring, and the scroll-bar logic of the ScrollBar control and of the standard
// scroll bars. Internal to the module.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "platform/user/Internal.h"

namespace user {

// ---- Class procedures ------------------------------------------------------------------------
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuWindowProc(HWND, UINT, WPARAM, LPARAM);

// ---- Control helpers -------------------------------------------------------------------------
// The state every control keeps: its font (WM_SETFONT), null for the system font.
struct ControlState : WindowData {
  HFONT font = nullptr;
};

DWORD WindowStyle(HWND hwnd);
// The client point of a mouse message's lParam.
inline POINT MousePoint(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
// WM_PAINT (between BeginPaint and EndPaint) and WM_PRINTCLIENT (on the DC it brings) through one
// painter; returns 0, the answer to both.
LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC)>& paint);
// The same for a painter that draws only what falls in a rectangle: WM_PAINT's update rectangle,
// or the whole client area for WM_PRINTCLIENT.
LRESULT PaintMessage(HWND hwnd, UINT msg, WPARAM wParam, const std::function<void(HDC, const RECT&)>& paint);
// The window that gets a control's notifications: its parent (the owner of a pop-up).
HWND NotifyTarget(HWND control);
// WM_COMMAND (id, code) with the control's handle to its parent.
void NotifyParent(HWND control, UINT code);
// WM_NOTIFY with a bare NMHDR to its parent.
LRESULT NotifyParentNm(HWND control, UINT code);
// The brush (and the DC's colours) for a control from its parent's WM_CTLCOLORxxx answer, or the
// default colours when the parent gives none.
HBRUSH ControlColor(HWND control, HDC dc, UINT ctlColorMsg);
// The font a control draws with.
HFONT DrawingFont(HFONT font);
// Common answers of the controls to WM_SETFONT / WM_GETFONT; true when `msg` was one of them.
bool HandleFontMessage(ControlState& state, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// A memory DC with a font selected, for measuring text.
class TextMeasure {
 public:
  explicit TextMeasure(HFONT font);
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;
  int Width(const std::string& text) const;
  int Width(const char* text, size_t n) const;
  int Height() const { return height_; }
  int AverageWidth() const { return average_; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
  int height_ = 13;
  int average_ = 6;
};

// UTF-8 steps: the byte after the character at `i`, the start of the character before `i`.
size_t NextChar(const std::string& s, size_t i);
size_t PrevChar(const std::string& s, size_t i);
// `i` moved back to the start of the character it falls in.
size_t CharStart(const std::string& s, size_t i);
// Case-insensitive (ASCII) prefix and whole-text comparisons for the find messages.
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
bool EqualsNoCase(const std::string& a, const std::string& b);
// The text without '&' mnemonic marks ("&&" stays one '&'), and the mnemonic letter (0 if none).
std::string StripMnemonic(const std::string& text, char* mnemonic = nullptr);

// A sunken-or-raised arrow box as scroll bars and combo boxes draw it; `dir` 0 up, 1 down,
// 2 left, 3 right.
void DrawArrowBox(HDC dc, RECT r, int dir, bool pushed, bool disabled);
void DrawArrowGlyph(HDC dc, RECT r, int dir, COLORREF color);

// Makes `edit` the text field of `combo`: the keys of the list go to the combo box.
void AttachEditToCombo(HWND edit, HWND combo);

// ---- Scroll bars -----------------------------------------------------------------------------
struct ScrollModel {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  UINT disabled = ESB_ENABLE_BOTH;
  bool tracking = false;
  int pressedPart = 0;  // the part held down while tracking (ScrollPart)
};

enum ScrollPart { kNoPart = 0, kArrowBack, kPageBack, kThumb, kPageForward, kArrowForward };

struct ScrollGeometry {
  RECT arrowBack{}, arrowForward{}, thumb{};
  int trackStart = 0, trackEnd = 0;  // along the bar
  int thumbLength = 0;
  bool thumbShown = false;
};

// Positions clamped to what the range and page allow.
int ScrollMaxPos(const ScrollModel& m);
void ClampScroll(ScrollModel& m);
ScrollGeometry LayoutScrollBar(const ScrollModel& m, RECT r, bool vertical);
int ScrollHitPart(const ScrollGeometry& g, POINT p, bool vertical);
void DrawScrollBar(HDC dc, const ScrollModel& m, RECT r, bool vertical, bool enabled, HBRUSH track);
// Runs the mouse loop of a scroll bar pressed at `p` (coordinates of `r`'s window area):
// `send(code, pos)` is called for every SB_ step, `redraw` after every change of the model.
// Returns when the button goes up.
// `r` is in client coordinates of `hwnd`, or in window coordinates for a standard bar
// (`nonClient`); `p` is in the same coordinates. The caller keeps `model` alive.
void TrackScroll(HWND hwnd, ScrollModel& model, RECT r, bool vertical, bool nonClient, POINT p,
                 const std::function<void(int code, int pos)>& send, const std::function<void()>& redraw);

// The standard scroll bars of a WS_HSCROLL / WS_VSCROLL window.
struct StandardScroll : WindowData {
  ScrollModel horz;
  ScrollModel vert;
  bool flat = false;  // InitializeFlatSB was called
  // The bars (WS_HSCROLL / WS_VSCROLL) that a flat window disabled whole: they are kept off screen
  // while their scroll state goes on working for the window's own scrolling.
  DWORD withdrawn = 0;
};
// The rectangle of a standard bar in window coordinates (empty when the window has none).
RECT StandardScrollRect(HWND hwnd, int bar);
void DrawStandardScrollBars(HWND hwnd, HDC windowDc);
// WM_NCLBUTTONDOWN on HTHSCROLL / HTVSCROLL.
void TrackStandardScroll(HWND hwnd, int hit, POINT screen);

// ---- Dialogs ---------------------------------------------------------------------------------
// Runs the modal loop of a dialog (DialogBox and MessageBox) until EndDialog; the owner is
// disabled meanwhile. Destroys the dialog and returns its result.
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// The font of a dialog template's FONT statement.
HFONT CreateDialogFont(const res::DialogFont& font);
// Moves the focus to a dialog control as the dialog manager does (selecting the text of an
// edit control and keeping the default button's look right).
void DialogSetFocus(HWND dialog, HWND control);

}  // namespace user
