// The dialog manager: dialogs made from resource templates (font, dialog units, controls in
// template order, WM_SETFONT, WM_INITDIALOG and its focus rule), DefDlgProc, the modal loop of
// DialogBox, EndDialog and the dialog-item helpers.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/res/DialogUnits.h"
#include "platform/res/Resources.h"
#include "platform/user/Controls.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// What the dialog manager keeps for each dialog, reached through Wnd::dialog. It is held by shared
// pointer, so RunModalDialog can still read the result after the window has been destroyed.
struct DialogState : WindowData {
  HFONT font = nullptr;
  // True only while `font` is the one made from the template. A font set through WM_SETFONT
  // belongs to its sender and is not deleted here.
  bool ownsFont = false;
  res::BaseUnits units = res::kSystemBaseUnits;
  int defId = 0;  // the default push button's id; 0 when there is none
  // The control that had the focus when the dialog was last deactivated or hidden. It may have
  // been destroyed or disabled since, so RestoreFocus checks it before use.
  HWND savedFocus = nullptr;
  // Set by EndDialog and polled by the modal loop; `result` means something only once this is
  // true.
  bool ended = false;
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;  // the owner its modal loop disabled, until it is enabled again
};

// Enables the owner that the dialog's modal loop disabled, once.
void EnableDisabledOwner(DialogState& st) {
  const HWND owner = st.disabledOwner;
  // Cleared before the call below, because EnableWindow sends messages that may lead back here.
  // Both EndDialog and RunModalDialog call this, and the second call finds nothing to do.
  st.disabledOwner = nullptr;
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
}

// With `create` false this only looks the state up, and callers must expect null.
std::shared_ptr<DialogState> StateOf(HWND dialog, bool create) {
  return WindowDataOf<DialogState>(dialog, &Wnd::dialog, create);
}

// Only push buttons answer with one of these two bits; check boxes and radio buttons do not.
bool IsPushButtonCode(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

LRESULT DlgCode(HWND h) { return h ? SendMessage(h, WM_GETDLGCODE, 0, 0) : 0; }

// Gives the default look to `button` (when it is a push button) and takes it from the others.
void ShowDefaultButton(HWND dialog, HWND button) {
  auto st = StateOf(dialog, true);
  HWND def = st && st->defId ? GetDlgItem(dialog, st->defId) : nullptr;
  // A focused push button takes the default look; for other controls it goes back to the button
  // named by defId. Moving from Cancel to an edit, for example, makes `want` the OK button again
  // if that is the default.
  HWND want = (button && IsPushButtonCode(DlgCode(button))) ? button : def;
  // The handles are gathered first, since the messages sent below may reorder or destroy the
  // children being walked.
  std::vector<HWND> kids;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) {
    LRESULT code = DlgCode(c);
    if (!IsPushButtonCode(code)) continue;
    DWORD type = WindowStyle(c) & BS_TYPEMASK;
    // BM_SETSTYLE replaces the button type, so an owner-drawn button, for one, must not be passed
    // to it.
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
    bool isDef = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (c == want && !isDef) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    if (c != want && isDef) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// With no starting control the search begins at the first one in tab order; null means that no
// control can take the focus.
HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

void SaveFocus(HWND dialog) {
  HWND f = GetFocus();
  // If the focus is outside the dialog, the control saved earlier stays.
  if (f && IsChild(dialog, f))
    if (auto st = StateOf(dialog, true)) st->savedFocus = f;
}

// Gives the focus back to the control that had it; with `whileActive` (the dialog heard of its
// activation, perhaps late on a thread of its own), only while the dialog is still the active window.
void RestoreFocus(HWND dialog, bool whileActive) {
  auto st = StateOf(dialog, true);
  HWND target = st ? st->savedFocus : nullptr;
  if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target))
    target = FirstTabItem(dialog);
  if (!target) return;
  if (!whileActive) {
    DialogSetFocus(dialog, target);
    return;
  }
  // DialogSetFocus would take the focus unconditionally, so this path checks the active window,
  // uses FocusWhileActive, and selects the text only if the focus really arrived.
  if (GetActiveWindow() != dialog) return;
  ShowDefaultButton(dialog, target);
  FocusWhileActive(target);
  if (GetFocus() == target && (DlgCode(target) & DLGC_HASSETSEL)) SendMessage(target, EM_SETSEL, 0, -1);
}

}  // namespace

