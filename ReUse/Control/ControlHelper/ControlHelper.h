// CControlHelper: static helpers for ordinary report lists and tree controls that the caller
// passes in. Rows: select and show one, find one by text, move one up or down, copy rows (or rows
// that pass a test) into another list, number them, delete the selected ones, set up columns, and
// move an in-place cell editor on with Enter. Text: save a list or its selected rows as
// tab-separated text, load one back, copy and paste selected rows as text, and fill a list or a
// combo box with a file's lines. Trees: copy the items of one tree into another. Dragging: a picture
// that follows the mouse over every window, with a test whether it was dropped on a list.
#pragma once

#include "ReUse/Control/Edit/EditLstCtrl.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CTreeCtrl.h"
#include "platform/mfc/Controls.h"

class CControlHelper {
 public:
  CControlHelper() = default;
  virtual ~CControlHelper() = default;

  // ---- Selection and search ----
  static void SelectListItem(int nItem, CListCtrl* pList);
  static BOOL SelectListItemByText(CString text, int nColumn, CListCtrl* pList);
  static int FindListItem(CListCtrl* pList, CString text, BOOL bExact);
  static int FindRowContaining(CListCtrl* pList, CUIntArray* pColumns, CStringArray* pTexts, BOOL bMatchCase = TRUE);
  static int SelectAllItems(CListCtrl* pList);

  // ---- Moving and deleting rows ----
  static void MoveSelectedRowDown(CListCtrl* pList, int nFirstCol = 0);
  static void MoveSelectedRowUp(CListCtrl* pList, int nFirstCol = 0);
  static void SwapRowTexts(CListCtrl* pList, int nFirstCol, int nRow1, int nRow2);
  static int DeleteSelectedItems(CListCtrl* pList, BOOL bFirstOnly);

  // ---- Copying rows between lists ----
  static BOOL CopyRowTexts(CListCtrl* pSrc, CListCtrl* pDst, int nSrcRow, int nDstRow, int nFirstCol, int nLastCol);
  // Column 0 of the new row is source column nFirstCol; column i is source column nFirstCol + i.
  static BOOL AppendRowCopy(CListCtrl* pSrc, CListCtrl* pDst, int, int, int nSrcRow, int nFirstCol, int nCols);
  // The row scans copy every passing row once; bRescan asks for nothing more.
  static BOOL CopyRowsWhereNumber(CListCtrl* pSrc, CListCtrl* pDst, BOOL bRescan, int, int nRow, int, int nLastRow,
                                  int nFirstCol, int nCols, int nTestCol, int nMode, long nValue);
  static BOOL CopyRowsWhereText(CListCtrl* pSrc, CListCtrl* pDst, BOOL bRescan, int, int nRow, int nFirstRow,
                                int nLastRow, int nFirstCol, int nCols, int nTestCol, int nMode, CString strValue);

  // ---- Columns and numbering ----
  static void InsertColumnsFromArrays(CListCtrl* pList, BOOL bCheckBoxes, CStringArray* pNames, CStringArray* pWidths);
  static void GetColumnTitles(CListCtrl* pList, CStringArray* pOut);
  static void NumberRows(CListCtrl* pList, int nCol, int nFirstRow, BOOL bZeroBased);

  // ---- In-place editing ----
  static void HandleEditEnterKey(MSG* pMsg, int nArg, CListCtrl* pList, CEditLstCtrl* pEdit, int* pRow, int* pFirstRow,
                                 int* pLastRow, int* pColumn, CUIntArray* pColumns, CUIntArray* pNumeric,
                                 CUIntArray* pUpper, CUIntArray* pLettersOnly, BOOL bAcross, void (*pfnDone)(int));

  // ---- List text ----
  static int SaveListToTabFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bSelectedOnly, BOOL bHeader, LPCTSTR path);
  static int SaveListToTextFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bSelectedOnly, BOOL bHeader,
                                CString rowSep, CString colSep, LPCTSTR path);
  static int LoadListFromTabFile(CListCtrl* pList, CUIntArray* pUnused, BOOL bHeaderRow, BOOL bClear, LPCTSTR path);
  static int LoadListFromTextFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bHeaderRow, BOOL bClear, CString rowSep,
                                  CString colSep, LPCTSTR path);
  static CString GetSelectedRowsText(CListCtrl* pList, CUIntArray* pFlags);
  static CString GetSelectedRowsTextRange(CListCtrl* pList, int nFirstCol, int nLastCol);
  static void PasteTextToList(CListCtrl* pList, CUIntArray* pFlags, CString text);
  static void PasteTextToListRange(CListCtrl* pList, int nFirstCol, int nLastCol, CString text);
  static int FillListFromFile(CListCtrl* pList, CString path, CString separator);
  static void FillComboFromFile(CString path, CComboBox* pCombo);

  // ---- Tree copy ----
  // The source items' data are NUL-terminated texts (or null); every copy gets a text of its own,
  // allocated with new[] and owned from then on by the owner of the target tree.
  static BOOL CopyTree(CTreeCtrl* pSrc, CTreeCtrl* pDst);
  static HTREEITEM CopyTreeItem(HTREEITEM hItem, CTreeCtrl* pSrc, HTREEITEM hNewParent, CTreeCtrl* pDst,
                                BOOL bRecursive);

  // ---- Drag image ----
  // Starts dragging picture 0 of pImages (a list made with new; the drag deletes it at the end)
  // at the screen point (x, y) and gives the mouse capture to pWnd's parent. Returns the window
  // that had the capture before.
  static CWnd* BeginDragImage(CWnd* pWnd, CImageList* pImages, int x, int y);
  // Moves the picture to a screen point and notes the window under it in g_pDragWnd.
  static void MoveDragImage(POINT pt);
  // Ends the drag: TRUE when the window under the screen point is one of the program's lists.
  static BOOL EndDragImage(POINT pt);
  static BOOL IsDraggingImage();
  static void ResetDragImage();
};

// The drag in progress: the window under the picture, the list being dragged, whether a picture
// is shown.
extern CWnd* g_pDragWnd;
extern CImageList* g_pDragImages;
extern BOOL g_bDragging;
