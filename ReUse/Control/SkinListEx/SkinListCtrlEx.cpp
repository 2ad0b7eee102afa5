/*
 * Draws a report list row by row with its own colours, check boxes and header, and places two
 * skinned scroll bars beside it. The colour setters append entries to lists that DrawItem searches
 * for the cells it paints, and the header's alignment codes also align the cell text. The bars are
 * children of the list's parent and take their state from the list as their buddy, so
 * InitSkinScrollBars needs the list and its parent to exist and must run before the bars are
 * positioned or shown. Sorting moves texts and item data between rows.
 */
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

#include <vector>

#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CImageList.h"

namespace {

constexpr COLORREF kSelectedBack = 0xDC78FF;  // RGB(255, 120, 220)
constexpr int kBarSize = 12;
constexpr int kCheckStrip = 18;  // a press this near a row's left edge flips its check mark

BOOL FindColour(CPtrList& list, int col, int item, bool cell, COLORREF* out) {
  // The search starts at the oldest entry, so the first colour set for a column or cell stays in
  // force over later ones. When nothing matches, *out is left alone, and DrawItem relies on that
  // to keep its fallback colour.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    auto* e = static_cast<ListColorEntry*>(list.GetNext(pos));
    if (e->column == col && (!cell || e->item == item)) {
      if (out) *out = e->colour;
      return TRUE;
    }
  }
  return FALSE;
}

void FreeColours(CPtrList& list) {
  // GetNext moves pos on before the entry is deleted, so the walk does not touch freed memory.
  for (POSITION pos = list.GetHeadPosition(); pos;) delete static_cast<ListColorEntry*>(list.GetNext(pos));
  list.RemoveAll();
}

}  // namespace

IMPLEMENT_DYNAMIC(CSkinListCtrlEx, CListCtrl)

BEGIN_MESSAGE_MAP(CSkinListCtrlEx, CListCtrl)
ON_WM_CREATE()
ON_WM_NCCALCSIZE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CSkinListCtrlEx::~CSkinListCtrlEx() {
  // The lists hold plain pointers and would not free the entries by themselves.
  FreeColours(m_columnBkColors);
  FreeColours(m_cellBkColors);
  FreeColours(m_columnTextColors);
  FreeColours(m_cellTextColors);
}

void CSkinListCtrlEx::PreSubclassWindow() {
  // The owner-draw style makes the control call DrawItem for its rows instead of painting them
  // itself.
  ModifyStyle(0, LVS_OWNERDRAWFIXED);
  CListCtrl::PreSubclassWindow();
  SubclassHeader();
}

void CSkinListCtrlEx::SubclassHeader() {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  // PreSubclassWindow and OnCreate both come here, so the second check keeps an attached header
  // from being subclassed again.
  if (header && !m_header.m_hWnd) m_header.SubclassWindow(header);
}

// A list made by Create has its header only once it exists.
int CSkinListCtrlEx::OnCreate(LPCREATESTRUCT cs) {
  int result = CListCtrl::OnCreate(cs);
  // A result of -1 means creation failed, and then there is no header to attach.
  if (result != -1) SubclassHeader();
  return result;
}

// ---- Columns and colours ----

int CSkinListCtrlEx::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem) {
  // The title and code are appended whatever nCol says, so columns must be inserted from left to
  // right for the header's entries to match them.
  m_header.m_titles.Add(heading ? heading : "");
  m_header.m_alignCodes += nFormat == LVCFMT_LEFT ? '0' : nFormat == LVCFMT_RIGHT ? '2' : '1';
  return CListCtrl::InsertColumn(nCol, heading, nFormat, nWidth, nSubItem);
}

BOOL CSkinListCtrlEx::DeleteColumn(int nCol) {
  // The title must go together with the column, or the header would paint later columns with their
  // neighbour's title.
  if (nCol >= 0 && nCol < m_header.m_titles.GetSize()) m_header.m_titles.RemoveAt(nCol);
  // The column's alignment code goes with it, so later columns keep theirs.
  if (nCol >= 0 && nCol < m_header.m_alignCodes.GetLength()) m_header.m_alignCodes.Delete(nCol, 1);
  return CListCtrl::DeleteColumn(nCol);
}

void CSkinListCtrlEx::SetHeaderGradient(int r, int g, int b, int step) {
  // The values are only stored; they show when the header is next painted.
  m_header.m_gradientRed = r;
  m_header.m_gradientGreen = g;
  m_header.m_gradientBlue = b;
  m_header.m_gradientStep = step;
}

