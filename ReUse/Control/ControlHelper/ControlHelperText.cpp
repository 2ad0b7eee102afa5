// The list text helpers of CControlHelper: tab-separated (or caller-separated) text files and
// clipboard-style text of a report list's rows.
#include <functional>

#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "platform/user/CommDlg.h"

namespace {

const char kTab[] = "\t";
const char kCrLf[] = "\r\n";

int ColumnCount(CListCtrl* list) {
  CHeaderCtrl* header = list->GetHeaderCtrl();
  return header ? header->GetItemCount() : 0;
}

CStringArray Split(const CString& text, const CString& separator) {
  CStringArray pieces;
  CStringManager::SplitString(text, separator, &pieces, 0, "");
  return pieces;
}

// One row's text: the cells of the chosen columns, each followed by the column separator, with the
// separators at the end taken off.
CString RowText(CListCtrl* list, int row, int columns, const std::function<bool(int)>& chosen, const CString& colSep) {
  CString text;
  for (int col = 0; col < columns; ++col)
    if (chosen(col)) text += list->GetItemText(row, col) + colSep;
  // Trailing empty cells disappear together with their separators: "a" followed by two empty cells
  // becomes just "a". Empty cells between filled ones keep their separators.
  text.TrimRight(colSep);
  return text;
}

// Common part of both save methods: builds the titles and the row texts, then hands them to the
// file writer in one piece. Returns 0, with the file untouched, when there is no list, no path or
// no row; otherwise 1.
int SaveList(CListCtrl* list, CUIntArray* columns, BOOL selectedOnly, BOOL header, const CString& rowSep,
             const CString& colSep, LPCTSTR path, bool trimBothEnds) {
  if (!list || !path || list->GetItemCount() == 0) return 0;
  int count = ColumnCount(list);
  // The array holds column numbers here, so {0, 2} chooses the first and third columns. The
  // clipboard-style methods below take one flag per column instead, where {1, 0, 1} means the
  // same.
  auto chosen = [columns](int col) { return CStringManager::IndexOfValue(columns, static_cast<UINT>(col)) != -1; };
  CString titles;
  if (header) {
    for (int col = 0; col < count; ++col) {
      if (!chosen(col)) continue;
      // The zeroed buffer leaves an empty title if the column cannot be read.
      std::vector<char> title(10240, '\0');
      LVCOLUMN column{};
      column.mask = LVCF_TEXT;
      column.pszText = title.data();
      column.cchTextMax = static_cast<int>(title.size());
      list->GetColumn(col, &column);
      titles += CString(title.data()) + colSep;
    }
    titles.TrimRight(colSep);
  }
  CString body;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    if (selectedOnly && !(list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    body += RowText(list, row, count, chosen, colSep) + rowSep;
  }
  // The tab form also drops line breaks at the front, which rows with only empty cells would leave
  // there.
  if (trimBothEnds)
    body.Trim(kCrLf);
  else
    body.TrimRight(rowSep);
  // Titles are written only when the file does not exist yet, so saving to the same file again
  // does not repeat them.
  CString out = header && !CFileManager::FileExists(path) ? titles : CString();
  // This separator divides the rows from what stands before them, either the titles just built or
  // text already in the file.
  if (!out.IsEmpty() || CFileManager::GetFileLength(path) != 0) out += rowSep;
  out += body;
  DWORD written = 0;
  CFileManager::WriteFileAt(path, out.GetString(), -1, out.GetLength(), &written);
  return 1;
}

// The file to load: the caller's, or one chosen in the open dialog (empty when cancelled).
CString FileToLoad(LPCTSTR path) {
  if (path) return path;
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = ::GetActiveWindow();
  // The dialog expects pairs of label and pattern, each ended by a NUL, with one more NUL to close
  // the list.
  ofn.lpstrFilter = "Txt Files(*.txt)\0*.txt\0All Files(*.*)\0*.*\0\0";
  // The dialog reads this buffer as the initial file name, so it has to start out as an empty
  // string.
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "txt";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return ::GetOpenFileName(&ofn) ? CString(file) : CString();
}

// Common part of both load methods. Returns 1 after loading, -1 when no file was chosen, and 0
// when the list is null or the file is absent or has no text.
int LoadList(CListCtrl* list, CUIntArray* columns, BOOL headerRow, BOOL clear, const CString& rowSep,
             const CString& colSep, LPCTSTR path, bool tabForm) {
  if (!list) return 0;
  CString file = FileToLoad(path);
  if (file.IsEmpty()) return -1;
  // Clearing comes after the file choice, so a cancelled dialog keeps the rows, but before the
  // file is looked up, so an absent file leaves the list empty.
  if (clear) list->DeleteAllItems();
  if (!CFileManager::FileExists(file)) return 0;
  CString text = CFileManager::ReadTextFile(file);
  // Line breaks at the end of the file would otherwise count as further lines.
  text.Trim();
  if (text.IsEmpty()) return 0;
  CStringArray lines = Split(text, rowSep);
  if (lines.GetSize() == 0) return 0;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringArray cells = Split(lines[i], colSep);
    if (i == 0 && headerRow) {
      // Old columns go only when the list is being cleared; otherwise the new ones are inserted in
      // front of them. The loop also ends when a column cannot be deleted.
      if (clear)
        while (ColumnCount(list) > 0 && list->DeleteColumn(0)) {
        }
      for (INT_PTR k = 0; k < cells.GetSize(); ++k)
        list->InsertColumn(static_cast<int>(k), cells[k], LVCFMT_LEFT, 80, -1);
      continue;
    }
    int want = static_cast<int>(headerRow ? i - 1 : i);
    if (tabForm) {
      if (cells.GetSize() == 0) continue;
      int row = list->InsertItem(want, cells[0]);
      // The texts go to the row that InsertItem reported, which can differ from `want` when an
      // earlier line was skipped.
      for (INT_PTR k = 1; k < cells.GetSize() && row >= 0; ++k) list->SetItemText(row, static_cast<int>(k), cells[k]);
    } else {
      // The row starts blank because the caller's columns need not include column 0. Cell k goes
      // to column columns[k]: with {0, 3} the second cell lands in column 3. Cells beyond the
      // array are dropped.
      int row = list->InsertItem(want, "");
      for (INT_PTR k = 0; k < cells.GetSize() && columns && k < columns->GetSize() && row >= 0; ++k)
        list->SetItemText(row, static_cast<int>(columns->GetAt(k)), cells[k]);
    }
  }
  return 1;
}

CString SelectedRowsText(CListCtrl* list, const std::function<bool(int)>& chosen) {
  if (!list || list->GetItemCount() == 0) return CString();
  int count = ColumnCount(list);
  CString text;
  for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED))
    text += RowText(list, row, count, chosen, kTab) + kCrLf;
  // Takes off the line break after the last row, so that pasting the text does not see an extra
  // line.
  text.TrimRight(kCrLf);
  return text;
}

