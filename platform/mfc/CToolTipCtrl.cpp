/*
 * Wraps the tooltip control's tool messages, each of which names its tool by a TOOLINFO record of
 * window and id. AddTool chooses between two forms of that record, and FindToolInfo works out
 * later which form a tool was added under. Deleting, changing text or rectangle, and reading all
 * start from FindToolInfo, so an unknown tool ends them before their own message is sent.
 */
#include "platform/mfc/CToolTipCtrl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {

TOOLINFO Record(HWND hwnd, UINT_PTR id) {
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = hwnd;
  ti.uId = id;
  return ti;
}

// The window that holds a window tool: its parent, or the window itself at the top.
HWND Holder(HWND window) {
  HWND parent = ::GetParent(window);
  return parent ? parent : window;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                  parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  HWND window = wnd ? wnd->GetSafeHwnd() : nullptr;
  if (!m_hWnd || !window) return FALSE;
  TOOLINFO ti{};
  if (!rect && id == 0) {
    // A whole-window tool is keyed by its holder with the window handle as id, and TTF_IDISHWND
    // tells the control to read the id as a handle.
    ti = Record(Holder(window), reinterpret_cast<UINT_PTR>(window));
    ti.uFlags = TTF_IDISHWND;
  } else {
    ti = Record(window, id);
    if (rect)
      ti.rect = *rect;
    else
      ::GetClientRect(window, &ti.rect);
  }
  ti.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

// Tries the window-tool form first when id is 0, then (window, id). On success info is filled with
// the control's data and can be edited and sent back.
BOOL CToolTipCtrl::FindToolInfo(CWnd* wnd, UINT_PTR id, TOOLINFO* info) const {
  HWND window = wnd ? wnd->GetSafeHwnd() : nullptr;
  if (!m_hWnd || !window) return FALSE;
  char text[80] = {};
  if (id == 0) {
    *info = Record(Holder(window), reinterpret_cast<UINT_PTR>(window));
    info->lpszText = text;
    if (SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(info))) {
      // The control copied the text into the local array, so the pointer is dropped before the
      // array goes out of scope. Any other pointer left there by the control is kept.
      if (info->lpszText == text) info->lpszText = nullptr;
      return TRUE;
    }
  }
  *info = Record(window, id);
  info->lpszText = text;
  BOOL found = static_cast<BOOL>(SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(info)));
  if (info->lpszText == text) info->lpszText = nullptr;
  return found;
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TOOLINFO ti{};
  if (FindToolInfo(wnd, id, &ti)) SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
  TOOLINFO ti{};
  if (!FindToolInfo(wnd, id, &ti)) return;
  ti.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR id) const {
  // Emptied up front, so an unknown tool yields an empty string.
  text.Empty();
  TOOLINFO ti{};
  if (!FindToolInfo(wnd, id, &ti)) return;
  std::vector<char> buf(1024, '\0');
  ti.lpszText = buf.data();
  SendMessage(TTM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&ti));
  text = buf.data();
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& info, CWnd* wnd, UINT_PTR id) const {
  // The text comes back through the caller's buffer when it gave one.
  LPSTR buffer = info.lpszText;
  TOOLINFO found{};
  if (!FindToolInfo(wnd, id, &found)) return FALSE;
  // FindToolInfo has settled the key; this second query repeats it with the caller's buffer. The
  // caller's info is written only when both succeed.
  found.lpszText = buffer;
  if (!SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&found))) return FALSE;
  info = found;
  return TRUE;
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  TOOLINFO ti{};
  if (!rect || !FindToolInfo(wnd, id, &ti)) return;
  ti.rect = *rect;
  SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::HitTest(CWnd* wnd, CPoint point, LPTOOLINFO info) const {
  if (!wnd || !info) return FALSE;
  TTHITTESTINFO hit{};
  hit.hwnd = wnd->GetSafeHwnd();
  hit.pt = point;
  // The caller's record goes in as well as out, so its cbSize must be set beforehand. On a miss it
  // is left unchanged.
  hit.ti = *info;
  if (!SendMessage(TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) return FALSE;
  *info = hit.ti;
  return TRUE;
}