void CSkinListCtrlEx::SetItemHeight(int height) {
  m_nItemHeight = height;
  CRect r;
  GetWindowRect(&r);
  // Windows asks for the row height when an owner-drawn list is sized. Reporting a position change
  // with the present size makes it ask again, and MeasureItem then answers with the new height.
  WINDOWPOS pos{};
  pos.hwnd = m_hWnd;
  pos.cx = r.Width();
  pos.cy = r.Height();
  pos.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void CSkinListCtrlEx::SetColumnBkColor(int col, COLORREF colour) {
  // The item number 0 is only a filler, since column lookups ignore it.
  m_columnBkColors.AddTail(new ListColorEntry{0, col, colour});
}
void CSkinListCtrlEx::SetColumnTextColor(int col, COLORREF colour) {
  m_columnTextColors.AddTail(new ListColorEntry{0, col, colour});
}
void CSkinListCtrlEx::SetCellBkColor(int col, int item, COLORREF colour) {
  // The parameters come as column then item, but the entry is filled as item, column, colour.
  m_cellBkColors.AddTail(new ListColorEntry{item, col, colour});
}
void CSkinListCtrlEx::SetCellTextColor(int col, int item, COLORREF colour) {
  m_cellTextColors.AddTail(new ListColorEntry{item, col, colour});
}
BOOL CSkinListCtrlEx::GetColumnBkColor(int col, COLORREF* out) {
  return FindColour(m_columnBkColors, col, 0, false, out);
}
BOOL CSkinListCtrlEx::GetColumnTextColor(int col, COLORREF* out) {
  return FindColour(m_columnTextColors, col, 0, false, out);
}
BOOL CSkinListCtrlEx::GetCellBkColor(int col, int item, COLORREF* out) {
  return FindColour(m_cellBkColors, col, item, true, out);
}
BOOL CSkinListCtrlEx::GetCellTextColor(int col, int item, COLORREF* out) {
  return FindColour(m_cellTextColors, col, item, true, out);
}

// ---- Drawing ----

void CSkinListCtrlEx::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  // A height of 0 or less leaves the control's own row height in place.
  if (m_nItemHeight > 0) mis->itemHeight = static_cast<UINT>(m_nItemHeight);
}

void CSkinListCtrlEx::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  int row = static_cast<int>(dis->itemID);
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  LVCOLUMN column{};
  column.mask = LVCF_WIDTH;
  // The column count is not asked for: the loop ends when GetColumn fails for the first index past
  // the last column.
  for (int i = 0; GetColumn(i, &column); ++i) {
    CRect cell;
    if (!GetSubItemRect(row, i, LVIR_LABEL, cell)) continue;
    char text[1024] = {};
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = i;
    item.pszText = text;
    // Text that does not fit the buffer, with its closing null, is painted cut off.
    item.cchTextMax = sizeof text;
    GetItem(&item);

    CImageList* small = GetImageList(LVSIL_SMALL);
    // Only the first column has an icon, drawn in the 18 pixels left of its label.
    if (i == 0 && item.iImage >= 0 && small)
      small->Draw(dc, item.iImage, CPoint(cell.left - 18, cell.top), ILD_TRANSPARENT);

    COLORREF back = GetBkColor();
    if (selected) {
      back = kSelectedBack;
    } else {
      // The later call wins: a cell colour overrides a column colour, which overrides the list's
      // background. A selected row skips them all.
      GetColumnBkColor(i, &back);
      GetCellBkColor(i, row, &back);
    }
    dc->FillSolidRect(&cell, back);

    if (i == 0 && (GetExtendedStyle() & LVS_EX_CHECKBOXES)) {
      // The box is 12 by 12 and stands left of the label, inside the space the fill above does not
      // cover.
      CRect box(cell.left - 16, cell.top + 2, cell.left - 4, cell.top + 14);
      dc->Rectangle(&box);
      if (GetCheck(row)) {
        // This is the low point of the tick. With the label at x 20 and the row at y 0, the box
        // spans 4 to 16 and 2 to 14, and the tick runs from (7,8) to (7,11) to (13,5).
        CPoint mid(box.left + (box.Width() - 6) / 2, box.bottom - 3);
        dc->MoveTo(box.left + 3, box.top + box.Height() / 2);
        dc->LineTo(mid);
        dc->LineTo(box.right - 3, box.top + 3);
      }
    }

    CRect textRect = cell;
    if (i > 0) textRect.left += 4;
    // The header reads the same codes, so a column's text is aligned like its title, and a missing
    // code centres both.
    char code = i < m_header.m_alignCodes.GetLength() ? m_header.m_alignCodes[i] : '1';
    UINT format = code == '0' ? DT_LEFT : code == '2' ? DT_RIGHT : DT_CENTER;
    dc->SetBkMode(TRANSPARENT);
    dc->SelectStockObject(DEFAULT_GUI_FONT);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    // The text is centred by the height of the stock font selected above: a row of 20 and a font
    // of 14 move it down by 3.
    textRect.top += (textRect.Height() - tm.tmHeight) / 2;

    COLORREF colour = m_crItemText;
    // Text colours follow the same order as the backgrounds, but they apply to selected rows as
    // well.
    GetColumnTextColor(i, &colour);
    GetCellTextColor(i, row, &colour);
    dc->SetTextColor(colour);

    CWnd* parent = GetParent();
    CFont* font = parent ? parent->GetFont() : nullptr;
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->DrawText(text, -1, &textRect, format);
    if (old) dc->SelectObject(old);
  }
}

