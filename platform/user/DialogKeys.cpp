// The dialog keyboard interface: Tab and Shift+Tab through WS_TABSTOP controls, the arrow keys
// within a WS_GROUP group (clicking the radio button they reach), Enter for the focused push
// button or the default button (DM_GETDEFID), Escape for IDCANCEL, and the '&' mnemonics of the
// controls' texts.
#include <algorithm>
#include <cctype>

#include "platform/user/Controls.h"

namespace user {

namespace {

// The dialog's controls in tab order: its children, and the children of WS_EX_CONTROLPARENT
// children in their place.
void Controls(HWND parent, std::vector<HWND>& out) {
  Wnd* p = Find(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (!w) continue;
    if (w->exStyle & WS_EX_CONTROLPARENT) {
      if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) Controls(c, out);
      continue;
    }
    out.push_back(c);
  }
}

// A control counts when it is visible itself (the dialog may still be hidden) and enabled.
bool Usable(HWND h) {
  Wnd* w = Find(h);
  return w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

DWORD StyleOf(HWND h) {
  Wnd* w = Find(h);
  return w ? w->style : 0;
}

void MoveFocus(HWND dialog, HWND target) {
  if (!target) return;
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  if (GetFocus() != target) SetFocus(target);
}

// The control whose text carries the mnemonic `c`, searched in tab order after `from`.
HWND FindMnemonic(HWND dialog, HWND from, char c) {
  std::vector<HWND> list;
  {
    auto l = LockState();
    Controls(dialog, list);
  }
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), from);
  size_t start = it == list.end() ? list.size() - 1 : static_cast<size_t>(it - list.begin());
  for (size_t k = 1; k <= list.size(); ++k) {
    HWND h = list[(start + k) % list.size()];
    {
      auto l = LockState();
      if (!Usable(h)) continue;
    }
    if (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) continue;  // edits own their text
    int n = GetWindowTextLength(h);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(h, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(0, n)));
    char m = 0;
    StripMnemonic(text, &m);
    if (m && m == c) return h;
  }
  return nullptr;
}

// Acts on a mnemonic: a button is clicked, a label hands the focus to the control after it.
bool RunMnemonic(HWND dialog, HWND focus, char c) {
  HWND h = FindMnemonic(dialog, focus, c);
  if (!h) return false;
  LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_STATIC) {
    HWND next = GetNextDlgTabItem(dialog, h, FALSE);
    if (next) MoveFocus(dialog, next);
    return true;
  }
  if (code & DLGC_BUTTON) {
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) MoveFocus(dialog, h);
    SendMessage(h, BM_CLICK, 0, 0);
    return true;
  }
  MoveFocus(dialog, h);
  return true;
}

}  // namespace

}  // namespace user

using namespace user;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  auto l = LockState();
  std::vector<HWND> list;
  Controls(dialog, list);
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), control);
  size_t n = list.size();
  size_t start = it == list.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - list.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if ((StyleOf(list[i]) & WS_TABSTOP) && Usable(list[i])) return list[i];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  auto l = LockState();
  std::vector<HWND> list;
  Controls(dialog, list);
  auto it = std::find(list.begin(), list.end(), control);
  if (it == list.end()) return control;
  // The group: from the last WS_GROUP control at or before `control` to the next WS_GROUP one.
  size_t pos = static_cast<size_t>(it - list.begin());
  size_t first = pos;
  while (first > 0 && !(StyleOf(list[first]) & WS_GROUP)) --first;
  size_t last = pos + 1;
  while (last < list.size() && !(StyleOf(list[last]) & WS_GROUP)) ++last;
  size_t n = last - first;
  for (size_t k = 1; k <= n; ++k) {
    size_t i = first + (previous ? (pos - first + n - k) % n : (pos - first + k) % n);
    if (Usable(list[i])) return list[i];
  }
  return control;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool wantsAll = (code & DLGC_WANTALLKEYS) != 0;
    HWND focus = GetFocus();
    switch (msg->wParam) {
      case VK_TAB:
        if (wantsAll || (code & DLGC_WANTTAB)) break;
        MoveFocus(dialog, GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0));
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (wantsAll || (code & DLGC_WANTARROWS)) break;
        bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(dialog, focus, previous);
        MoveFocus(dialog, next);
        if (next && next != focus && (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
          SendMessage(next, BM_CLICK, 0, 0);
        return TRUE;
      }
      case VK_RETURN: {
        if (wantsAll) break;
        int id;
        if (msg->hwnd == focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
          id = GetDlgCtrlID(msg->hwnd);
        } else {
          LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        HWND button = GetDlgItem(dialog, id);
        if (button && !IsWindowEnabled(button)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE: {
        if (wantsAll) break;
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
          MessageBeep(0);
          return TRUE;
        }
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
      default: break;
    }
  }
  if (msg->message == WM_SYSCHAR || msg->message == WM_CHAR) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(msg->wParam)));
    bool sys = msg->message == WM_SYSCHAR;
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool wanted = (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) != 0;
    if (c > ' ' && (sys || !wanted)) {
      if (RunMnemonic(dialog, GetFocus(), c)) return TRUE;
      if (sys) {
        MessageBeep(0);
        return TRUE;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
