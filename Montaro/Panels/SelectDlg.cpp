/*
 * Lays out one page of items as a grid of cells with four page buttons at the right, and turns
 * mouse input into paging, selection and owner callbacks. LayoutGrid computes the rectangles that
 * painting and hit tests both read, so a change to rows, columns or spacing needs another
 * LayoutGrid to take effect. Cell i shows the page's first item plus i, and clicks and drawing
 * must agree on that. The base class does input and paging, while the derived picker supplies the
 * item count, the cell drawing and the window to notify.
 */
#include "Montaro/Panels/SelectDlg.h"

#include <algorithm>

#include "Montaro/Panels/PanelApp.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/GdiDrawing.h"

BEGIN_MESSAGE_MAP(CSelectGridBase, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

constexpr int kMargin = 5;

CRect ToRect(const Gdiplus::RectF& r) {
  return CRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.X + r.Width),
               static_cast<int>(r.Y + r.Height));
}

}  // namespace

// The quotient is compared exactly, so 400 by 300 counts as 4:3 and 100 by 80 (1.25) does not. A
// cell no wider than it is high gives false as well.
bool IsNotFourThree(float w, float h) { return w > h && w / h != 4.0f / 3.0f; }

CSelectGridBase::CSelectGridBase(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) { Init(); }

// Sets the defaults again, so an owner that calls it later loses its rows, colours, array pointers
// and callbacks and must set them anew. The cells, tips and number of page buttons are left as
// they are.
void CSelectGridBase::Init() {
  m_ptMouse = CPoint(-1, -1);
  m_nHoverTimer = -1;
  m_nPage = 0;
  m_nFirstItem = 0;
  m_nCellHeight = 80;
  m_nCellWidth = 100;
  m_nSpacing = 10;
  m_nLabelMode = -1;
  m_nCols = 4;
  m_nRows = 4;
  m_clrBackTop = Gdiplus::Color(255, 114, 114, 114);
  m_clrBackBottom = Gdiplus::Color(255, 114, 114, 114);
  m_clrText = 0xADD8E6;
  m_clrCell = Gdiplus::Color(255, 255, 255, 255);
  m_nPageBarWidth = 20;
  m_clrPageButton = 0xECECEC;
  m_clrPageButtonHot = 0xC8C8C8;
  m_pLabels = nullptr;
  m_pImages = nullptr;
  m_pCallbackData = nullptr;
  m_pfnDblClick = nullptr;
  m_pfnRightClick = nullptr;
  m_rcSelected.SetRectEmpty();
  m_nSelected = -1;
  m_nItemCount = 0;
}

CStringArray* CSelectGridBase::Labels() const {
  if (!m_pLabels || m_pLabels->GetSize() < 1) return nullptr;
  return static_cast<CStringArray*>(m_pLabels->GetAt(0));
}

BOOL CSelectGridBase::OnInitDialog() {
  CDialog::OnInitDialog();
  // The count is taken here once, so the owner must fill its label and picture arrays before the
  // dialog opens or set m_nItemCount itself later.
  InitItemCount();
  m_arrTips.RemoveAll();
  CEncryptAppDataManager::ReadLines(PanelAppFolder() + "/Datas/Tips/pgctrltips.dat", "\r\n", &m_arrTips);
  return TRUE;
}

