/*
 * Keeps a list of tools, each found by its window handle and id, with their texts and the last
 * relayed mouse message. Create must come before AddTool, which refuses to work without a window.
 * The code here stores and returns state; it neither shows a tip nor asks for callback text.
 */
#include "ReUse/Control/Support/ToolTipCtrl.h"

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  if (m_hWnd) return TRUE;
  return CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0), "", WS_POPUP | style, 0, 0, 0, 0,
                  parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

CToolTipCtrl::Tool* CToolTipCtrl::FindTool(HWND hwnd, UINT_PTR id) {
  for (Tool& t : m_tools)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

const CToolTipCtrl::Tool* CToolTipCtrl::FindTool(HWND hwnd, UINT_PTR id) const {
  for (const Tool& t : m_tools)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  if (!m_hWnd || !wnd) return FALSE;
  Tool tool;
  tool.hwnd = wnd->GetSafeHwnd();
  tool.id = id;
  if (rect) {
    tool.rect = *rect;
    tool.wholeWindow = false;
  }
  // LPSTR_TEXTCALLBACK is the address -1, not a readable string, so it is recognised before
  // anything is copied.
  tool.callback = text == LPSTR_TEXTCALLBACK;
  if (!tool.callback && text) tool.text = text;
  // Duplicates are not checked; for a repeated window and id, FindTool returns the tool added
  // first.
  m_tools.push_back(tool);
  return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
  Tool* t = wnd ? FindTool(wnd->GetSafeHwnd(), id) : nullptr;
  if (!t) return;
  t->callback = text == LPSTR_TEXTCALLBACK;
  t->text = (t->callback || !text) ? "" : text;
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR id) const {
  const Tool* t = wnd ? FindTool(wnd->GetSafeHwnd(), id) : nullptr;
  text = t ? t->text : CString();
}

void CToolTipCtrl::SetDelayTime(UINT duration, int time) {
  // Both kinds share m_nInitial; other kinds are ignored.
  if (time == TTDT_AUTOMATIC || time == TTDT_INITIAL) m_nInitial = duration;
}

void CToolTipCtrl::RelayEvent(LPMSG msg) {
  if (!msg) return;
  m_lastRelayed = *msg;
  ++m_nRelayed;
}
