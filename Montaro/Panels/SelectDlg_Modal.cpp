/*
 * Fills in the grid base for a pop-up picker: where its item count comes from and how its cells
 * look, with each label written over the picture.
 */
#include "Montaro/Panels/SelectDlg_Modal.h"

CSelectDlg_Modal::CSelectDlg_Modal(CWnd* pParent) : CSelectGridBase(IDD_SELECTDLG_MODAL, pParent) {}

void CSelectDlg_Modal::InitItemCount() {
  CStringArray* labels = Labels();
  // Without labels the count is left alone, so a picker with pictures alone shows as many items as
  // its owner put in m_nItemCount.
  if (labels && labels->GetSize() > 0) m_nItemCount = static_cast<int>(labels->GetSize());
}

void CSelectDlg_Modal::DrawCells(CDC* pDC) {
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_clrText);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush cellBrush(m_clrCell);
  Gdiplus::SolidBrush selectedBrush(Gdiplus::Color(255, 144, 238, 144));
  CStringArray* labels = Labels();
  const UINT format = m_nLabelMode == 4 ? (DT_WORDBREAK | DT_NOCLIP) : (DT_CENTER | DT_VCENTER);
  for (INT_PTR i = 0; i < m_arrCells.GetSize(); ++i) {
    const Gdiplus::RectF cell = m_arrCells[i];
    float x = cell.X, w = cell.Width, h = cell.Height;
    // Modes -1 and 0 give the picture a centred 4:3 box; a 160 by 90 cell in mode 0 gives 75 high,
    // 100 wide, 30 px in. Other modes use the full cell.
    if ((m_nLabelMode == -1 || m_nLabelMode == 0) && IsNotFourThree(w, h)) {
      if (m_nLabelMode == 0) h -= 15;
      const float narrow = h * 4.0f / 3.0f;
      x += (w - narrow) / 2;
      w = narrow;
    }
    g.FillRectangle(&cellBrush, cell);
    const int u = m_nFirstItem + static_cast<int>(i);
    if (u >= m_nItemCount) continue;
    if (u == m_nSelected) g.FillRectangle(&selectedBrush, cell);
    if (m_pImages && u < m_pImages->GetSize())
      if (auto* image = static_cast<Gdiplus::Image*>(m_pImages->GetAt(u)))
        g.DrawImage(image, Gdiplus::RectF(x, cell.Y + 2, w, h));
    if (labels && u < labels->GetSize()) {
      CRect r(static_cast<int>(cell.X), static_cast<int>(cell.Y), static_cast<int>(cell.X + cell.Width),
              static_cast<int>(cell.Y + cell.Height));
      pDC->DrawText(labels->GetAt(u), &r, format);
    }
  }
}