void CSelectGridBase::LayoutGrid() {
  const int M = kMargin;
  CRect C;
  GetClientRect(&C);
  m_arrCells.RemoveAll();
  const int cols = m_nCols > 0 ? m_nCols : 1, rows = m_nRows > 0 ? m_nRows : 1;
  // The page bar, three margins and cols + 5 gaps come off the width before the division: a 500 px
  // client with the defaults gives (500 - 90 - 15 - 20) / 4 = 93 px per cell. The loops below use
  // the members, so zero rows or columns make no cells.
  m_nCellWidth = (C.Width() - m_nSpacing * (cols + 5) - 3 * M - m_nPageBarWidth) / cols;
  m_nCellHeight = (C.Height() - m_nSpacing * (rows + 1) - 2 * M) / rows;
  m_rcGrid = C;
  m_rcGrid.left += M;
  m_rcGrid.top += M;
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nCols; ++c)
      m_arrCells.Add(Gdiplus::RectF(static_cast<float>((m_nCellWidth + m_nSpacing) * c + m_rcGrid.left),
                                    static_cast<float>((m_nCellHeight + m_nSpacing) * r + m_rcGrid.top),
                                    static_cast<float>(m_nCellWidth), static_cast<float>(m_nCellHeight)));
  m_rcGrid.right = (m_nCellWidth + m_nSpacing) * m_nCols + m_rcGrid.left;
  m_rcGrid.bottom = (m_nCellHeight + m_nSpacing) * m_nRows + m_rcGrid.top;
  m_rcPageBar = CRect(C.right - M - m_nPageBarWidth, m_rcGrid.top, C.right - M, m_rcGrid.bottom);
  // Four 15 px squares, 25 px from top to top, go at the left edge of the page bar; their index is
  // the command number ScrollPage takes.
  m_nPageButtons = 4;
  const int B = 3 * M;
  const int T0 = (m_rcGrid.Height() - (B + M) * 4) / 2 + m_rcGrid.top;
  for (int i = 0; i < 4; ++i) {
    const int top = (B + 2 * M) * i + T0;
    m_rcPageButtons[i] = CRect(m_rcPageBar.left, top, m_rcPageBar.left + B, top + B);
  }
}

void CSelectGridBase::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  LayoutGrid();
  Invalidate(TRUE);
}

void CSelectGridBase::InvalidateGrid() {
  if (m_hWnd) InvalidateRect(&m_rcGrid, TRUE);
}

void CSelectGridBase::OnPaint() {
  CPaintDC dc(this);
  CRect C;
  GetClientRect(&C);
  {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::LinearGradientBrush brush(Gdiplus::Point(C.left, C.top), Gdiplus::Point(C.right, C.bottom), m_clrBackTop,
                                       m_clrBackBottom);
    const Gdiplus::Color colors[2] = {m_clrBackTop, m_clrBackBottom};
    const Gdiplus::REAL positions[2] = {0.0f, 1.0f};
    brush.SetInterpolationColors(colors, positions, 2);
    g.FillRectangle(&brush, C.left, C.top, C.Width(), C.Height());
  }
  DrawCells(&dc);
  DrawPageButtons(&dc);
}

// The hot colour follows m_ptMouse, which OnMouseMove and OnTimer keep in client coordinates. The
// extra 4 px bar on buttons 0 and 3 tells first and last page from the single steps.
void CSelectGridBase::DrawPageButtons(CDC* pDC) {
  for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
    CRect R = m_rcPageButtons[i];
    const COLORREF c = R.PtInRect(m_ptMouse) ? m_clrPageButtonHot : m_clrPageButton;
    switch (i) {
      case 0: {
        CGdiDrawing::DrawShape(pDC, c, c, 6, &R);
        CRect bar(R.left + 3, R.top, R.right - 3, R.top + 4);
        CGdiDrawing::DrawShape(pDC, c, c, 0, &bar);
        break;
      }
      case 1: CGdiDrawing::DrawShape(pDC, c, c, 6, &R); break;
      case 2: CGdiDrawing::DrawShape(pDC, c, c, 7, &R); break;
      default: {
        R.bottom -= 4;
        CGdiDrawing::DrawShape(pDC, c, c, 7, &R);
        CRect bar(R.left + 3, R.bottom, R.right - 3, R.bottom + 4);
        CGdiDrawing::DrawShape(pDC, c, c, 0, &bar);
        break;
      }
    }
  }
}

void CSelectGridBase::ScrollPage(UINT command) {
  if (m_nItemCount <= 0) return;
  const int K = CellsPerPage() > 0 ? CellsPerPage() : 1;
  // Rounds the page count up: 33 items at 16 per page give (33 + 15) / 16 - 1 = 2, the index of
  // the last page. Commands 1 and 2 may step past either end, and the clamp below brings them
  // back.
  const int last = (m_nItemCount + K - 1) / K - 1;
  int page = m_nPage;
  switch (command) {
    case 0: page = 0; break;
    case 1: page = m_nPage - 1; break;
    case 2: page = m_nPage + 1; break;
    case 3: page = last; break;
    default: break;
  }
  m_nPage = page < 0 ? 0 : (page > last ? last : page);
  const int first = K * m_nPage;
  if (first != m_nFirstItem) {
    m_nFirstItem = first;
    InvalidateGrid();
  }
}

