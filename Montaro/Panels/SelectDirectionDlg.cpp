/*
 * Lays out nine squares, shrinks the window to fit them and takes the mouse capture, so that a
 * click outside the window also reaches the picker and closes it. The selected index is both the
 * starting highlight and the result. Both ways of closing release the capture first.
 */
#include "Montaro/Panels/SelectDirectionDlg.h"

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"

BEGIN_MESSAGE_MAP(CSelectDirectionDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSelectDirectionDlg::CSelectDirectionDlg(CWnd* pParent) : CDialog(IDD_SELECT_DIRECTION, pParent) {}

void CSelectDirectionDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CSelectDirectionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  // Squares of 20 pixels with a gap of 1.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int left = client.left + 21 * c, top = client.top + 21 * r;
      // Row 1, column 2 is index 5, with its left edge at 42 and its top at 21.
      m_rcCells[r * 3 + c] = CRect(left, top, left + 20, top + 20);
    }
  // The last square ends at 2 x 21 + 20 = 62, so a picker placed at x = 300 spans 300 to 362.
  CRect window(client.left + m_rcPosition.left, client.top + m_rcPosition.top, m_rcCells[8].right + m_rcPosition.left,
               m_rcCells[8].bottom + m_rcPosition.top);
  MoveWindow(&window);
  // The picker has no controls: the keyboard focus stays on it, so that Esc reaches it.
  SetFocus();
  SetCapture();
  return TRUE;
}

void CSelectDirectionDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  Gdiplus::Graphics g(dc.m_hDC);
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
  // The black fill stays visible in the one-pixel gaps and forms the grid lines.
  g.FillRectangle(&black, client.left, client.top, client.Width(), client.Height());
  Gdiplus::SolidBrush cell(Gdiplus::Color(255, 210, 204, 204));
  for (const CRect& r : m_rcCells) g.FillRectangle(&cell, r.left, r.top, r.Width(), r.Height());
  // An index outside 0 to 8 simply leaves no square highlighted.
  if (m_nSelected >= 0 && m_nSelected < 9) {
    const CRect& r = m_rcCells[m_nSelected];
    Gdiplus::SolidBrush selected(Gdiplus::Color(255, 150, 180, 180));
    g.FillRectangle(&selected, r.left, r.top, r.Width(), r.Height());
  }
}

void CSelectDirectionDlg::OnLButtonDown(UINT, CPoint point) {
  for (int i = 0; i < 9; ++i)
    if (m_rcCells[i].PtInRect(point)) {
      m_nSelected = i;
      break;
    }
  ::ReleaseCapture();
  // The base method is called directly because this class overrides OnOK to do nothing, which
  // keeps Enter from closing the picker.
  CDialog::OnOK();
}

void CSelectDirectionDlg::OnCancel() {
  ::ReleaseCapture();
  CDialog::OnCancel();
}

BOOL ChooseDirection(CPoint topLeft, int* index) {
  if (!index) return FALSE;
  CSelectDirectionDlg dlg(nullptr);
  dlg.m_rcPosition.left = topLeft.x;
  dlg.m_rcPosition.top = topLeft.y;
  dlg.m_nSelected = *index;
  // After a cancel the caller's index is left untouched.
  if (dlg.DoModal() != IDOK) return FALSE;
  *index = dlg.m_nSelected;
  return TRUE;
}
