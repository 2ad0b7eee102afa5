/*
 * Passes mouse and size messages straight to CDialog and paints nothing; the rectangles start
 * empty and no handler here changes them.
 */
#include "Montaro/Play/PlayCtrlDlg.h"

BEGIN_MESSAGE_MAP(CPlayCtrlDlg, CDialog)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CPlayCtrlDlg::CPlayCtrlDlg(CWnd* pParent)
    : CDialog(IDD_PLAYCTRL, pParent), m_rcClient(0, 0, 0, 0), m_rcPanel(0, 0, 0, 0), m_rcTime(0, 0, 0, 0) {
  // The array is cleared here because the initializer list covers just the three single
  // rectangles.
  for (CRect& r : m_rcButtons) r.SetRectEmpty();
}

BOOL CPlayCtrlDlg::OnInitDialog() { return CDialog::OnInitDialog(); }

void CPlayCtrlDlg::OnMouseMove(UINT nFlags, CPoint point) { CDialog::OnMouseMove(nFlags, point); }

void CPlayCtrlDlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }

void CPlayCtrlDlg::OnLButtonDown(UINT nFlags, CPoint point) { CDialog::OnLButtonDown(nFlags, point); }

// Constructing the CPaintDC validates the window; without it Windows would keep sending WM_PAINT.
void CPlayCtrlDlg::OnPaint() { CPaintDC dc(this); }

void CPlayCtrlDlg::OnSize(UINT nType, int cx, int cy) { CDialog::OnSize(nType, cx, cy); }