void CSelectGridBase::OnLButtonDown(UINT nFlags, CPoint point) {
  CRect C;
  GetClientRect(&C);
  // A press outside the client area arrives only while the mouse is captured, and it closes the
  // picker: capture is released and the window hidden and disabled.
  if (!C.PtInRect(point)) {
    ::ReleaseCapture();
    ShowWindow(SW_HIDE);
    EnableWindow(FALSE);
    return;
  }
  const int K = CellsPerPage();
  for (INT_PTR i = 0; i < m_arrCells.GetSize(); ++i) {
    const CRect cell = ToRect(m_arrCells[i]);
    // Cell 2 on page 1 with 16 cells a page is item 18. Cells past the last item are skipped, so
    // pressing an empty one keeps the old selection.
    const int item = m_nPage * K + static_cast<int>(i);
    if (!cell.PtInRect(point) || item >= m_nItemCount) continue;
    m_nSelected = item;
    if (!m_rcSelected.IsRectEmpty()) {
      CRect old = m_rcSelected;
      old.InflateRect(5, 5);
      InvalidateRect(&old, TRUE);
    }
    InvalidateRect(&cell, TRUE);
    m_rcSelected = cell;
    // m_nSelected is already set when the message goes out, and SendMessage returns after the
    // receiver has handled it, so the receiver can read the new item at once.
    if (HWND target = NotifyWindow()) ::SendMessage(target, UM_GRID_ITEM_SELECTED, 0, 0);
    break;
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CSelectGridBase::OnLButtonUp(UINT nFlags, CPoint point) {
  for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
    if (m_rcPageButtons[i].PtInRect(point)) {
      ScrollPage(static_cast<UINT>(i));
      break;
    }
  }
  CDialog::OnLButtonUp(nFlags, point);
}

bool CSelectGridBase::InSelectedCell(CPoint point) const {
  const int K = CellsPerPage();
  if (m_nSelected < 0 || K <= 0) return false;
  // Only the page that holds the selected item shows it.
  if (m_nSelected / K != m_nPage) return false;
  const int cell = m_nSelected % K;
  return cell < m_arrCells.GetSize() && ToRect(m_arrCells[cell]).PtInRect(point);
}

void CSelectGridBase::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (!InSelectedCell(point)) return;
  if (m_pfnDblClick) {
    // Set before the call so that the callback can read where the click fell.
    m_ptClick = point;
    m_pfnDblClick(m_pCallbackData);
  }
  CDialog::OnLButtonDblClk(nFlags, point);
}

void CSelectGridBase::OnRButtonUp(UINT nFlags, CPoint point) {
  // A right click does not select, so it reaches the callback only on the cell that is already
  // selected.
  if (InSelectedCell(point) && m_pfnRightClick) {
    m_ptClick = point;
    m_pfnRightClick(m_pCallbackData);
  }
  CDialog::OnRButtonUp(nFlags, point);
}

void CSelectGridBase::OnMouseMove(UINT nFlags, CPoint point) {
  const CPoint previous = m_ptMouse;
  m_ptMouse = point;
  for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
    const CRect& b = m_rcPageButtons[i];
    const bool inside = b.PtInRect(point) != FALSE;
    if (inside) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_GRID_HOVER, 80, nullptr));
    // True only when the pointer crosses the button's edge, which shows the tip and repaints once
    // per crossing and not on each move.
    if (inside != (b.PtInRect(previous) != FALSE)) {
      if (inside && i < m_arrTips.GetSize()) {
        CPoint at(b.right + 2, b.bottom);
        ClientToScreen(&at);
        ShowPanelTip(this, m_arrTips[i], at.x, at.y, 2000);
      }
      CRect r = b;
      InvalidateRect(&r, TRUE);
    }
  }
  CDialog::OnMouseMove(nFlags, point);
}

