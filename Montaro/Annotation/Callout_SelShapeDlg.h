// CCallout_SelShapeDlg: the callout shape picker. It draws the shapes of the callout shape table
// in a grid of 3 x 5 cells of 60 x 45 pixels, fifteen per page, with four page buttons (first,
// previous, next, last) beside the grid; a click on a shape ends the dialog with IDOK and its row
// of the table in m_nResult. A click on an empty cell of the last page is ignored.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"

#define IDD_CALLOUT_SELECT_SHAPE 197

class CCallout_SelShapeDlg : public CBaseSkinDlg {
 public:
  explicit CCallout_SelShapeDlg(CWnd* pParent = nullptr);
  ~CCallout_SelShapeDlg() override = default;

  int m_nCellWidth = 60;
  int m_nCellHeight = 45;
  int m_nSpacing = 10;
  int m_nColumns = 3;
  int m_nRows = 5;
  Gdiplus::RectF m_cells[15];
  CRect m_pageButtons[4];  // first, previous, next, last
  CRect m_rcGrid;
  int m_nPage = 0;
  int m_nFirstIndex = 0;
  int m_nResult = 0;
  CPtrArray* m_pShapeTable = nullptr;  // the callout shape table: id, name prefix, path data

  int CellsPerPage() const { return m_nColumns * m_nRows; }
  int ShapeCount() const;
  int LastPage() const;
  // The path data of a row of the shape table as the shape drawing reads it: the pieces between
  // tabs, trimmed, each without its leading "path=" and its quotes.
  static CString CleanPathData(const CString& data);

 protected:
  BOOL OnInitDialog() override;
  void OnCancel() override { CDialog::OnCancel(); }
  afx_msg void OnPaint() override;
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
