/*
 * Links the panels to the application's hover tip and tracks the pointer over their header
 * buttons. A mouse move starts a timer, and its ticks poll the cursor, because a pointer that has
 * left the window sends no further moves. Both steps share the caller's last point and timer id,
 * where -1 means that no timer runs.
 */
#include "Montaro/Panels/PanelApp.h"

CQorEditorApp* PanelApp() { return dynamic_cast<CQorEditorApp*>(AfxGetApp()); }

CString PanelAppFolder() {
  CQorEditorApp* app = PanelApp();
  return app ? app->m_strAppPath : CString();
}

void ShowPanelTip(CWnd* about, const CString& text, int x, int y, UINT ms) {
  CQorEditorApp* app = PanelApp();
  if (!app || !app->m_dlgHelpTip.GetSafeHwnd()) return;
  app->m_dlgHelpTip.SetTipText(text);
  app->m_dlgHelpTip.ShowTipAt(x, y, ms, about);
}

void HidePanelTip() {
  CQorEditorApp* app = PanelApp();
  if (app && app->m_dlgHelpTip.GetSafeHwnd()) app->m_dlgHelpTip.HideTip();
}

CString PanelString(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

std::string PanelFilter(std::initializer_list<const char*> pairs) {
  std::string filter;
  // The pair "Sound", "*.wav" becomes Sound\0*.wav\0, and the closing zero after the loop marks
  // the end of the list.
  for (const char* p : pairs) filter.append(p).push_back('\0');
  filter.push_back('\0');
  return filter;
}

void PanelHoverMove(CWnd* panel, const std::vector<PanelHoverButton>& buttons, CPoint* last, CPoint point, int* timerId,
                    UINT timerEvent) {
  const CPoint previous = *last;
  *last = point;
  bool over = false;
  for (const PanelHoverButton& b : buttons) {
    const bool was = b.rect.PtInRect(previous) != FALSE, now = b.rect.PtInRect(point) != FALSE;
    // Only the step from outside to inside shows the tip, so moving about within a button does not
    // show it again.
    if (now && !was) {
      CPoint at(b.rect.left, b.rect.bottom + 1);
      panel->ClientToScreen(&at);
      ShowPanelTip(panel, b.tip, at.x, at.y);
    }
    over = over || now;
    if (now != was) {
      CRect dirty = b.rect;
      panel->InvalidateRect(&dirty, TRUE);
    }
  }
  if (over && *timerId == -1) *timerId = static_cast<int>(panel->SetTimer(timerEvent, 80, nullptr));
}

void PanelHoverTick(CWnd* panel, const std::vector<CRect>& buttons, CPoint* last, int* timerId) {
  // The old point is kept before the cursor overwrites it, since a hover change shows only by
  // comparing the two.
  const CPoint previous = *last;
  ::GetCursorPos(last);
  panel->ScreenToClient(last);
  bool over = false;
  for (const CRect& r : buttons) {
    if ((r.PtInRect(previous) != FALSE) != (r.PtInRect(*last) != FALSE)) {
      CRect dirty = r;
      panel->InvalidateRect(&dirty, TRUE);
    }
    over = over || r.PtInRect(*last);
  }
  if (!over && *timerId >= 0) {
    panel->KillTimer(static_cast<UINT_PTR>(*timerId));
    *timerId = -1;
  }
}
