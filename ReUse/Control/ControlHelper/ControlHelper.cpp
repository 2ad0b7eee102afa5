// The row and column helpers of CControlHelper.
#include "ReUse/Control/ControlHelper/ControlHelper.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// A list without a header control counts as having no columns, so the column loops that use this
// count simply do nothing.
int ColumnCount(CListCtrl* list) {
  CHeaderCtrl* header = list->GetHeaderCtrl();
  return header ? header->GetItemCount() : 0;
}

// The rows a conditional copy looks at: one row (nRow 0 or more), the rows from `first` up to
// `last` and the list's end (nRow -1), or the selected rows (nRow below -1).
std::vector<int> ScannedRows(CListCtrl* list, int nRow, int first, int last) {
  // The rows are gathered before the caller copies anything. When source and target are the same
  // list, the appended copies are therefore not scanned in their turn.
  std::vector<int> rows;
  int count = list->GetItemCount();
  if (nRow >= 0) {
    if (nRow < count) rows.push_back(nRow);
  } else if (nRow == -1) {
    // Both ends are held inside the list: with 5 rows, first 2 and last 9 give rows 2, 3 and 4,
    // and a negative first starts at row 0.
    for (int r = std::max(first, 0); r <= last && r < count; ++r) rows.push_back(r);
  } else {
    for (int r = list->GetNextItem(-1, LVNI_SELECTED); r >= 0; r = list->GetNextItem(r, LVNI_SELECTED))
      rows.push_back(r);
  }
  return rows;
}

// Whether a comparison result (below, at or above 0) passes the mode: 0 equal, 1 greater,
// 2 greater or equal, -1 less, -2 less or equal; any other mode passes nothing.
bool Passes(int order, int mode) {
  switch (mode) {
    case 0: return order == 0;
    case 1: return order > 0;
    case 2: return order >= 0;
    case -1: return order < 0;
    case -2: return order <= 0;
    default: return false;
  }
}

// Copies each scanned row whose test cell passes. `compare` returns the order of the cell relative
// to the wanted value, not the reverse, which is what makes mode 1 mean "cell greater than value".
// The result is TRUE in every case, even for a null list or a negative test column, so it does not
// tell whether a row was copied.
BOOL CopyRowsWhere(CListCtrl* src, CListCtrl* dst, int nRow, int first, int last, int nFirstCol, int nCols,
                   int nTestCol, const std::function<int(const CString&)>& compare, int mode) {
  if (!src || !dst || nTestCol < 0) return TRUE;
  for (int row : ScannedRows(src, nRow, first, last))
    if (Passes(compare(src->GetItemText(row, nTestCol)), mode))
      CControlHelper::AppendRowCopy(src, dst, 0, 0, row, nFirstCol, nCols);
  return TRUE;
}

}  // namespace

// ---- Selection and search ----

void CControlHelper::SelectListItem(int nItem, CListCtrl* pList) {
  if (!pList) return;
  // For a moment the list allows one selection only, so that every other row loses its own.
  LONG style = ::GetWindowLong(pList->m_hWnd, GWL_STYLE);
  ::SetWindowLong(pList->m_hWnd, GWL_STYLE, style | LVS_SINGLESEL);
  pList->SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  pList->EnsureVisible(nItem, FALSE);
  ::SetWindowLong(pList->m_hWnd, GWL_STYLE, style);
}

// Matches the beginning of the cell without regard to case and takes the first such row from the
// top: "ab" selects "Abc". An empty text matches row 0 of a list that has rows. The selection
// changes only on a match.
BOOL CControlHelper::SelectListItemByText(CString text, int nColumn, CListCtrl* pList) {
  if (!pList) return FALSE;
  text.MakeLower();
  for (int row = 0; row < pList->GetItemCount(); ++row) {
    // Cutting the cell to the length of the text turns the equality test below into a prefix test;
    // a cell shorter than the text stays whole and cannot match.
    CString cell = pList->GetItemText(row, nColumn).Left(text.GetLength());
    cell.MakeLower();
    if (cell == text) {
      SelectListItem(row, pList);
      return TRUE;
    }
  }
  return FALSE;
}

// Leaves the search to the list control, which compares item texts (column 0) only. Without bExact
// an item that merely begins with the text is enough. Returns the row, or -1.
int CControlHelper::FindListItem(CListCtrl* pList, CString text, BOOL bExact) {
  if (!pList) return -1;
  LVFINDINFO info{};
  info.flags = LVFI_STRING | (bExact ? 0 : LVFI_PARTIAL);
  info.psz = text;
  return pList->FindItem(&info, -1);
}