// Makes a font that the caller must delete. The negative height asks for character height rather
// than cell height, a missing size counts as 8 points, and a face name too long for lfFaceName is
// cut to fit with its terminator.
HFONT CreateDialogFont(const res::DialogFont& f) {
  LOGFONT lf{};
  lf.lfHeight = -res::FontPixelHeight(f.pointSize > 0 ? f.pointSize : 8);
  lf.lfWeight = f.weight > 0 ? f.weight : FW_NORMAL;
  lf.lfItalic = f.italic ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(f.charset);
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f.face.c_str());
  return CreateFontIndirect(&lf);
}

namespace {

const DLGTEMPLATE* FindTemplate(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  // An integer resource name is an id held in the pointer's value, so it must not be read as a
  // string.
  if (IS_INTRESOURCE(name)) return res::FindDialog(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
  return res::FindDialog(instance, name);
}

// Runs when the dialog procedure returned 0 or there is none, and passes what is not special to
// dialogs on to DefWindowProc.
LRESULT DefaultDialogHandling(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The dialog asks itself for the brush, which gives its procedure the chance to choose one
      // before the default colours apply.
      HBRUSH b =
          reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      if (b && dc) {
        RECT rc;
        GetClientRect(dialog, &rc);
        FillRect(dc, &rc, b);
      }
      return 1;
    }
    case WM_SHOWWINDOW:
      if (!wParam) SaveFocus(dialog);
      return DefWindowProc(dialog, msg, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE)
        SaveFocus(dialog);
      else if (!HIWORD(wParam))
        RestoreFocus(dialog, true);
      return 0;
    case WM_SETFOCUS: RestoreFocus(dialog, false); return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button blocks closing, but a missing one does not. The command is
      // posted, so it runs after WM_CLOSE has returned.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // The low word of lParam says how to read wParam: nonzero makes it the target's handle, zero
      // makes it a direction, where nonzero means the previous control.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : GetNextDlgTabItem(dialog, GetFocus(), wParam ? TRUE : FALSE);
      if (target) DialogSetFocus(dialog, target);
      return 0;
    }
    case DM_GETDEFID: {
      auto st = StateOf(dialog, true);
      // IsDialogMessage looks for DC_HASDEFID in the high word and takes the id from the low one;
      // a plain 0 makes it fall back to IDOK.
      if (st && st->defId) return MAKELONG(st->defId, DC_HASDEFID);
      return 0;
    }
    case DM_SETDEFID: {
      auto st = StateOf(dialog, true);
      if (!st) return FALSE;
      st->defId = static_cast<int>(wParam);
      HWND f = GetFocus();
      // Redraws the default look at once; a push button that has the focus keeps it over the new
      // default.
      ShowDefaultButton(dialog, f && IsChild(dialog, f) ? f : nullptr);
      return TRUE;
    }
    case DM_REPOSITION: return 0;
    case WM_SETFONT: {
      auto st = StateOf(dialog, true);
      // The dialog's creation sends WM_SETFONT with the font already stored here. Without this
      // comparison that font would be deleted while still in use.
      if (st && st->font != reinterpret_cast<HFONT>(wParam)) {
        if (st->ownsFont) DeleteObject(st->font);
        st->font = reinterpret_cast<HFONT>(wParam);
        st->ownsFont = false;
      }
      return 0;
    }
    case WM_GETFONT: {
      auto st = StateOf(dialog, false);
      return st ? reinterpret_cast<LRESULT>(st->font) : 0;
    }
    case WM_NCDESTROY: {
      auto st = StateOf(dialog, false);
      // The children are gone by the time WM_NCDESTROY arrives, so no control still draws with the
      // font.
      if (st && st->ownsFont) {
        DeleteObject(st->font);
        st->font = nullptr;
        st->ownsFont = false;
      }
      return DefWindowProc(dialog, msg, wParam, lParam);
    }
    case WM_VKEYTOITEM:
    // -1 tells the list box to carry out its own default action for the key.
    case WM_CHARTOITEM: return -1;
    default: return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

}  // namespace