// Overwrites the selected rows from the top, one line each, and appends a new row for each line
// left over. With 2 rows selected and 3 lines, the third line becomes a new last row. Selected
// rows beyond the number of lines stay unchanged.
void Paste(CListCtrl* list, const std::function<bool(int)>& chosen, const CString& text) {
  if (!list || text.IsEmpty()) return;
  CStringArray lines = Split(text, kCrLf);
  auto fill = [&](int row, const CString& line) {
    CStringArray cells = Split(line, kTab);
    // A cell's place in the line is its column number. Cells for columns not chosen are dropped
    // without moving the others: "a", "b", "c" with flags {1, 0, 1} fills columns 0 and 2 with "a"
    // and "c".
    for (INT_PTR j = 0; j < cells.GetSize(); ++j)
      if (chosen(static_cast<int>(j))) list->SetItemText(row, static_cast<int>(j), cells[j]);
  };
  int row = list->GetNextItem(-1, LVNI_SELECTED);
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    if (row >= 0) {
      fill(row, lines[i]);
      row = list->GetNextItem(row, LVNI_SELECTED);
      continue;
    }
    int added = list->InsertItem(list->GetItemCount(), "");
    // An empty line still adds its row, which keeps later lines at their distance.
    if (added >= 0 && !lines[i].IsEmpty()) fill(added, lines[i]);
  }
}

}  // namespace

