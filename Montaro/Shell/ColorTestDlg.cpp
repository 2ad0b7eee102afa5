/*
 * Shows two colour values typed into the dialog as filled rectangles; the test button reads the
 * fields and forces a repaint, and OnPaint draws from the stored values.
 */
#include "Montaro/Shell/ColorTestDlg.h"

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CColorTestDlg, CDialog)
ON_BN_CLICKED(IDC_COLOR_TEST, OnTest)
ON_WM_PAINT()
END_MESSAGE_MAP()

CColorTestDlg::CColorTestDlg(CWnd* pParent) : CDialog(IDD_COLORTEST, pParent) {}

void CColorTestDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_COLOR_VALUE1, m_dwColor1);
  DDX_Text(pDX, IDC_COLOR_VALUE2, m_dwColor2);
}

void CColorTestDlg::OnTest() {
  UpdateData(TRUE);
  Invalidate(TRUE);
}

void CColorTestDlg::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  Gdiplus::Graphics g(dc.GetSafeHdc());
  auto opaque = [](DWORD v) { return Gdiplus::Color(255, GetRValue(v), GetGValue(v), GetBValue(v)); };
  Gdiplus::SolidBrush first(opaque(m_dwColor1));
  g.FillRectangle(&first, c.left + 80, c.top + 80, c.Width() - 90, c.Height() - 90);
  // Starts 40 pixels lower and reaches past the first rectangle's bottom, so only a 40-pixel strip
  // of the first colour stays visible above it.
  Gdiplus::SolidBrush second(opaque(m_dwColor2));
  g.FillRectangle(&second, c.left + 80, c.top + 120, c.Width() - 90, c.Height() - 80);
}
