#include "Montaro/Play/FFPlayWin.h"

#include "ReUse/GdiDrawing.h"

BEGIN_MESSAGE_MAP(CFFPlayWin, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CFFPlayWin::CFFPlayWin(CWnd* pParent) : CDialog(IDD_FFPLAYWIN, pParent) {}

void CFFPlayWin::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CGdiDrawing::DrawShape(&dc, m_crBackground, m_crBackground, 0, &client);
}