void CSelectGridBase::OnTimer(UINT_PTR nIDEvent) {
  // Polls the cursor because move messages stop once the pointer has left the window. The tick
  // that sees the pointer leave repaints the button, and the next one finds the previous position
  // off the buttons and stops the timer.
  if (nIDEvent == TIMER_GRID_HOVER) {
    const CPoint previous = m_ptMouse;
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    m_ptMouse = now;
    bool wasOver = false;
    for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
      const CRect& b = m_rcPageButtons[i];
      wasOver = wasOver || b.PtInRect(previous);
      if ((b.PtInRect(previous) != FALSE) != (b.PtInRect(now) != FALSE)) {
        CRect r = b;
        InvalidateRect(&r, TRUE);
      }
    }
    if (!wasOver && m_nHoverTimer >= 0) {
      KillTimer(static_cast<UINT_PTR>(m_nHoverTimer));
      m_nHoverTimer = -1;
    }
  }
  CDialog::OnTimer(nIDEvent);
}

// ---- CSelectDlg ----

CSelectDlg::CSelectDlg(CWnd* pParent) : CSelectGridBase(IDD_SELECTDLG, pParent) {}

void CSelectDlg::InitItemCount() {
  CStringArray* labels = Labels();
  if (labels && labels->GetSize() > 0)
    m_nItemCount = static_cast<int>(labels->GetSize());
  else
    m_nItemCount = m_pImages ? static_cast<int>(m_pImages->GetSize()) : 0;
}

HWND CSelectDlg::NotifyWindow() {
  CWnd* parent = GetParent();
  return parent ? parent->m_hWnd : nullptr;
}

void CSelectDlg::DrawCells(CDC* pDC) {
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(m_clrText);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush cellBrush(m_clrCell);
  Gdiplus::SolidBrush selectedBrush(Gdiplus::Color(255, 144, 238, 144));
  CStringArray* labels = Labels();
  for (INT_PTR i = 0; i < m_arrCells.GetSize(); ++i) {
    const Gdiplus::RectF cell = m_arrCells[i];
    float x = cell.X, y = cell.Y, w = cell.Width, h = cell.Height;
    Gdiplus::RectF label(0, 0, 0, 0);
    // A landscape cell that is not 4:3 gives its picture a 4:3 box centred across it: 160 by 90
    // becomes 120 wide, moved right by 20. Mode 0 first takes 15 px off the height, so the same
    // cell gives 75 high, 100 wide, moved right by 30.
    if (m_nLabelMode == -1 && IsNotFourThree(w, h)) {
      const float narrow = h * 4.0f / 3.0f;
      x += (w - narrow) / 2;
      w = narrow;
    } else if (m_nLabelMode == 0 && IsNotFourThree(w, h)) {
      label = Gdiplus::RectF(cell.X, cell.Y + cell.Height - 15, cell.Width, cell.Height);
      h -= 15;
      const float narrow = h * 4.0f / 3.0f;
      x += (w - narrow) / 2;
      w = narrow;
    }
    g.FillRectangle(&cellBrush, cell);
    const int u = m_nFirstItem + static_cast<int>(i);
    if (u >= m_nItemCount) continue;
    // The highlight goes between the cell colour and the picture; painted later it would cover the
    // picture.
    if (u == m_nSelected) g.FillRectangle(&selectedBrush, cell);
    if (m_pImages && u < m_pImages->GetSize()) {
      y += 2;
      if (m_nImageWidth > 0 && m_nImageHeight > 0) {
        x = (w - m_nImageWidth) / 2 + x;
        y = (h - m_nImageHeight) / 2 + y;
        w = static_cast<float>(m_nImageWidth);
        h = static_cast<float>(m_nImageHeight);
      }
      if (auto* image = static_cast<Gdiplus::Image*>(m_pImages->GetAt(u))) {
        Gdiplus::RectF picture(x, y, w, h);
        if (m_bKeepPictureShape)
          picture =
              FitPictureInto(picture, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
        g.DrawImage(image, picture);
      }
    }
    if (labels && u < labels->GetSize()) {
      CRect r = ToRect(label);
      pDC->DrawText(labels->GetAt(u), &r, DT_CENTER | DT_VCENTER);
    }
  }
}