int CControlHelper::SaveListToTabFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bSelectedOnly, BOOL bHeader,
                                      LPCTSTR path) {
  return SaveList(pList, pColumns, bSelectedOnly, bHeader, kCrLf, kTab, path, true);
}

int CControlHelper::SaveListToTextFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bSelectedOnly, BOOL bHeader,
                                       CString rowSep, CString colSep, LPCTSTR path) {
  return SaveList(pList, pColumns, bSelectedOnly, bHeader, rowSep, colSep, path, false);
}

int CControlHelper::LoadListFromTabFile(CListCtrl* pList, CUIntArray*, BOOL bHeaderRow, BOOL bClear, LPCTSTR path) {
  // No column array is passed on, because in the tab form cell k goes to column k.
  return LoadList(pList, nullptr, bHeaderRow, bClear, kCrLf, kTab, path, true);
}

int CControlHelper::LoadListFromTextFile(CListCtrl* pList, CUIntArray* pColumns, BOOL bHeaderRow, BOOL bClear,
                                         CString rowSep, CString colSep, LPCTSTR path) {
  return LoadList(pList, pColumns, bHeaderRow, bClear, rowSep, colSep, path, false);
}

CString CControlHelper::GetSelectedRowsText(CListCtrl* pList, CUIntArray* pFlags) {
  // A column past the end of the flags counts as not chosen, and a null array chooses none.
  return SelectedRowsText(pList,
                          [pFlags](int col) { return pFlags && col < pFlags->GetSize() && pFlags->GetAt(col) != 0; });
}

CString CControlHelper::GetSelectedRowsTextRange(CListCtrl* pList, int nFirstCol, int nLastCol) {
  // Both ends of the range are included.
  return SelectedRowsText(pList, [=](int col) { return col >= nFirstCol && col <= nLastCol; });
}

void CControlHelper::PasteTextToList(CListCtrl* pList, CUIntArray* pFlags, CString text) {
  Paste(
      pList, [pFlags](int col) { return pFlags && col < pFlags->GetSize() && pFlags->GetAt(col) != 0; }, text);
}

void CControlHelper::PasteTextToListRange(CListCtrl* pList, int nFirstCol, int nLastCol, CString text) {
  Paste(
      pList, [=](int col) { return col >= nFirstCol && col <= nLastCol; }, text);
}

int CControlHelper::FillListFromFile(CListCtrl* pList, CString path, CString separator) {
  if (!pList || !CFileManager::FileExists(path)) return 0;
  CString text = CFileManager::ReadTextFile(path);
  text.Trim();
  if (text.IsEmpty()) return 0;
  CStringArray pieces = Split(text, separator);
  // Each piece becomes the first cell of a new row below those already there; the return value is
  // the number of pieces.
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) pList->InsertItem(pList->GetItemCount(), pieces[i]);
  return static_cast<int>(pieces.GetSize());
}

void CControlHelper::FillComboFromFile(CString path, CComboBox* pCombo) {
  if (!pCombo) return;
  CString text = CFileManager::ReadTextFile(path);
  if (text.IsEmpty()) return;
  CStringArray pieces = Split(text, kCrLf);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) pCombo->AddString(pieces[i]);
  // Entries already in the box are kept, so the one selected is the first of the whole box and not
  // necessarily the first from the file.
  pCombo->SetCurSel(0);
}
