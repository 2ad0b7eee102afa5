/*
 * Each window message goes to the panel's menu button or the application's skin drawing first, and
 * CDialog gets what they do not handle. Presses and timers reach CDialog only when m_menuButton
 * declines them, while mouse moves reach it in either case. The list may be absent or not yet have
 * a window, so painting and sizing test for both.
 */
#include "Montaro/Annotation/AnnotationPanelDlg.h"

#include "Montaro/App/QorEditor.h"

BEGIN_MESSAGE_MAP(CAnnotationPanelDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

void CAnnotationPanelDlg::OnPaint() {
  CPaintDC dc(this);
  m_menuButton.Paint(this, &dc);
  if (m_pPanelList && m_pPanelList->GetSafeHwnd()) m_pPanelList->DrawHeaderCorner(&dc, this);
}

void CAnnotationPanelDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  m_menuButton.Place(client);
  // WM_SIZE can arrive while the dialog is still being created, before the list control is
  // attached.
  if (!m_pPanelList || !m_pPanelList->GetSafeHwnd()) return;
  const int top = m_menuButton.m_rect.bottom + 10;
  // A client area of 300 x 400 gives top 24 + 10 = 34, width 260 and height 346, so the list ends
  // at 380.
  m_pPanelList->MoveWindow(client.left + 20, top, client.Width() - 40, client.bottom - 20 - top);
  m_pPanelList->PositionScrollBars(TRUE);
}

void CAnnotationPanelDlg::OnMouseMove(UINT nFlags, CPoint point) {
  m_menuButton.OnMouseMove(this, point);
  CDialog::OnMouseMove(nFlags, point);
}

void CAnnotationPanelDlg::OnTimer(UINT_PTR nIDEvent) {
  if (!m_menuButton.OnTimer(this, nIDEvent)) CDialog::OnTimer(nIDEvent);
}

void CAnnotationPanelDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_menuButton.OnLButtonDown(this, point)) CDialog::OnLButtonDown(nFlags, point);
}

void CAnnotationPanelDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  CQorEditorApp* app = EditorApp();
  if (lpDIS && lpDIS->CtlType == ODT_MENU && app)
    app->DrawSkinMenuItem(nIDCtl, lpDIS);
  else
    CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CAnnotationPanelDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  CQorEditorApp* app = EditorApp();
  if (lpMIS && lpMIS->CtlType == ODT_MENU && app)
    app->MeasureSkinMenuItem(nIDCtl, lpMIS);
  else
    CDialog::OnMeasureItem(nIDCtl, lpMIS);
}