// Finds the first row in which every listed column contains its text somewhere. Columns {0, 2}
// with texts {"ab", "x"} accept a row with "cab" in column 0 and "xy" in column 2. No columns at
// all means no match rather than a match on row 0.
int CControlHelper::FindRowContaining(CListCtrl* pList, CUIntArray* pColumns, CStringArray* pTexts, BOOL bMatchCase) {
  if (!pList || !pColumns || pColumns->GetSize() == 0) return -1;
  for (int row = 0; row < pList->GetItemCount(); ++row) {
    bool all = true;
    for (INT_PTR j = 0; j < pColumns->GetSize() && all; ++j) {
      CString cell = pList->GetItemText(row, static_cast<int>(pColumns->GetAt(j)));
      // A column without a text of its own gets an empty one, which any cell contains, so it does
      // not restrict the search.
      CString want = pTexts && j < pTexts->GetSize() ? pTexts->GetAt(j) : CString();
      if (!bMatchCase) {
        cell.MakeLower();
        want.MakeLower();
      }
      all = cell.Find(want) >= 0;
    }
    if (all) return row;
  }
  return -1;
}

int CControlHelper::SelectAllItems(CListCtrl* pList) {
  if (!pList) return 0;
  int count = pList->GetItemCount();
  for (int row = 0; row < count; ++row) pList->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  return count;
}

// ---- Moving and deleting rows ----

void CControlHelper::MoveSelectedRowDown(CListCtrl* pList, int nFirstCol) {
  if (!pList) return;
  // Only the topmost selected row moves, even when several are selected.
  int row = pList->GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return;
  // The target stops at the last row: in a list of 5, row 4 gives min(5, 4) = 4, which equals the
  // row itself, and nothing is swapped.
  int target = std::min(row + 1, pList->GetItemCount() - 1);
  if (target != row) SwapRowTexts(pList, nFirstCol, row, target);
}

void CControlHelper::MoveSelectedRowUp(CListCtrl* pList, int nFirstCol) {
  if (!pList) return;
  int row = pList->GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return;
  // Row 0 gives max(-1, 0) = 0, so the top row stays where it is.
  int target = std::max(row - 1, 0);
  if (target != row) SwapRowTexts(pList, nFirstCol, row, target);
}

// Exchanges cell texts, not items, so item data and check marks stay with their row positions.
// Columns before nFirstCol keep their texts too; passing 1 leaves a number column in place. The
// selection ends on nRow2, where the text of nRow1 now stands, so repeated moves carry the same
// text along.
void CControlHelper::SwapRowTexts(CListCtrl* pList, int nFirstCol, int nRow1, int nRow2) {
  if (!pList) return;
  int columns = ColumnCount(pList);
  for (int col = nFirstCol; col < columns; ++col) {
    CString a = pList->GetItemText(nRow1, col), b = pList->GetItemText(nRow2, col);
    pList->SetItemText(nRow1, col, b);
    pList->SetItemText(nRow2, col, a);
  }
  SelectListItem(nRow2, pList);
}

// Returns -1 for a null list or once no selected row is left, which is also how a complete
// deletion ends. With bFirstOnly it returns the result of the single DeleteItem call.
int CControlHelper::DeleteSelectedItems(CListCtrl* pList, BOOL bFirstOnly) {
  if (!pList) return -1;
  for (;;) {
    // The search restarts at the top each time because a deletion shifts the indexes of the rows
    // below it.
    int row = pList->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return -1;
    int result = pList->DeleteItem(row);
    // A failed deletion has to end the loop, since the same row would be found again without end.
    if (bFirstOnly || !result) return result;
  }
}

// ---- Copying rows ----

BOOL CControlHelper::CopyRowTexts(CListCtrl* pSrc, CListCtrl* pDst, int nSrcRow, int nDstRow, int nFirstCol,
                                  int nLastCol) {
  if (!pSrc || !pDst) return FALSE;
  // nLastCol is included, and the target row must already exist because setting a text does not
  // create a row.
  for (int col = nFirstCol; col <= nLastCol; ++col) pDst->SetItemText(nDstRow, col, pSrc->GetItemText(nSrcRow, col));
  return TRUE;
}

BOOL CControlHelper::AppendRowCopy(CListCtrl* pSrc, CListCtrl* pDst, int, int, int nSrcRow, int nFirstCol, int nCols) {
  if (!pSrc || !pDst) return FALSE;
  // The first cell creates the row, and the index returned is used from here on, since a sorting
  // list may place the row elsewhere than at the end.
  int row = pDst->InsertItem(pDst->GetItemCount(), pSrc->GetItemText(nSrcRow, nFirstCol));
  if (row < 0) return FALSE;
  for (int i = 1; i < nCols; ++i) pDst->SetItemText(row, i, pSrc->GetItemText(nSrcRow, nFirstCol + i));
  return TRUE;
}

BOOL CControlHelper::CopyRowsWhereNumber(CListCtrl* pSrc, CListCtrl* pDst, BOOL, int, int nRow, int, int nLastRow,
                                         int nFirstCol, int nCols, int nTestCol, int nMode, long nValue) {
  auto compare = [nValue](const CString& cell) {
    // The cell is read as a leading number: "12 pcs" counts as 12, and a text without a number as
    // 0.
    long v = std::atol(cell);
    // Comparing instead of subtracting keeps the sign right for values far apart, where a
    // difference could overflow.
    return v > nValue ? 1 : v < nValue ? -1 : 0;
  };
  return CopyRowsWhere(pSrc, pDst, nRow, 0, nLastRow, nFirstCol, nCols, nTestCol, compare, nMode);
}