// ---- The skinned bars ----

void CSkinListCtrlEx::InitSkinScrollBars() {
  InitializeFlatSB(m_hWnd);
  FlatSB_EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
  CWnd* parent = GetParent();
  // The bars are created without a size; PositionScrollBars gives them one at the end.
  m_vertBar.Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), parent, 0xFFFF);
  m_horzBar.Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), parent, 0xFFFF);
  // The buddy must be set before PositionScrollBars, which finishes by reading the scroll state
  // through it.
  m_vertBar.m_pBuddy = this;
  m_horzBar.m_pBuddy = this;
  CRect row;
  GetItemRect(0, &row, LVIR_BOUNDS);
  m_vertBar.m_nRowHeight = row.Height();
  PositionScrollBars(TRUE);
}

void CSkinListCtrlEx::PositionScrollBars(BOOL bFull) {
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect list;
  GetWindowRect(&list);
  // The bars are children of the parent, so the list's screen rectangle has to be turned into the
  // parent's client coordinates.
  parent->ScreenToClient(&list);
  CRect header;
  if (m_header.m_hWnd) m_header.GetWindowRect(&header);
  int h = header.Height();
  // The full form runs past the list to cover the corner beside the horizontal bar. For a list
  // from (10,10) to (210,110) with a header of 20, the vertical bar starts at (210,30) and is 92
  // high, or 80 without the extension.
  int bottom = bFull ? list.bottom + kBarSize : list.bottom;
  m_vertBar.SetWindowPos(nullptr, list.right, list.top + h, kBarSize, bottom - (list.top + h), SWP_NOZORDER);
  m_horzBar.SetWindowPos(nullptr, list.left, list.bottom, list.Width() + 1, kBarSize, SWP_NOZORDER);
  // The thumbs are placed after the resizing because their positions depend on the bars' lengths.
  m_horzBar.UpdateThumbPosition();
  m_vertBar.UpdateThumbPosition();
}

void CSkinListCtrlEx::DrawHeaderCorner(CDC* pDC, CWnd* pParent) {
  if (!pDC || !pParent || !m_vertBar.m_hWnd) return;
  CRect list, bar, header;
  GetWindowRect(&list);
  pParent->ScreenToClient(&list);
  m_vertBar.GetWindowRect(&bar);
  pParent->ScreenToClient(&bar);
  if (m_header.m_hWnd) m_header.GetClientRect(&header);
  // pDC must use the parent's client coordinates. The strip starts at the list's top and has the
  // header's height, so its shading continues that of the header above the vertical bar.
  m_header.DrawGradient(pDC, list.right, list.top, list.right + bar.Width() + 1, list.top + header.Height());
}

void CSkinListCtrlEx::HideAll() {
  // The casts give the three objects one common type, which the braced list needs.
  for (CWnd* w : {static_cast<CWnd*>(&m_horzBar), static_cast<CWnd*>(&m_vertBar), static_cast<CWnd*>(this)}) {
    w->ShowWindow(SW_HIDE);
    w->EnableWindow(FALSE);
  }
}

void CSkinListCtrlEx::ShowAll() {
  for (CWnd* w : {static_cast<CWnd*>(&m_horzBar), static_cast<CWnd*>(&m_vertBar), static_cast<CWnd*>(this)}) {
    w->ShowWindow(SW_SHOW);
    w->EnableWindow(TRUE);
  }
}

void CSkinListCtrlEx::EnableAll(BOOL enable) {
  // Only the enabled state changes here; visibility is left as it was.
  EnableWindow(enable);
  m_horzBar.EnableWindow(enable);
  m_vertBar.EnableWindow(enable);
}

void CSkinListCtrlEx::ShowWithVerticalBar() {
  // FALSE ends the bar level with the list, and the gap is cleared below so that its down arrow
  // sits at the very end.
  PositionScrollBars(FALSE);
  m_vertBar.m_bCornerGap = FALSE;
  m_vertBar.ShowWindow(SW_SHOW);
  m_vertBar.EnableWindow(TRUE);
  ShowWindow(SW_SHOW);
  EnableWindow(TRUE);
}

