#include "Montaro/Skin/HelpTipDlg.h"

BEGIN_MESSAGE_MAP(CHelpTipDlg, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CHelpTipDlg::CHelpTipDlg(CWnd* pParent) : CDialog(IDD_HELPTIP, pParent) {}

BOOL CHelpTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The tip only tells: it stands above the other windows, out of the window list, and never takes
  // the activation from the window the user works in.
  ModifyStyleEx(0, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return TRUE;
}

void CHelpTipDlg::SetTipText(CString text) {
  m_strTipText = text;
  if (!m_hWnd) return;
  CRect c;
  GetClientRect(&c);
  CDC* dc = GetDC();
  TEXTMETRIC tm{};
  CFont* old = dc->SelectObject(GetFont());
  dc->GetTextMetrics(&tm);
  if (old) dc->SelectObject(old);
  ReleaseDC(dc);
  int characters = 0;
  for (const char* p = m_strTipText; *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
  m_rcText.left = c.left + 10;
  m_rcText.top = c.top + 5;
  m_rcText.right = m_rcText.left + characters * tm.tmAveCharWidth + 10;
  m_rcText.bottom = m_rcText.top + 20;
  CRect window(c.left, c.top, m_rcText.right + 10, m_rcText.bottom + 5);
  ClientToScreen(&window);
  MoveWindow(&window, TRUE);
}

void CHelpTipDlg::ShowTipAt(int x, int y, UINT nElapseMs) {
  if (!m_hWnd) return;
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width(), h = window.Height();
  CRect r(x, y, x + w, y + h);
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  if (r.right > cx) {
    r.right = cx - 1;
    r.left = r.right - w;
  }
  if (r.bottom > cy) {
    r.bottom = cy - 1;
    r.top = r.bottom - h;
  }
  // Above every window, the topmost ones too, and never taking the activation from the window the
  // user works in.
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
  if (m_nTimer < 0) m_nTimer = static_cast<int>(SetTimer(TIMER_TIP_HIDE, nElapseMs, nullptr));
}

void CHelpTipDlg::HideTip() {
  if (m_nTimer < 0) return;
  ShowWindow(SW_HIDE);
  KillTimer(static_cast<UINT_PTR>(m_nTimer));
  m_nTimer = -1;
}

// The tip only tells: the mouse goes through it to the window beneath. A tip pulled back onto the
// screen may lie over the very button it describes, and the click meant for that button must
// reach it.
LRESULT CHelpTipDlg::OnNcHitTest(CPoint) { return HTTRANSPARENT; }

void CHelpTipDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_TIP_HIDE) HideTip();
  CDialog::OnTimer(nIDEvent);
}

void CHelpTipDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::SolidBrush back(m_clrTipBack);
    g.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(m_clrTipText.GetR(), m_clrTipText.GetG(), m_clrTipText.GetB()));
  CFont* old = dc.SelectObject(GetFont());
  CRect text = m_rcText;
  dc.DrawText(m_strTipText, &text, 0);
  if (old) dc.SelectObject(old);
}
