/*
 * Shows the shape table page by page and turns a click into a row index. OnInitDialog computes the
 * cells and page buttons once and sizes the window around them; OnPaint and OnLButtonUp both work
 * from those rectangles. The current page is held twice, as m_nPage for clicks and as
 * m_nFirstIndex for painting, so the two must change together. The table is only read here, not
 * released.
 */
#include "Montaro/Annotation/Callout_SelShapeDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Compose/SvgManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/StringManager.h"

BEGIN_MESSAGE_MAP(CCallout_SelShapeDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CCallout_SelShapeDlg::CCallout_SelShapeDlg(CWnd* pParent) : CBaseSkinDlg(IDD_CALLOUT_SELECT_SHAPE, pParent) {}

int CCallout_SelShapeDlg::ShapeCount() const {
  if (!m_pShapeTable || m_pShapeTable->GetSize() < 3) return 0;
  auto* ids = static_cast<CStringArray*>(m_pShapeTable->GetAt(0));
  auto* paths = static_cast<CStringArray*>(m_pShapeTable->GetAt(2));
  if (!ids || !paths) return 0;
  // A row counts only when it has both an id and path data, so the shorter column sets the limit.
  return static_cast<int>(std::min(ids->GetSize(), paths->GetSize()));
}

int CCallout_SelShapeDlg::LastPage() const {
  const int count = ShapeCount();
  // Pages count from 0: with 15 cells, 30 shapes give page 1 and 31 give page 2.
  return count > 0 ? (count - 1) / CellsPerPage() : 0;
}

CString CCallout_SelShapeDlg::CleanPathData(const CString& data) {
  CStringArray pieces;
  CStringManager::SplitString(data, "\t", &pieces, 0, "");
  CString joined;
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CString piece = pieces[i];
    piece.Trim();
    // TrimLeft takes a set of characters, not a prefix: it strips leading p, a, t, h, = and quotes
    // until another character comes, so path="M0 0 becomes M0 0.
    piece.TrimLeft("path=\"");
    piece.TrimRight("\"");
    joined += piece;
  }
  return joined;
}

BOOL CCallout_SelShapeDlg::OnInitDialog() {
  m_strTitle = LoadStringText(158);
  CBaseSkinDlg::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  const int left = client.left + m_nSpacing;
  const int top = client.top + m_rcTitle.Height() + m_nSpacing;
  // Cells are numbered row by row: row 1, column 2 is cell 5, with its left edge at 2 * 70 + left.
  // m_cells has 15 places, so rows times columns must not exceed that.
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nColumns; ++c)
      m_cells[r * m_nColumns + c] = Gdiplus::RectF(static_cast<float>((m_nCellWidth + m_nSpacing) * c + left),
                                                   static_cast<float>((m_nCellHeight + m_nSpacing) * r + top),
                                                   static_cast<float>(m_nCellWidth), static_cast<float>(m_nCellHeight));
  // The grid includes the gap after its last column and row: 3 * 70 = 210 wide and 5 * 55 = 275
  // high.
  m_rcGrid =
      CRect(left, top, left + (m_nCellWidth + m_nSpacing) * m_nColumns, top + (m_nCellHeight + m_nSpacing) * m_nRows);
  const CRect column(m_rcGrid.right + m_nSpacing, m_rcGrid.top, m_rcGrid.right + m_nSpacing + 30, m_rcGrid.bottom);
  // The window opens at the screen's top-left corner, 10 pixels beyond the button column and 30
  // below the grid.
  CRect window;
  GetWindowRect(&window);
  // MoveWindow takes the outer size, so the border and caption share is measured here and added to
  // the wanted client size.
  const int frameX = window.Width() - client.Width();
  const int frameY = window.Height() - client.Height();
  MoveWindow(0, 0, column.right + 10 + frameX, m_rcGrid.bottom + 30 + frameY);
  const int size = 2 * m_nSpacing;
  // Four buttons of 20 pixels with 10 after each take 120, so in a grid 275 high the first starts
  // 77 below its top.
  int y = m_rcGrid.top + (m_rcGrid.Height() - (size + m_nSpacing) * 4) / 2;
  for (CRect& button : m_pageButtons) {
    button = CRect(column.left, y, column.left + size, y + size);
    y += size + m_nSpacing;
  }
  // No control takes the focus: the dialog keeps it, so that it gets the keys (Escape).
  SetFocus();
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the first
  // control.
  return FALSE;
}

