#include "Montaro/Panels/TimelinePosTipDlg.h"

#include "platform/mfc/CDC.h"

BEGIN_MESSAGE_MAP(CTimelinePosTipDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CTimelinePosTipDlg::CTimelinePosTipDlg(CWnd* pParent) : CDialog(IDD_TIMELINE_POS_TIP, pParent) {}

void CTimelinePosTipDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CTimelinePosTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The tip only tells: it stands out of the window list and never takes the activation from the
  // window the user works in. Owned by its parent's top-level window, it stands above that window and
  // under the dialogs and message boxes shown after it (it is not topmost, which would put it over
  // them).
  ModifyStyleEx(0, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  if (m_nAlpha != 255) {
    // Layered and transparent to the mouse, at the opacity 255 - alpha.
    ModifyStyleEx(0, WS_EX_LAYERED | WS_EX_TRANSPARENT);
    ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(255 - m_nAlpha), LWA_ALPHA);
  }
  return TRUE;
}

void CTimelinePosTipDlg::SetTipText(const CString& text) {
  m_strText = text;
  if (GetSafeHwnd()) Invalidate(TRUE);
}

void CTimelinePosTipDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  {
    Gdiplus::Graphics g(dc.m_hDC);
    Gdiplus::SolidBrush back(m_clrBack);
    g.FillRectangle(&back, Gdiplus::Rect(client.left, client.top, client.Width(), client.Height()));
  }
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(m_strText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
