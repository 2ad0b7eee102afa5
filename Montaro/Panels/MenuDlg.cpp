/*
 * Turns the item texts into a column of rectangles when the dialog starts, then paints from those
 * rectangles and tests clicks against them. The texts must therefore be in place before the dialog
 * runs. Texts, rectangles and commands share one index, which is how a clicked rectangle finds its
 * command.
 */
#include "Montaro/Panels/MenuDlg.h"

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"

BEGIN_MESSAGE_MAP(CMenuDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// Fills a rectangle with a vertical gradient from `top` to `bottom`.
void FillVertical(Gdiplus::Graphics& g, const CRect& r, const Gdiplus::Color& top, const Gdiplus::Color& bottom) {
  // With no height the brush's two points would coincide and give the gradient no direction.
  if (r.IsRectEmpty()) return;
  Gdiplus::LinearGradientBrush brush(Gdiplus::Point(r.left, r.top), Gdiplus::Point(r.left, r.bottom), top, bottom);
  g.FillRectangle(&brush, Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()));
}

}  // namespace

CMenuDlg::CMenuDlg(CWnd* pParent) : CDialog(IDD_MENU_DLG, pParent) {}

void CMenuDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CMenuDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_rcItems = CRect(client.left + 10, client.top + 20, client.right - 20, client.bottom - 10);
  m_arrItemRects.RemoveAll();
  // Items 30 pixels high with a gap of 10.
  for (INT_PTR i = 0; i < m_arrItemTexts.GetSize(); ++i) {
    const int top = m_rcItems.top + 40 * static_cast<int>(i);
    m_arrItemRects.Add(CRect(m_rcItems.left, top, m_rcItems.right, top + 30));
  }
  CRect window = client;
  // The height follows the item count: three items have tops 20, 60 and 100, so the last ends at
  // 130 and the window is 180 high.
  window.bottom = (m_arrItemRects.GetSize() ? m_arrItemRects[m_arrItemRects.GetSize() - 1].bottom : 0) + 50;
  MoveWindow(&window);
  m_rcMenu = window;
  return TRUE;
}

void CMenuDlg::OnPaint() {
  CPaintDC dc(this);
  {
    // The inner block destroys the Graphics before plain GDI calls use the same device context
    // again.
    Gdiplus::Graphics g(dc.m_hDC);
    FillVertical(g, m_rcMenu, m_clrBackTop, m_clrBackBottom);
  }
  dc.SetBkMode(TRANSPARENT);
  for (INT_PTR i = 0; i < m_arrItemRects.GetSize(); ++i) {
    CRect r = m_arrItemRects[i];
    CRgn round;
    round.CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, 10, 10);
    // The clip must precede the Graphics, which takes over the clipping its device context has
    // when created.
    dc.SelectClipRgn(&round);
    {
      Gdiplus::Graphics g(dc.m_hDC);
      FillVertical(g, r, m_clrItemTop, m_clrItemBottom);
    }
    dc.SelectClipRgn(nullptr);
    if (i < m_arrItemTexts.GetSize()) dc.DrawText(m_arrItemTexts[i], &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

void CMenuDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  for (INT_PTR i = 0; i < m_arrItemRects.GetSize(); ++i) {
    if (!m_arrItemRects[i].PtInRect(point)) continue;
    // An item without a command of its own sends nothing.
    if (i < m_arrItemCommands.GetSize() && m_hTargetWnd)
      ::SendMessage(m_hTargetWnd, WM_COMMAND, m_arrItemCommands[i], 0);
    ::ReleaseCapture();
    EndDialog(IDOK);
    return;
  }
  CDialog::OnLButtonUp(nFlags, point);
}

// Points outside the client area arrive here only under mouse capture; a press between items
// leaves the menu open.
void CMenuDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  if (client.PtInRect(point)) {
    CDialog::OnLButtonDown(nFlags, point);
    return;
  }
  ::ReleaseCapture();
  EndDialog(IDCANCEL);
}
