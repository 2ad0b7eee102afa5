// CSkinListCtrlEx: an owner-drawn report list. It draws every row cell by cell with its own
// colours (per column and per cell, background and text), replaces the system header by a
// CHeaderCtrlCl, and hides its own scroll bars behind a pair of skinned bars that stand beside it
// in the parent window. It also toggles check marks in the first 18 pixels of a row, sorts rows by
// a column's text, and shows, hides or enables itself together with its bars.
#pragma once

#include "ReUse/Control/SkinList/SkinScrollbar.h"
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CListCtrl.h"

// Sent to the list's parent after a key moved the selection: wParam the first selected item,
// lParam the list's window.
#define UM_LIST_KEYSEL_CHANGED (WM_USER + 400)

// A colour of a column (item unused) or of one cell.
struct ListColorEntry {
  int item;
  int column;
  COLORREF colour;
};

class CSkinListCtrlEx : public CListCtrl {
  DECLARE_DYNAMIC(CSkinListCtrlEx)

 public:
  CSkinListCtrlEx() = default;
  ~CSkinListCtrlEx() override;

  CHeaderCtrlCl m_header;
  int m_nItemHeight = 0;  // row height given at measuring; 0 or less keeps the list's own
  CPtrList m_columnBkColors;
  CPtrList m_cellBkColors;
  CPtrList m_columnTextColors;
  CPtrList m_cellTextColors;
  COLORREF m_crItemText = 0;
  CSkinVerticleScrollbar m_vertBar;
  CSkinHorizontalScrollbar m_horzBar;

  int InsertColumn(int nCol, LPCTSTR heading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  void SetHeaderGradient(int r, int g, int b, int step);
  void SetHeaderHeightScale(float scale) { m_header.m_heightScale = scale; }
  void SetHeaderTextColor(COLORREF colour) { m_header.m_textColor = colour; }
  BOOL SetItemTextColor(COLORREF colour) {
    m_crItemText = colour;
    return TRUE;
  }
  void SetItemHeight(int height);
  void SetColumnBkColor(int col, COLORREF colour);
  void SetColumnTextColor(int col, COLORREF colour);
  void SetCellBkColor(int col, int item, COLORREF colour);
  void SetCellTextColor(int col, int item, COLORREF colour);
  BOOL GetColumnBkColor(int col, COLORREF* out);
  BOOL GetColumnTextColor(int col, COLORREF* out);
  BOOL GetCellBkColor(int col, int item, COLORREF* out);
  BOOL GetCellTextColor(int col, int item, COLORREF* out);

  void InitSkinScrollBars();
  void PositionScrollBars(BOOL bFull);
  void DrawHeaderCorner(CDC* pDC, CWnd* pParent);
  void HideAll();
  void ShowAll();
  void EnableAll(BOOL enable);
  void ShowWithVerticalBar();
  void ShowWithHorizontalBar();
  void RedrawHeader() { m_header.Invalidate(TRUE); }
  static void SetItemSelected(HWND list, int item, BOOL select);
  static BOOL IsItemSelected(HWND list, int item);
  // Orders all rows by the text of column nCol; -1 without a header, FALSE for a column that does
  // not exist or nothing to sort, TRUE when sorted. low and high only decide whether to sort.
  int SortTextItems(int nCol, BOOL bAscending, int low = 0, int high = -1);

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

 protected:
  void PreSubclassWindow() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    return CListCtrl::OnNotify(wParam, lParam, result);
  }
  void SwapRows(int a, int b, int columns);
  void SubclassHeader();

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