void DialogSetFocus(HWND dialog, HWND control) {
  if (!control || !IsWindow(control)) return;
  LRESULT code = DlgCode(control);
  ShowDefaultButton(dialog, control);
  SetFocus(control);
  // Selects the whole text, so that typing replaces it.
  if (code & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

// Shows the dialog and pumps messages until EndDialog marks it ended or its window goes, then
// enables the owner and destroys the dialog. Returns -1 if the loop stops without EndDialog.
INT_PTR RunModalDialog(HWND dialog, HWND owner) {
  auto st = StateOf(dialog, true);
  if (!st) return -1;
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  // An owner that was already disabled is not recorded, and so stays disabled afterwards.
  if (owner && owner != dialog && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    st->disabledOwner = owner;
  }
  // A dialog that showed itself while it was set up (maximised, say) keeps its state.
  if (!st->ended && IsWindow(dialog) && !IsWindowVisible(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  MSG msg;
  while (!st->ended && IsWindow(dialog)) {
    // No window filter, so the thread's other windows keep getting their messages while the dialog
    // is up.
    BOOL r = GetMessage(&msg, nullptr, 0, 0);
    if (r <= 0) {
      // A 0 is WM_QUIT, which this loop has just consumed; unless it is posted again, the outer
      // loop would never see it.
      if (r == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's own loop
      break;
    }
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  INT_PTR result = st->ended ? st->result : -1;
  // Covers the ways out that bypass EndDialog, and comes before the activation below because a
  // disabled window should not be made active.
  EnableDisabledOwner(*st);
  // Activation returns to the owner only from the dialog or from nowhere, so another window the
  // user has switched to keeps it.
  if (owner && IsWindow(owner) && (GetActiveWindow() == dialog || !GetActiveWindow())) SetActiveWindow(owner);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace user

using namespace user;

// Creates the window hidden, then its controls in template order, then sends WM_INITDIALOG and
// settles the focus. The messages sent on the way may destroy the dialog, hence the repeated
// IsWindow checks.
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  if (!tmpl) return nullptr;
  DWORD style = tmpl->style;
  DWORD exStyle = tmpl->exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  res::BaseUnits units = res::DialogBaseUnits(*tmpl);
  HFONT font = tmpl->hasFont ? CreateDialogFont(tmpl->font) : nullptr;

  // The template gives the client area; the window takes the frame around it.
  RECT r{tmpl->x, tmpl->y, tmpl->x + tmpl->cx, tmpl->y + tmpl->cy};
  res::MapDialogRect(units, &r);
  int clientW = r.right - r.left, clientH = r.bottom - r.top;
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  // A 300 by 200 client area whose frame comes back as (-3, -22, 303, 203) gives a window of 306
  // by 225. Adding the negative frame.left and frame.top to the position keeps the client corner
  // where the template put it.
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  int x = r.left + frame.left, y = r.top + frame.top;
  bool child = (style & WS_CHILD) != 0;
  if (!child) {
    SIZE screen = GetScreen().Size();
    if (style & (DS_CENTER | DS_CENTERMOUSE)) {
      POINT c{screen.cx / 2, screen.cy / 2};
      if (style & DS_CENTERMOUSE) GetCursorPos(&c);
      // On a screen 1024 wide, a window 306 wide starts at 512 - 153 = 359.
      x = c.x - w / 2;
      y = c.y - h / 2;
    } else if (parent && !(style & DS_ABSALIGN)) {
      // Without DS_ABSALIGN the template position counts from the parent's client area, while a
      // window that is not a child is placed in screen coordinates.
      POINT o{0, 0};
      ClientToScreen(parent, &o);
      x += o.x;
      y += o.y;
    }
  }
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run.
  HWND dialog = CreateWindowEx(exStyle, "#32770", tmpl->caption.c_str(), style & ~WS_VISIBLE, x, y, w, h, parent,
                               nullptr, instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // The state that would own the font does not exist yet, so it is freed here.
    if (font) DeleteObject(font);
    return nullptr;
  }
  if (auto st = StateOf(dialog, true)) {
    st->units = units;
    st->font = font;
    st->ownsFont = font != nullptr;
  }
  // Set only after creation, so the procedure does not see the messages of CreateWindowEx itself.
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (!IsWindow(dialog)) return nullptr;
  // The dialog may have been given another font by its procedure; controls take the dialog's.
  HFONT controlFont = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
  int defId = 0;
  for (const res::DialogItem& item : tmpl->items) {
    RECT cr{item.x, item.y, item.x + item.cx, item.y + item.cy};
    res::MapDialogRect(units, &cr);
    DWORD cs = item.style | WS_CHILD;
    DWORD cex = item.exStyle | WS_EX_NOPARENTNOTIFY;
    bool framed = EqualNoCase(item.className.c_str(), "Edit") || EqualNoCase(item.className.c_str(), "ListBox");
    if (framed && (cs & WS_BORDER)) {  // the 3-D look of bordered edits and lists
      cs &= ~WS_BORDER;
      cex |= WS_EX_CLIENTEDGE;
    }
    HWND c = CreateWindowEx(cex, item.className.c_str(), item.text.c_str(), cs, cr.left, cr.top, cr.right - cr.left,
                            cr.bottom - cr.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                            instance, nullptr);
    // Checked before `c`: if the dialog is gone its controls went with it, and there is nothing
    // left to destroy.
    if (!IsWindow(dialog)) return nullptr;
    if (!c) {
      // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise it fails the
      // whole dialog.
      if (style & DS_NOFAILCREATE) continue;
      DestroyWindow(dialog);
      return nullptr;
    }
    if (controlFont) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), FALSE);
    for (const std::string& s : item.initItems) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    // The first default push button in the template wins, later ones being ignored.
    if (!defId && EqualNoCase(item.className.c_str(), "Button") && (cs & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      defId = item.id;
  }
  // Stored before WM_INITDIALOG, so that a DM_SETDEFID from the procedure is not overwritten.
  if (auto st = StateOf(dialog, true)) st->defId = defId;
  HWND first = FirstTabItem(dialog);
  LRESULT focusIt = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dialog)) return nullptr;
  // Zero means that the procedure has set the focus itself.
  if (focusIt) {
    first = FirstTabItem(dialog);  // the procedure may have changed the controls
    if (first) DialogSetFocus(dialog, first);
  }
  if ((style & WS_VISIBLE) && !StateOf(dialog, true)->ended && !IsWindowVisible(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
  }
  return IsWindow(dialog) ? dialog : nullptr;
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateDialogIndirectParam(instance, FindTemplate(instance, templateName), parent, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  if (!tmpl) return -1;
  // Works on a copy, because the style is changed and the caller's template must stay as it is.
  res::DialogTemplate hidden = *tmpl;
  hidden.style &= ~WS_VISIBLE;  // shown by the modal loop once WM_INITDIALOG is through
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  HWND dialog = CreateDialogIndirectParam(instance, &hidden, owner, proc, param);
  if (!dialog) return -1;
  return RunModalDialog(dialog, owner);
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxIndirectParam(instance, FindTemplate(instance, templateName), owner, proc, param);
}

// Records the result and hides the dialog, but does not destroy it; for a modal dialog
// RunModalDialog does that once its loop wakes.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto st = StateOf(dialog, false);
  if (!st) {
    if (!IsWindow(dialog)) return FALSE;
    st = StateOf(dialog, true);
    if (!st) return FALSE;
  }
  st->ended = true;
  st->result = result;
  // The owner is enabled before the dialog goes, so that the activation goes back to it (not to
  // another window beside it, a pop-up of the same owner).
  EnableDisabledOwner(*st);
  if (IsWindowVisible(dialog))
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
  if (proc) {
    // Cleared before each call, so a procedure that returns nonzero without setting a result
    // yields 0, not the value of an earlier message.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(dialog, msg, wParam, lParam);
    if (r) {
      switch (msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        // For these messages the procedure's return value is itself the answer, such as a brush or
        // an item index; for the others nonzero only means handled, and the answer is in
        // DWLP_MSGRESULT.
        case WM_INITDIALOG: return r;
        default: return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
      }
    }
    // The procedure may have destroyed the dialog, which leaves nothing for the default handling
    // to work on.
    if (!IsWindow(dialog)) return 0;
  }
  return DefaultDialogHandling(dialog, msg, wParam, lParam);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  auto st = StateOf(dialog, false);
  if (!st && !IsWindow(dialog)) return FALSE;
  // A window without dialog state is measured in the system base units.
  res::MapDialogRect(st ? st->units : res::kSystemBaseUnits, rect);
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(res::kSystemBaseUnits.cx, res::kSystemBaseUnits.cy); }

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount) {
  // Emptied first, so that a missing control leaves a valid empty string.
  if (buffer && maxCount > 0) buffer[0] = '\0';
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[32];
  // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295" when not.
  if (isSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemText(dialog, id, buf);
}

// Accepts one decimal number with blanks around it: " 42 " gives 42, while "42x" fails. A failure
// returns 0, which is also a valid value, so only `translated` tells them apart.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  int n = GetWindowTextLength(c);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(c, text.data(), n + 1);
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p || (!isSigned && *p == '-')) return 0;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return 0;
  // Parsing in 64 bits lets the range be tested before narrowing: unsigned, 4294967295 passes and
  // 4294967296 is refused.
  if (isSigned ? (v < INT_MIN || v > INT_MAX) : (v < 0 || v > static_cast<long long>(UINT_MAX))) return 0;
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control reads as 0, the same as BST_UNCHECKED.
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog)) return FALSE;
  // Ids in the range that have no control are skipped, and a checkId outside the range clears the
  // whole group.
  for (int id = firstId; id <= lastId; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}
