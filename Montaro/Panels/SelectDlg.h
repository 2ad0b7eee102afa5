// The grid pickers: a page of items drawn as cells (a picture and an optional label each) with four
// page buttons at the right edge. The owner keeps the pictures and labels and hands the picker
// pointers to its arrays; the picker pages through them, tracks the selection, shows the page
// buttons' hover tips, calls the owner's double-click and right-click callbacks and sends
// UM_GRID_ITEM_SELECTED when a left press selects a cell.
//
// CSelectDlg is the child picker embedded in panels (template 271); CSelectDlg_Modal
// (SelectDlg_Modal.h) is the pop-up one that owners show as a drop-down list (template 360).
#pragma once

#include "Montaro/Common/EditorMessages.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_SELECTDLG 271
#define IDD_SELECTDLG_MODAL 360
#define TIMER_GRID_HOVER 200

typedef void (*GridItemCallback)(void* data);

// What both pickers share: the members of the table in declaration order, paging, selection, hover
// tips and the page buttons. The cells are drawn by the picker's own DrawCells.
class CSelectGridBase : public CDialog {
 public:
  CSelectGridBase(UINT nIDTemplate, CWnd* pParent);
  ~CSelectGridBase() override = default;

  CArray<Gdiplus::RectF> m_arrCells;
  CPoint m_ptMouse{-1, -1};
  int m_nHoverTimer = -1;
  CRect m_rcGrid;
  CRect m_rcPageBar;
  CRect m_rcPageButtons[4];
  int m_nPageButtons = 0;
  CStringArray m_arrTips;
  int m_nPage = 0;
  int m_nFirstItem = 0;
  int m_nCellHeight = 80;
  int m_nCellWidth = 100;
  int m_nSpacing = 10;
  int m_nLabelMode = -1;
  int m_nCols = 4;
  int m_nRows = 4;
  Gdiplus::Color m_clrBackTop{255, 114, 114, 114};
  Gdiplus::Color m_clrBackBottom{255, 114, 114, 114};
  COLORREF m_clrText = 0xADD8E6;
  Gdiplus::Color m_clrCell{255, 255, 255, 255};
  int m_nPageBarWidth = 20;
  COLORREF m_clrPageButton = 0xECECEC;
  COLORREF m_clrPageButtonHot = 0xC8C8C8;
  CPtrArray* m_pLabels = nullptr;  // element 0: the CStringArray* of labels
  CPtrArray* m_pImages = nullptr;  // one Gdiplus::Image* per item
  void* m_pCallbackData = nullptr;
  GridItemCallback m_pfnDblClick = nullptr;
  GridItemCallback m_pfnRightClick = nullptr;
  CPoint m_ptClick;
  CRect m_rcSelected;
  int m_nSelected = -1;
  int m_nItemCount = 0;

  void Init();
  void InvalidateGrid();
  void ScrollPage(UINT command);
  void LayoutGrid();
  int CellsPerPage() const { return m_nRows * m_nCols; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  // The item count as the picker takes it when it opens.
  virtual void InitItemCount() = 0;
  virtual void DrawCells(CDC* pDC) = 0;
  // Where UM_GRID_ITEM_SELECTED goes; null for nowhere.
  virtual HWND NotifyWindow() = 0;
  void DrawPageButtons(CDC* pDC);
  // The label array, or null.
  CStringArray* Labels() const;

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // Whether the point lies in the cell that shows the selected item on the current page.
  bool InSelectedCell(CPoint point) const;
};

class CSelectDlg : public CSelectGridBase {
 public:
  explicit CSelectDlg(CWnd* pParent = nullptr);
  ~CSelectDlg() override = default;

  int m_nImageWidth = 0;  // both above 0: pictures drawn at this size, centred in the cell
  int m_nImageHeight = 0;
  // Pictures keep their own shape: each is drawn at the largest size of its proportions that fits
  // its picture rectangle, centred in it (a wide video's first frame in a 4:3 cell shows bands).
  BOOL m_bKeepPictureShape = FALSE;

 protected:
  void InitItemCount() override;
  void DrawCells(CDC* pDC) override;
  HWND NotifyWindow() override;
};

// The single-precision 4:3 test of a cell: wider than high and w / h not the float 4/3.
bool IsNotFourThree(float w, float h);