void CCallout_SelShapeDlg::OnPaint() {
  CBaseSkinDlg::OnPaint();
  CClientDC dc(this);
  const COLORREF white = RGB(255, 255, 255);
  for (const Gdiplus::RectF& cell : m_cells) {
    CRect r(static_cast<int>(cell.X), static_cast<int>(cell.Y), static_cast<int>(cell.X + cell.Width),
            static_cast<int>(cell.Y + cell.Height));
    CGdiDrawing::DrawShape(&dc, white, white, 0, &r);
  }
  const COLORREF grey = RGB(246, 246, 246);
  CRect first = m_pageButtons[0];
  CGdiDrawing::DrawShape(&dc, grey, grey, 6, &first);
  // A bar 4 pixels high across the top sets the first-page button apart from the previous-page
  // one, which uses the same shape.
  CRect bar(first.left, first.top, first.right, first.top + 4);
  CGdiDrawing::DrawShape(&dc, grey, grey, 0, &bar);
  CRect previous = m_pageButtons[1];
  CGdiDrawing::DrawShape(&dc, grey, grey, 6, &previous);
  CRect next = m_pageButtons[2];
  CGdiDrawing::DrawShape(&dc, grey, grey, 7, &next);
  CRect last = m_pageButtons[3];
  // The shape gives up 4 pixels at the bottom so that the bar below it still ends inside the
  // clickable rectangle.
  last.bottom -= 4;
  CGdiDrawing::DrawShape(&dc, grey, grey, 7, &last);
  CRect lastBar(last.left, last.bottom, last.right, last.bottom + 4);
  CGdiDrawing::DrawShape(&dc, grey, grey, 0, &lastBar);

  auto* paths =
      m_pShapeTable && m_pShapeTable->GetSize() >= 3 ? static_cast<CStringArray*>(m_pShapeTable->GetAt(2)) : nullptr;
  // ShapeCount makes the same checks as the line above, so whenever paths is null the count is 0
  // and the loop does not run.
  const int count = ShapeCount();
  for (int i = 0; i < CellsPerPage() && m_nFirstIndex + i < count; ++i) {
    ShapeStyle style;  // no filling; a black outline
    style.fillOff = 1;
    Gdiplus::RectF target = m_cells[i];
    Gdiplus::RectF bounds;
    CArray<CPoint> points;
    CSvgManager::DrawShapePaths(&dc, &target, &bounds, 0, CleanPathData(paths->GetAt(m_nFirstIndex + i)), &style,
                                &points, nullptr);
  }
}

void CCallout_SelShapeDlg::OnLButtonUp(UINT, CPoint point) {
  for (int i = 0; i < CellsPerPage(); ++i) {
    const Gdiplus::RectF& cell = m_cells[i];
    if (point.x >= cell.X && point.x < cell.X + cell.Width && point.y >= cell.Y && point.y < cell.Y + cell.Height) {
      // Cell 3 on page 2 is row 2 * 15 + 3 = 33.
      const int index = m_nPage * CellsPerPage() + i;
      if (index >= ShapeCount()) return;  // an empty cell of the last page
      m_nResult = index;
      EndDialog(IDOK);
      return;
    }
  }
  for (int b = 0; b < 4; ++b) {
    if (!m_pageButtons[b].PtInRect(point)) continue;
    int page = m_nPage;
    if (b == 0) page = 0;
    if (b == 1) page = m_nPage - 1;
    if (b == 2) page = m_nPage + 1;
    if (b == 3) page = LastPage();
    // Previous on page 0 asks for -1 and gets 0; next on the last page stays there. With an empty
    // table LastPage is 0, so the page is 0 too.
    page = std::max(0, std::min(page, LastPage()));
    m_nPage = page;
    const int first = page * CellsPerPage();
    // A click that leads to the same page causes no repaint.
    if (first != m_nFirstIndex) {
      m_nFirstIndex = first;
      Invalidate(TRUE);
    }
    return;
  }
}
