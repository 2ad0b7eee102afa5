/*
 * Lays out and paints the progress window by hand. A one-second timer reads ShownPercent, puts it
 * into the percent text and draws the whole picture again; WM_PAINT goes through the same
 * DrawProgress. LayoutControls has to run before any drawing, because the bar is painted into the
 * rectangles it records.
 */
#include "Montaro/Skin/ProgressDlg.h"

#include <algorithm>

#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_WM_TIMER()
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* pParent) : CDialog(IDD_PROGRESS, pParent) {}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
  DDX_Text(pDX, IDC_PROGRESS_STATUS, m_strStatus);
  DDX_Text(pDX, IDC_PROGRESS_PERCENT, m_strPercent);
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  LayoutControls();
  return TRUE;
}

void CProgressDlg::LayoutControls() {
  CWnd* bar = GetDlgItem(IDC_PROGRESS_BAR);
  if (!bar) return;
  if (m_bSplashLayout) {
    CRect window;
    GetClientRect(&window);
    // Adds 100 pixels on the left and right and 120 above and below: a client area of 300 by 100
    // becomes 500 by 340 around the same centre.
    window.InflateRect(100, 120);
    ClientToScreen(&window);
    MoveWindow(&window, TRUE);
    CRect c, b;
    GetClientRect(&c);
    bar->GetWindowRect(&b);
    ScreenToClient(&b);
    const int h = b.Height();
    // The bar sits 30 pixels below the middle: with a client height of 340 and a bar 20 high, its
    // top is 160 + 30 = 190. The right margin is then made equal to the left one.
    b.top = c.top + (c.Height() - h) / 2 + 30;
    b.bottom = b.top + h;
    b.right = c.right - b.left;
    bar->MoveWindow(&b, TRUE);
    if (CWnd* percent = GetDlgItem(IDC_PROGRESS_PERCENT)) percent->MoveWindow(b.left, b.top - 23, b.Width(), 20, TRUE);
    if (CWnd* status = GetDlgItem(IDC_PROGRESS_STATUS)) status->MoveWindow(b.left, b.top - 83, b.Width(), 20, TRUE);
  }
  bar->GetWindowRect(&m_rcBar);
  ScreenToClient(&m_rcBar);
  m_rcBarGdi = Gdiplus::Rect(m_rcBar.left, m_rcBar.top, m_rcBar.Width(), m_rcBar.Height());
}

void CProgressDlg::StartProgress(BOOL bReset, BOOL bCapture) {
  if (!m_hWnd) return;
  // It only tells how far the operation has come: it leaves the activation where it is.
  ShowWindow(SW_SHOWNA);
  if (bReset) {
    g_progressPercent = 0;
    if (m_progress.GetSafeHwnd()) m_progress.SetPos(0);
  }
  if (bCapture) SetCapture();
  m_nTimer = SetTimer(TIMER_PROGRESS_REFRESH, 1000, nullptr);
}

void CProgressDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_PROGRESS_REFRESH) {
    const int percent = ShownPercent();
    m_strPercent.Format("%d%%", percent);
    UpdateData(FALSE);
    CDC* dc = GetDC();
    DrawProgress(dc);
    ReleaseDC(dc);
    if (percent > 99) {
      KillTimer(m_nTimer);
      CloseProgress();
      return;  // the window is gone
    }
  }
  CDialog::OnTimer(nIDEvent);
}

void CProgressDlg::CloseProgress() {
  // The capture is released only when this window holds it, so one taken by another window stays
  // in place.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  DestroyWindow();
}

void CProgressDlg::OnPaint() {
  CPaintDC dc(this);
  DrawProgress(&dc);
}

HBRUSH CProgressDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  return CQorSkin::OnCtlColorSkin(&brush, pDC, nCtlColor);
}

void CProgressDlg::DrawProgress(CDC* pDC) {
  if (!pDC) return;
  CRect r;
  GetClientRect(&r);
  {
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    if (m_pBackImage)
      g.DrawImage(m_pBackImage, r.left, r.top, r.Width(), r.Height());
    else
      SkinApp().FillDialogBackground(this, pDC);
  }
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  // The pen is centred on the client edge, so about half of its 4 pixels falls outside and is cut
  // off.
  Gdiplus::Pen frame(Gdiplus::Color(0xFFDEB887), 4.0f);
  g.DrawRectangle(&frame, r.left, r.top, r.Width(), r.Height());
  Gdiplus::SolidBrush back(Gdiplus::Color(0xFFADD8E6));
  g.FillRectangle(&back, m_rcBarGdi);
  // A 2-pixel border stays free on each side: a bar 204 wide at 50 percent gets 200 * 50 / 100 =
  // 100 filled pixels. The clamp keeps values past 100 inside the bar.
  const int filled = (m_rcBar.Width() - 4) * std::clamp(ShownPercent(), 0, 100) / 100;
  if (filled > 0) {
    Gdiplus::SolidBrush green(Gdiplus::Color(0xFF90EE90));
    g.FillRectangle(&green, m_rcBar.left + 2, m_rcBar.top + 2, filled, m_rcBar.Height() - 4);
  }
  DrawTexts(pDC);
}

void CProgressDlg::DrawTexts(CDC* pDC) {
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(0xF0F0F0);
  CFont* old = pDC->SelectObject(GetFont());
  auto draw = [&](int id, const CString& text) {
    CWnd* control = GetDlgItem(id);
    if (!control) return;
    CRect rect;
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
    pDC->DrawText(text, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  };
  draw(IDC_PROGRESS_STATUS, m_strStatus);
  draw(IDC_PROGRESS_PERCENT, m_strPercent);
  if (old) pDC->SelectObject(old);
}
