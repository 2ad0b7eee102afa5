/*
 * Shows a still picture with the crop frame over it and leaves the mouse work on the frame to
 * CGraphicDesignerBaseDlg. LayoutCanvas sets the rectangle that the picture fills; PaintCanvas
 * does all the drawing, both for WM_PAINT and directly after a finished drag.
 */
#include "Montaro/ClipConfig/CropImageConfigDlg.h"

BEGIN_MESSAGE_MAP(CCropImageConfigDlg, CGraphicDesignerBaseDlg)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_SIZE()
END_MESSAGE_MAP()

CCropImageConfigDlg::CCropImageConfigDlg(CWnd* pParent) : CGraphicDesignerBaseDlg(IDD_CROPIMAGECONFIGDLG, pParent) {}

CCropImageConfigDlg::~CCropImageConfigDlg() = default;

void CCropImageConfigDlg::DoDataExchange(CDataExchange* pDX) { CGraphicDesignerBaseDlg::DoDataExchange(pDX); }

BOOL CCropImageConfigDlg::OnInitDialog() {
  CGraphicDesignerBaseDlg::OnInitDialog();
  m_strCaption.LoadString(237);
  m_strCaption += ":";
  // The first size message came before the caption was known.
  LayoutCanvas();
  return TRUE;
}

// Empty, like OnCancel, so that Enter or Esc can't close this child inside its parent.
void CCropImageConfigDlg::OnOK() {}

void CCropImageConfigDlg::OnCancel() {}

void CCropImageConfigDlg::OnSize(UINT nType, int cx, int cy) {
  CGraphicDesignerBaseDlg::OnSize(nType, cx, cy);
  LayoutCanvas();
}

// Without a caption the canvas is the whole client area. With one, a 320 x 240 client gives the
// caption (0, 10, 100, 40) and the canvas (10, 40, 310, 230).
void CCropImageConfigDlg::LayoutCanvas() {
  GetClientRect(&m_rcCanvas);
  if (!m_strCaption.IsEmpty()) {
    CRect client = m_rcCanvas;
    m_rcCaption = CRect(client.left, client.top + 10, client.left + 100, client.top + 40);
    m_rcCanvas = CRect(client.left + 10, m_rcCaption.bottom, client.right - 10, client.bottom - 10);
  }
}

void CCropImageConfigDlg::PaintCanvas(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  {
    // The inner block ends the Graphics object before the drawing below uses the same context, as
    // GDI and GDI+ calls should not be interleaved on it.
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    Gdiplus::SolidBrush back(Gdiplus::Color(255, 114, 114, 114));
    g.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());
    if (m_pPicture) g.DrawImage(m_pPicture, m_rcCanvas.left, m_rcCanvas.top, m_rcCanvas.Width(), m_rcCanvas.Height());
  }
  // Drawn after the picture, which would otherwise cover the frame.
  DrawAllFrames(pDC);
  DrawSelection(pDC);
  if (!m_strCaption.IsEmpty()) {
    pDC->SetTextColor(0xDCDCDC);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(m_rcCaption.left, m_rcCaption.top, m_strCaption);
  }
}

void CCropImageConfigDlg::OnPaint() {
  CPaintDC dc(this);
  PaintCanvas(&dc);
}

void CCropImageConfigDlg::OnMouseMove(UINT nFlags, CPoint point) {
  CGraphicDesignerBaseDlg::OnMouseMove(nFlags, point);
}

void CCropImageConfigDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CGraphicDesignerBaseDlg::OnLButtonDown(nFlags, point);
}

void CCropImageConfigDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  CGraphicDesignerBaseDlg::OnLButtonUp(nFlags, point);
  // Repaints at once through a window context, since CPaintDC is only for WM_PAINT. The flag is
  // cleared afterwards so that a later plain click does not repaint again.
  if (m_bModified) {
    if (CDC* dc = GetDC()) {
      PaintCanvas(dc);
      ReleaseDC(dc);
    }
    m_bModified = FALSE;
  }
}