void CSkinListCtrlEx::ShowWithHorizontalBar() {
  // The bars are not moved here, so they keep the place that the last PositionScrollBars gave
  // them.
  m_horzBar.m_bCornerGap = FALSE;
  m_horzBar.ShowWindow(SW_SHOW);
  m_horzBar.EnableWindow(TRUE);
  ShowWindow(SW_SHOW);
  EnableWindow(TRUE);
}

void CSkinListCtrlEx::SetItemSelected(HWND list, int item, BOOL select) {
  LVITEM state{};
  state.stateMask = LVIS_SELECTED;
  // The mask limits the change to the selected bit, so the other bits set in 0xFF have no effect.
  state.state = select ? 0xFF : 0;
  ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

BOOL CSkinListCtrlEx::IsItemSelected(HWND list, int item) {
  return ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) != 0;
}

// ---- Sorting ----

void CSkinListCtrlEx::SwapRows(int a, int b, int columns) {
  // SortTextItems does call this with equal rows, when its inner loop reaches the key row itself.
  if (a == b) return;
  DWORD_PTR da = GetItemData(a), db = GetItemData(b);
  // Only item data and texts change places; check marks, images and selection stay with the row
  // number.
  SetItemData(a, db);
  SetItemData(b, da);
  for (int c = 0; c < columns; ++c) {
    CString ta = GetItemText(a, c), tb = GetItemText(b, c);
    SetItemText(a, c, tb);
    SetItemText(b, c, ta);
  }
}

int CSkinListCtrlEx::SortTextItems(int nCol, BOOL bAscending, int low, int high) {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  // There are three results: -1 without a header, FALSE when the column or range leaves nothing to
  // sort, and TRUE after sorting.
  if (!header) return -1;
  int columns = static_cast<int>(::SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  if (nCol >= columns) return FALSE;
  int count = GetItemCount();
  // A high of -1 stands for the last row.
  if (high == -1) high = count - 1;
  if (low >= high) return FALSE;
  // Every row takes part, whatever low and high say: each pass moves the key row's text into the
  // ordered rows before it.
  for (int i = 0; i < count; ++i) {
    // The key stays fixed for the whole pass while the swaps shift larger rows down. Sorting B, D,
    // A upwards, the pass for A gives A, D, B and then A, B, D. The comparison is by text, so "10"
    // comes before "9".
    CString key = GetItemText(i, nCol);
    for (int j = 0; j <= i; ++j) {
      CString t = GetItemText(j, nCol);
      // Equal texts are not swapped, so rows with the same text keep their order.
      if (bAscending ? t.Compare(key) > 0 : key.Compare(t) > 0) SwapRows(i, j, columns);
    }
  }
  return TRUE;
}

// ---- Messages ----

void CSkinListCtrlEx::OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params) {
  UpdateWindow();
  CListCtrl::OnNcCalcSize(calcValidRects, params);
}

BOOL CSkinListCtrlEx::OnMouseWheel(UINT flags, short delta, CPoint point) {
  m_vertBar.UpdateThumbPosition();
  m_horzBar.UpdateThumbPosition();
  return CListCtrl::OnMouseWheel(flags, delta, point);
}

void CSkinListCtrlEx::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_UP || ch == VK_DOWN) m_vertBar.UpdateThumbPosition();
  if (ch == VK_LEFT || ch == VK_RIGHT) m_horzBar.UpdateThumbPosition();
  CListCtrl::OnKeyDown(ch, repeat, flags);
  // The selection is read after the base class has handled the key, so the parent gets the new
  // row. It is told after any key that leaves a row selected, even if the selection did not
  // change.
  int selected = GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0)
    ::SendMessage(::GetParent(m_hWnd), UM_LIST_KEYSEL_CHANGED, static_cast<WPARAM>(selected),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinListCtrlEx::OnLButtonDown(UINT flags, CPoint point) {
  int count = GetItemCount();
  int top = GetTopIndex();
  int flipped = -1;
  BOOL wanted = FALSE;
  // Using <= takes in one row beyond the full page, which may be partly visible at the bottom.
  for (int row = top; row <= top + GetCountPerPage() && row < count; ++row) {
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // The row's rectangle is narrowed to the strip, which then serves as both the hit area and the
    // area to repaint.
    bounds.right = bounds.left + kCheckStrip;
    if (bounds.PtInRect(point)) {
      // The wanted state is kept so that the mark can be compared with it once the base class has
      // handled the same press.
      wanted = !GetCheck(row);
      SetCheck(row, wanted);
      InvalidateRect(&bounds);
      flipped = row;
      break;
    }
  }
  CListCtrl::OnLButtonDown(flags, point);
  // The list's own press on its check box would flip the mark a second time.
  if (flipped >= 0 && GetCheck(flipped) != wanted) SetCheck(flipped, wanted);
}