BOOL CControlHelper::CopyRowsWhereText(CListCtrl* pSrc, CListCtrl* pDst, BOOL, int, int nRow, int nFirstRow,
                                       int nLastRow, int nFirstCol, int nCols, int nTestCol, int nMode,
                                       CString strValue) {
  // This is a case-sensitive order of characters, not of numbers: "9" comes after "10".
  auto compare = [&strValue](const CString& cell) { return cell.Compare(strValue); };
  return CopyRowsWhere(pSrc, pDst, nRow, nFirstRow, nLastRow, nFirstCol, nCols, nTestCol, compare, nMode);
}

// ---- Columns and numbering ----

void CControlHelper::InsertColumnsFromArrays(CListCtrl* pList, BOOL bCheckBoxes, CStringArray* pNames,
                                             CStringArray* pWidths) {
  if (!pList || !pNames) return;
  // This call sets the whole extended style, so styles set earlier and not named here are lost.
  pList->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | (bCheckBoxes ? LVS_EX_CHECKBOXES : 0));
  for (INT_PTR i = 0; i < pNames->GetSize(); ++i) {
    // A column without a width entry gets width 0 and is present but not visible.
    int width = pWidths && i < pWidths->GetSize() ? std::atoi(pWidths->GetAt(i)) : 0;
    pList->InsertColumn(static_cast<int>(i), pNames->GetAt(i), LVCFMT_LEFT, width, -1);
  }
}

void CControlHelper::GetColumnTitles(CListCtrl* pList, CStringArray* pOut) {
  if (!pList || !pOut) return;
  int columns = ColumnCount(pList);
  for (int i = 0; i < columns; ++i) {
    // The buffer is cleared for each column, so a failed query adds an empty title and not the
    // previous one. Titles are added to whatever pOut already holds.
    char title[260] = {};
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    pList->GetColumn(i, &column);
    pOut->Add(title);
  }
}

void CControlHelper::NumberRows(CListCtrl* pList, int nCol, int nFirstRow, BOOL bZeroBased) {
  if (!pList) return;
  for (int row = std::max(nFirstRow, 0); row < pList->GetItemCount(); ++row) {
    CString number;
    // The number comes from the row's position, not from nFirstRow: starting at row 3 writes 4
    // first, or 3 when zero-based.
    number.Format("%d", bZeroBased ? row : row + 1);
    pList->SetItemText(row, nCol, number);
  }
}

// ---- In-place editing ----

void CControlHelper::HandleEditEnterKey(MSG* pMsg, int nArg, CListCtrl* pList, CEditLstCtrl* pEdit, int* pRow,
                                        int* pFirstRow, int* pLastRow, int* pColumn, CUIntArray* pColumns,
                                        CUIntArray* pNumeric, CUIntArray* pUpper, CUIntArray* pLettersOnly,
                                        BOOL bAcross, void (*pfnDone)(int)) {
  // Only pfnDone may be null.
  if (!pMsg || !pList || !pEdit || !pRow || !pFirstRow || !pLastRow || !pColumn || !pColumns || !pNumeric || !pUpper ||
      !pLettersOnly)
    return;
  if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_RETURN || !pEdit->m_hWnd || pMsg->hwnd != pEdit->m_hWnd) return;
  if (*pFirstRow >= pList->GetItemCount()) return;
  // Every table is read at the column being edited and at the next one.
  auto fits = [&](INT_PTR col) {
    return col >= 0 && col < pColumns->GetSize() && col < pNumeric->GetSize() && col < pUpper->GetSize() &&
           col < pLettersOnly->GetSize();
  };
  if (!fits(*pColumn)) return;
  // The rows that can be edited run from *pFirstRow + 1 to *pLastRow. Correcting *pRow here
  // affects only the next cell, because EndEdit writes to the cell that BeginEdit remembered.
  if (*pRow <= *pFirstRow || *pRow > *pLastRow) *pRow = *pFirstRow + 1;
  pEdit->EndEdit(pUpper->GetAt(*pColumn), pLettersOnly->GetAt(*pColumn));
  // The callback comes after EndEdit, so it already sees the accepted text in the list.
  if (pfnDone) pfnDone(nArg);
  if (bAcross) {
    ++*pColumn;
    // *pColumn is a position in the tables, not a list column; past the last position, editing
    // goes on at the start of the next row.
    if (*pColumn >= pColumns->GetSize()) {
      *pColumn = 0;
      ++*pRow;
    }
  } else {
    ++*pRow;
  }
  // Past the last row, editing wraps to the top. With first row 0, last row 3 and three columns,
  // Enter at row 3, position 2 leads to row 4, position 0, and from there to row 1.
  if (*pRow > *pLastRow) *pRow = *pFirstRow + 1;
  // The position may have moved to one that a shorter table does not cover; then no new edit is
  // opened.
  if (!fits(*pColumn)) return;
  pEdit->BeginEdit(pList, *pRow, static_cast<int>(pColumns->GetAt(*pColumn)), pNumeric->GetAt(*pColumn));
}
