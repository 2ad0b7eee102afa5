/*
 * Runs a tree view with columns. Each item's lParam points to a record holding the texts of all
 * columns, colour, weight and priority, while the native label stays empty. m_records owns the
 * records, and GetRecord accepts a pointer only if it is in that set. Records are created before
 * their native items and freed before them. OnPaint lets the tree paint, covers the result with a
 * gradient and draws the rows from the records. Mouse handlers toggle items and pass clicks on to
 * the parent windows.
 */
#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

#include <algorithm>

#include "ReUse/Control/TreeList/TLFrame.h"

// ---- Records ----

TreeListItem::TreeListItem() : m_crText(::GetSysColor(COLOR_WINDOWTEXT)) {}

// Collects the characters seen while the separator count equals n: with ';' as separator, "a;b;c"
// gives "b" for n = 1. An n that is negative or past the last piece gives an empty string.
CString TreeListItem::GetSubstring(int n) const {
  CString piece;
  int count = 0;
  for (int i = 0; i < m_strItem.GetLength(); ++i) {
    char c = m_strItem[i];
    if (c == m_chSeparator) {
      if (++count > n) break;
      continue;
    }
    if (count == n) piece += c;
  }
  return piece;
}

// The new text must not contain the separator, or the pieces after it move to later columns.
void TreeListItem::SetSubstring(int n, const CString& text) {
  if (n < 0) return;
  // Where piece n starts: after the n-th separator.
  int start = 0, count = 0;
  for (int i = 0; i < m_strItem.GetLength() && count < n; ++i)
    if (m_strItem[i] == m_chSeparator && ++count == n) start = i + 1;
  if (count < n) {
    // Missing pieces are added empty: with ';' as separator, setting piece 3 of "a;b" to "x" finds
    // one separator, adds two and gives "a;b;;x".
    for (; count < n; ++count) m_strItem += m_chSeparator;
    m_strItem += text;
    return;
  }
  // The piece ends before the next separator, which stays: for piece 1 of "a;b;c", start is 2 and
  // end is 3, so just "b" is replaced.
  int end = m_strItem.Find(m_chSeparator, start);
  if (end < 0) end = m_strItem.GetLength();
  m_strItem = m_strItem.Left(start) + text + m_strItem.Mid(end);
}

namespace {

// TVI_ROOT is a marker for the top level and not an item, so it has no record.
bool IsItem(HTREEITEM h) { return h && h != TVI_ROOT; }

// Orders two texts as the tree-list does: texts with the same letters before their first digit by
// the number there, others by their letters without regard to case.
int CompareTexts(const CString& a, const CString& b) {
  auto noCase = [&] {
    int r = a.CompareNoCase(b);
    return r > 0 ? 1 : r < 0 ? -1 : 0;
  };
  auto split = [](const CString& s, CString* prefix, CString* digits) {
    int first = -1;
    for (int i = 0; i < s.GetLength() && first < 0; ++i)
      if (s[i] >= '0' && s[i] <= '9') first = i;
    if (first < 0) {
      *prefix = s;
      digits->Empty();
      return;
    }
    *prefix = s.Left(first);
    int end = first;
    while (end < s.GetLength() && s[end] >= '0' && s[end] <= '9') ++end;
    *digits = s.Mid(first, end - first);
  };
  CString pa, da, pb, db;
  split(a, &pa, &da);
  split(b, &pb, &db);
  if (da.IsEmpty() && db.IsEmpty()) return noCase();
  // Numbers count only when the text before them matches exactly, case included.
  if (pa != pb) return noCase();
  // The digit runs as numbers of any length: without leading zeros, a longer run is larger.
  da.TrimLeft('0');
  db.TrimLeft('0');
  // For "Item 9" and "Item 10" the runs have lengths 1 and 2, so 9 comes first. No conversion to
  // an integer takes place, so long runs cannot overflow.
  if (da.GetLength() != db.GetLength()) return da.GetLength() > db.GetLength() ? 1 : -1;
  int r = da.Compare(db);
  if (r != 0) return r > 0 ? 1 : -1;
  // Equal numbers, as in "a7" and "a007", are decided by the whole text.
  return noCase();
}

}  // namespace

// ---- The control ----

IMPLEMENT_DYNAMIC(CNewTreeListCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CNewTreeListCtrl, CTreeCtrl)
ON_WM_PAINT()
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CNewTreeListCtrl::~CNewTreeListCtrl() { FreeAllRecords(); }

// The lParam is only looked up in the set, not dereferenced, so an item whose record is already
// freed gives null. No window also gives null, because the tree cannot be asked.
TreeListItem* CNewTreeListCtrl::GetRecord(HTREEITEM hItem) const {
  if (!IsItem(hItem) || !m_hWnd) return nullptr;
  auto* rec = reinterpret_cast<TreeListItem*>(CTreeCtrl::GetItemData(hItem));
  return m_records.count(rec) ? rec : nullptr;
}

// The set owns the record from here on; a caller whose native insert fails must both erase and
// delete it.
TreeListItem* CNewTreeListCtrl::NewRecord(LPCTSTR text) {
  auto* rec = new TreeListItem;
  rec->m_strItem = text ? text : "";
  m_records.insert(rec);
  return rec;
}

// Frees the records of a whole branch, children first. The tree items themselves stay, so each
// child handle is still valid for the step to its sibling. It must run before the native delete,
// because the records are reached through the items.
void CNewTreeListCtrl::FreeRecords(HTREEITEM hItem) {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) FreeRecords(child);
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return;
  m_records.erase(rec);
  delete rec;
}

// Works from the set alone and needs no window, so the destructor can use it. The set is emptied,
// so a second call has nothing to delete.
void CNewTreeListCtrl::FreeAllRecords() {
  for (TreeListItem* rec : m_records) delete rec;
  m_records.clear();
}

// The flag is kept in the record because the sort callback receives records and has no item handle
// to ask about children. The root has no record and is skipped.
void CNewTreeListCtrl::MarkParent(HTREEITEM hParent) {
  if (TreeListItem* parent = GetRecord(hParent)) parent->m_bHasChildren = TRUE;
}

CWnd* CNewTreeListCtrl::FrameParent() {
  CWnd* frame = GetParent();
  return frame ? frame->GetParent() : nullptr;
}

void CNewTreeListCtrl::NotifyFrame() {
  CWnd* frame = GetParent();
  // The kind check guards the cast; under another kind of parent the control works without this
  // notice.
  if (frame && frame->IsKindOf(RUNTIME_CLASS(CTLFrame))) static_cast<CTLFrame*>(frame)->OnTreeChanged();
}

// ---- Columns ----

int CNewTreeListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int) {
  HDITEM item{};
  // A width of -1 leaves HDI_WIDTH out of the mask, so the header does not take cxy.
  item.mask = HDI_TEXT | HDI_FORMAT | (nWidth != -1 ? HDI_WIDTH : 0);
  item.fmt = HDF_OWNERDRAW | (nFormat == 1 ? HDF_RIGHT : nFormat == 2 ? HDF_CENTER : HDF_LEFT);
  item.cxy = nWidth;
  item.pszText = const_cast<LPSTR>(heading ? heading : "");
  ++m_nColumns;
  int result = m_wndHeader.m_hWnd ? m_wndHeader.InsertItem(nCol, &item) : -1;
  // The header paints every title left-aligned.
  m_wndHeader.m_titles.Add(heading ? heading : "");
  m_wndHeader.m_alignCodes += '0';
  // Comes after the header insert because the widths are read back from the header. OnPaint uses
  // the sum as the right edge of a row.
  RecalcColumnsWidth();
  UpdateWindow();
  return result;
}

int CNewTreeListCtrl::GetColumnWidth(int nCol) {
  HDITEM item{};
  item.mask = HDI_WIDTH;
  return m_wndHeader.m_hWnd && m_wndHeader.GetItem(nCol, &item) ? item.cxy : 0;
}

int CNewTreeListCtrl::GetColumnAlign(int nCol) {
  HDITEM item{};
  item.mask = HDI_FORMAT;
  if (!m_wndHeader.m_hWnd || !m_wndHeader.GetItem(nCol, &item)) return 0;
  if (item.fmt & HDF_RIGHT) return 1;
  if (item.fmt & HDF_CENTER) return 2;
  return 0;
}

void CNewTreeListCtrl::RecalcColumnsWidth() {
  m_nColumnsWidth = 0;
  for (int i = 0; i < m_nColumns; ++i) m_nColumnsWidth += GetColumnWidth(i);
}

void CNewTreeListCtrl::SetHeaderGradient(int r, int g, int b, int nStep) {
  m_wndHeader.m_gradientRed = r;
  m_wndHeader.m_gradientGreen = g;
  m_wndHeader.m_gradientBlue = b;
  m_wndHeader.m_gradientStep = nStep;
}

// ---- Items ----

HTREEITEM CNewTreeListCtrl::InsertItemEx(UINT nMask, LPCTSTR text, int nImage, int nSelectedImage, UINT nState,
                                         UINT nStateMask, DWORD dwData, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  // The caller's dwData goes into the record, since the item's own lParam is taken by the record
  // pointer.
  TreeListItem* rec = NewRecord(text);
  rec->m_dwData = dwData;
  ++m_nInserted;
  MarkParent(hParent);
  TVINSERTSTRUCT insert{};
  insert.hParent = IsItem(hParent) ? hParent : TVI_ROOT;
  insert.hInsertAfter = hInsertAfter ? hInsertAfter : TVI_LAST;
  // Text and lParam are forced into the mask whatever the caller passed; without TVIF_PARAM the
  // item would have no way to its record.
  insert.item.mask = nMask | TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<LPSTR>("");
  insert.item.iImage = nImage;
  insert.item.iSelectedImage = nSelectedImage;
  insert.item.state = nState;
  insert.item.stateMask = nStateMask;
  insert.item.lParam = reinterpret_cast<LPARAM>(rec);
  HTREEITEM item = CTreeCtrl::InsertItem(&insert);
  // No item leads to the record after a failed insert, so it is released at once.
  if (!item) {
    m_records.erase(rec);
    delete rec;
  }
  NotifyFrame();
  return item;
}

HTREEITEM CNewTreeListCtrl::InsertItem(LPCTSTR text, int nImage, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  HTREEITEM item = InsertItemEx(TVIF_TEXT | TVIF_PARAM, text, 0, 0, 0, 0, 0, hParent, hInsertAfter);
  // This picture number is kept in the record and indexes m_ppImages in OnPaint.
  // InsertItemWithImages hands its numbers to the tree's own image list instead.
  if (TreeListItem* rec = GetRecord(item)) rec->m_nImage = nImage;
  return item;
}

HTREEITEM CNewTreeListCtrl::InsertItemWithImages(LPCTSTR text, int nImage, int nSelectedImage, HTREEITEM hParent,
                                                 HTREEITEM hInsertAfter) {
  return InsertItemEx(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

BOOL CNewTreeListCtrl::DeleteItem(HTREEITEM hItem) {
  if (!GetRecord(hItem)) return FALSE;
  // The parent has to be read while the item still exists.
  HTREEITEM parent = GetParentItem(hItem);
  FreeRecords(hItem);
  BOOL result = CTreeCtrl::DeleteItem(hItem);
  // When the last child goes, the parent stops counting as a folder for sorting. A top-level item
  // has no parent to update.
  if (result && parent)
    if (TreeListItem* rec = GetRecord(parent)) rec->m_bHasChildren = GetChildItem(parent) != nullptr;
  return result;
}

BOOL CNewTreeListCtrl::DeleteAllItems() {
  SetRedraw(FALSE);
  HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
  // Until the native delete finishes, the items hold pointers to freed records; the set is empty
  // by then, so GetRecord returns null for them.
  FreeAllRecords();
  BOOL result = CTreeCtrl::DeleteAllItems();
  ::SetCursor(old);
  SetRedraw(TRUE);
  Invalidate(TRUE);
  NotifyFrame();
  return result;
}

// Inserts a copy of a leaf's record with the leaf's pictures and state, as read before.
HTREEITEM CNewTreeListCtrl::InsertCopy(const TreeListItem& record, const TVITEM& look, HTREEITEM hParent,
                                       HTREEITEM hInsertAfter) {
  // The copy is a separate record with its own lifetime, so source and copy can be changed or
  // deleted independently.
  auto* copy = new TreeListItem(record);
  m_records.insert(copy);
  MarkParent(hParent);
  TVINSERTSTRUCT insert{};
  insert.hParent = IsItem(hParent) ? hParent : TVI_ROOT;
  insert.hInsertAfter = hInsertAfter ? hInsertAfter : TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
  insert.item.pszText = const_cast<LPSTR>("");
  insert.item.iImage = look.iImage;
  insert.item.iSelectedImage = look.iSelectedImage;
  insert.item.state = look.state;
  insert.item.stateMask = 0xFFFFFFFF;
  insert.item.lParam = reinterpret_cast<LPARAM>(copy);
  HTREEITEM made = CTreeCtrl::InsertItem(&insert);
  if (!made) {
    m_records.erase(copy);
    delete copy;
  }
  return made;
}

bool CNewTreeListCtrl::ReadLeaf(HTREEITEM hItem, TVITEM* look) {
  // Items with children are refused, so copying and moving never have to rebuild a branch.
  if (!GetRecord(hItem) || ItemHasChildren(hItem)) return false;
  *look = TVITEM{};
  look->mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  look->hItem = hItem;
  look->stateMask = 0xFFFFFFFF;
  return GetItem(look) != FALSE;
}

HTREEITEM CNewTreeListCtrl::CopyItem(HTREEITEM hItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVITEM look;
  if (!ReadLeaf(hItem, &look)) return nullptr;
  return InsertCopy(*GetRecord(hItem), look, hParent, hInsertAfter);
}

HTREEITEM CNewTreeListCtrl::MoveItem(HTREEITEM hItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVITEM look;
  // An item cannot become its own child: the parent would be gone before the insert.
  if (hParent == hItem || !ReadLeaf(hItem, &look)) return nullptr;
  // DeleteItem frees the original record, so its contents are saved by value first.
  TreeListItem kept(*GetRecord(hItem));
  // The item goes first; an insertion point that was the item itself becomes the end.
  if (hInsertAfter == hItem) hInsertAfter = TVI_LAST;
  DeleteItem(hItem);
  return InsertCopy(kept, look, hParent, hInsertAfter);
}

BOOL CNewTreeListCtrl::SetItemText(HTREEITEM hItem, int nCol, LPCTSTR text) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->SetSubstring(nCol, text ? text : "");
  // The same pointer is written back, and the result tells whether the tree accepted it.
  return CTreeCtrl::SetItemData(hItem, reinterpret_cast<DWORD_PTR>(rec));
}

CString CNewTreeListCtrl::GetItemText(HTREEITEM hItem, int nCol) {
  TreeListItem* rec = GetRecord(hItem);
  return rec ? rec->GetSubstring(nCol) : CString();
}

// Hides the base class member of the same name. Storing a caller's value through
// CTreeCtrl::SetItemData would replace the record pointer and cut the item off from its record.
BOOL CNewTreeListCtrl::SetItemData(HTREEITEM hItem, DWORD dwData) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->m_dwData = dwData;
  return TRUE;
}

DWORD CNewTreeListCtrl::GetItemData(HTREEITEM hItem) {
  TreeListItem* rec = GetRecord(hItem);
  return rec ? rec->m_dwData : 0;
}

BOOL CNewTreeListCtrl::SetItemColor(HTREEITEM hItem, COLORREF colour, BOOL bRedraw) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->m_crText = colour;
  if (!CTreeCtrl::SetItemData(hItem, reinterpret_cast<DWORD_PTR>(rec))) return FALSE;
  if (bRedraw) Invalidate(TRUE);
  return TRUE;
}

BOOL CNewTreeListCtrl::SetItemBold(HTREEITEM hItem, BOOL bBold, BOOL bRedraw) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->m_bBold = bBold;
  if (!CTreeCtrl::SetItemData(hItem, reinterpret_cast<DWORD_PTR>(rec))) return FALSE;
  if (bRedraw) Invalidate(TRUE);
  return TRUE;
}

BOOL CNewTreeListCtrl::GetItemBold(HTREEITEM hItem) {
  TreeListItem* rec = GetRecord(hItem);
  return rec ? rec->m_bBold : FALSE;
}

BOOL CNewTreeListCtrl::SetItemPriority(HTREEITEM hItem, int nPriority) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->m_nPriority = nPriority;
  return TRUE;
}

int CNewTreeListCtrl::GetItemPriority(HTREEITEM hItem) {
  TreeListItem* rec = GetRecord(hItem);
  return rec ? rec->m_nPriority : -1;
}

// Only this record is marked here; children take the flag over from their parent when OnPaint
// draws them.
BOOL CNewTreeListCtrl::SetItemParentAligned(HTREEITEM hItem, BOOL bAligned, BOOL bRedraw) {
  TreeListItem* rec = GetRecord(hItem);
  if (!rec) return FALSE;
  rec->m_bParentAligned = bAligned;
  Expand(hItem, TVE_EXPAND);
  if (bRedraw) Invalidate(TRUE);
  return TRUE;
}

BOOL CNewTreeListCtrl::GetItemParentAligned(HTREEITEM hItem) {
  TreeListItem* rec = GetRecord(hItem);
  return rec ? rec->m_bParentAligned : FALSE;
}

BOOL CNewTreeListCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  BOOL result = CTreeCtrl::Expand(hItem, nCode);
  NotifyFrame();
  return result;
}

// Searches one level, from hStart or the first top-level item through its following siblings,
// without going into children. The text must match exactly, and a dwData of 0 accepts an item with
// any data.
HTREEITEM CNewTreeListCtrl::FindItem(CString text, int nCol, HTREEITEM hStart, DWORD dwData) {
  for (HTREEITEM h = hStart ? hStart : GetRootItem(); h; h = GetNextSiblingItem(h)) {
    TreeListItem* rec = GetRecord(h);
    if (!rec || rec->GetSubstring(nCol) != text) continue;
    if (dwData == 0 || rec->m_dwData == dwData) return h;
  }
  return nullptr;
}

// Picks the folder for an item: one with children is its own folder, a childless one belongs to
// its parent. A childless top-level item is a folder only when bold; otherwise the answer is
// TVI_ROOT.
HTREEITEM CNewTreeListCtrl::GetFolderItem(HTREEITEM hItem) {
  if (hItem == TVI_ROOT) return TVI_ROOT;
  if (hItem && ItemHasChildren(hItem)) return hItem;
  if (HTREEITEM parent = hItem ? GetParentItem(hItem) : nullptr) return parent;
  if (TreeListItem* rec = GetRecord(hItem); rec && rec->m_bBold) return hItem;
  return TVI_ROOT;
}

int CALLBACK CNewTreeListCtrl::CompareItems(LPARAM a, LPARAM b, LPARAM info) {
  const auto* ra = reinterpret_cast<const TreeListItem*>(a);
  const auto* rb = reinterpret_cast<const TreeListItem*>(b);
  const auto* sort = reinterpret_cast<const TreeListSortInfo*>(info);
  if (!ra || !rb || !sort) return 0;
  // Folder order and priority are settled before the direction is looked at, so folders and higher
  // priorities come first in descending order too.
  if (sort->foldersFirst) {
    if (ra->m_bHasChildren && !rb->m_bHasChildren) return -1;
    if (rb->m_bHasChildren && !ra->m_bHasChildren) return 1;
  }
  if (ra->m_nPriority > rb->m_nPriority) return -1;
  if (ra->m_nPriority < rb->m_nPriority) return 1;
  int r = CompareTexts(ra->GetSubstring(sort->column), rb->GetSubstring(sort->column));
  // Only the text order is reversed: with equal priorities "a2" precedes "a10" ascending and
  // follows it descending.
  return sort->ascending ? r : -r;
}

BOOL CNewTreeListCtrl::SortItems(int nCol, BOOL bAscending, HTREEITEM hParent) {
  // This can live on the stack because the sort message returns only when sorting is finished.
  TreeListSortInfo info{nCol, bAscending, m_bFoldersFirst};
  TVSORTCB sort{};
  sort.hParent = IsItem(hParent) ? hParent : TVI_ROOT;
  sort.lpfnCompare = &CNewTreeListCtrl::CompareItems;
  sort.lParam = reinterpret_cast<LPARAM>(&info);
  return SortChildrenCB(&sort);
}

// ---- Positions ----

HTREEITEM CNewTreeListCtrl::GetChildItemByIndex(HTREEITEM hParent, int n) {
  if (n < 0) return nullptr;
  HTREEITEM child = GetChildItem(hParent);
  for (int i = 0; child && i < n; ++i) child = GetNextSiblingItem(child);
  return child;
}

// Counts the children of the first top-level item, not the top-level items themselves.
HTREEITEM CNewTreeListCtrl::GetRootChildByIndex(int n) { return GetChildItemByIndex(GetRootItem(), n); }

int CNewTreeListCtrl::GetChildIndex(HTREEITEM hParent, HTREEITEM hChild) {
  int i = 0;
  for (HTREEITEM h = GetChildItem(hParent ? hParent : TVI_ROOT); h; h = GetNextSiblingItem(h), ++i)
    if (h == hChild) return i;
  return -1;
}

int CNewTreeListCtrl::GetItemIndex(HTREEITEM hItem) {
  if (!IsItem(hItem)) return -1;
  HTREEITEM parent = GetParentItem(hItem);
  // GetParentItem gives null for a top-level item, whose index is then counted under TVI_ROOT.
  return GetChildIndex(parent ? parent : TVI_ROOT, hItem);
}

int CNewTreeListCtrl::GetSelectedIndex() { return GetItemIndex(GetSelectedItem()); }

CString CNewTreeListCtrl::GetRootChildText(int n, int nCol) { return GetItemText(GetRootChildByIndex(n), nCol); }

BOOL CNewTreeListCtrl::DeleteRootChild(int n) { return DeleteItem(GetRootChildByIndex(n)); }

// ---- Painting ----

void CNewTreeListCtrl::FillGradient(CDC* dc, const CRect& rect) {
  Gdiplus::Graphics g(dc->m_hDC);
  // The height is kept at 1 or more because a gradient brush cannot be built on a rectangle
  // without height.
  Gdiplus::Rect area(rect.left, rect.top, rect.Width(), std::max(1, static_cast<int>(rect.Height())));
  Gdiplus::LinearGradientBrush brush(area, m_clrBkTop, m_clrBkBottom, Gdiplus::LinearGradientModeVertical);
  g.FillRectangle(&brush, area);
}

void CNewTreeListCtrl::FillBackground() {
  CDC* dc = GetDC();
  if (!dc) return;
  CRect client;
  GetClientRect(&client);
  FillGradient(dc, client);
  ReleaseDC(dc);
}

void CNewTreeListCtrl::DrawItemText(CDC* pDC, CString text, CRect rect, int nWidth, int nAlign) {
  bool cut = false;
  // Characters are dropped from the end until the text fits with 8 pixels to spare. A column
  // narrower than that loses the whole text and keeps only the dots.
  while (!text.IsEmpty() && pDC->GetTextExtent(text).cx > nWidth - 8) {
    text.Delete(text.GetLength() - 1, 1);
    cut = true;
  }
  if (cut) {
    // One more character makes some room for the dots.
    if (!text.IsEmpty()) text.Delete(text.GetLength() - 1, 1);
    text += "...";
  }
  rect.right = rect.left + nWidth - 4;
  UINT format = DT_VCENTER | DT_SINGLELINE;
  if (nAlign == 2)
    format |= DT_CENTER;
  else if (nAlign != 0)
    format |= DT_RIGHT;
  if (!text.IsEmpty() && rect.right > rect.left) pDC->DrawText(text, &rect, format);
}

void CNewTreeListCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect clip;
  dc.GetClipBox(&clip);
  CRgn region;
  region.CreateRectRgnIndirect(&clip);
  dc.SelectClipRgn(&region);
  // Everything painted from here on is shifted sideways by m_nOffset, including the tree's own
  // output.
  dc.SetViewportOrg(m_nOffset, 0);
  // The native tree paints first; the gradient then covers its lines and buttons.
  DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
  CRect client;
  GetClientRect(&client);
  // The width makes up for the shift: with a client width of 300 and an offset of -50, 350 pixels
  // are filled and still reach the right edge.
  FillGradient(&dc, CRect(0, 0, client.Width() - m_nOffset, client.Height()));

  LOGFONT lf{};
  CFont* current = GetFont();
  HGDIOBJ source = current && current->GetSafeHandle() ? current->GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT);
  ::GetObject(source, sizeof lf, &lf);
  CFont normal, bold;
  normal.CreateFontIndirect(&lf);
  lf.lfWeight = 700;
  bold.CreateFontIndirect(&lf);
  CFont* old = dc.SelectObject(&normal);

  const int firstWidth = GetColumnWidth(0);
  HTREEITEM item = GetFirstVisibleItem();
  // The visible count covers fully visible rows only; one more takes in a row cut off at the
  // bottom.
  for (UINT n = 0; item && n < GetVisibleCount() + 1; ++n, item = GetNextVisibleItem(item)) {
    TreeListItem* rec = GetRecord(item);
    if (!rec) continue;
    HTREEITEM parent = GetParentItem(item);
    TreeListItem* parentRec = GetRecord(parent);
    // Parents are drawn above their children, so the flag travels down the branch in one pass. It
    // is stored in the child's record and stays there.
    if (parentRec && parentRec->m_bParentAligned) rec->m_bParentAligned = TRUE;

    CRect label, row;
    GetItemRect(item, &label, TRUE);
    GetItemRect(item, &row, FALSE);
    // With several columns the row starts no later than the end of column 0, so a deeply indented
    // item still gets its highlight under the other columns.
    row.left = m_nColumns >= 2 ? std::min<LONG>(label.left, firstWidth) : label.left;
    row.right = m_nColumnsWidth;
    if (rec->m_bParentAligned) {
      CRect parentLabel;
      if (parent && GetItemRect(parent, &parentLabel, TRUE))
        row.left = parentLabel.left;
      else
        row.left = label.left;
    }

    bool selected = (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    if (selected) {
      CBrush highlight(::GetSysColor(COLOR_HIGHLIGHT));
      dc.FillRect(&row, &highlight);
      dc.DrawFocusRect(&row);
      dc.SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetBkMode(TRANSPARENT);
      if (rec->m_bParentAligned) {
        CBrush window(::GetSysColor(COLOR_WINDOW));
        dc.FillRect(&row, &window);
      }
      dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
      dc.SetTextColor(rec->m_crText);
    }
    if (rec->m_bBold) dc.SelectObject(&bold);

    // The width is what is left of column 0: with a column of 200 and row.left 40, text starts at
    // 42 and gets 158 pixels, ending at the column's edge.
    DrawItemText(&dc, rec->GetSubstring(0), CRect(row.left + 2, row.top, firstWidth, row.bottom),
                 firstWidth - row.left - 2, rec->m_bParentAligned ? 1 : GetColumnAlign(0));
    int x = 0;
    for (int c = 1; c < m_nColumns; ++c) {
      // Adds the widths of the columns before c: for widths 100, 50 and 70, column 2 starts at
      // 150.
      x += GetColumnWidth(c - 1);
      int width = GetColumnWidth(c);
      DrawItemText(&dc, rec->GetSubstring(c), CRect(x, row.top, x + width, row.bottom), width, GetColumnAlign(c));
    }

    if (rec->m_bBold) dc.SelectObject(&normal);
    if (!selected) dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));

    // A number outside the array, or an empty slot, means no picture. A valid one is drawn to the
    // left of the row, standing on its bottom edge.
    if (rec->m_nImage >= 0 && rec->m_nImage < m_nImages && m_ppImages && m_ppImages[rec->m_nImage]) {
      Gdiplus::Image* image = m_ppImages[rec->m_nImage];
      int w = static_cast<int>(image->GetWidth()), h = static_cast<int>(image->GetHeight());
      Gdiplus::Graphics g(dc.m_hDC);
      g.DrawImage(image, static_cast<int>(row.left) - w, static_cast<int>(row.bottom) - h, w, h);
    }
  }
  // The old font goes back before normal and bold are destroyed, since a font must not be deleted
  // while selected into a DC.
  dc.SelectObject(old);
}

// ---- Mouse ----

void CNewTreeListCtrl::ToggleItem(HTREEITEM hItem) {
  if (!hItem) return;
  TreeListItem* rec = GetRecord(hItem);
  // Only pictures 0 and 1 act as the closed and open signs; items with another picture do not
  // toggle here.
  if (!rec || (rec->m_nImage != 0 && rec->m_nImage != 1)) return;
  if (ItemHasChildren(hItem)) {
    // The state is read before the toggle, so an expanded item gets 0, the picture for the closed
    // state it is about to enter.
    rec->m_nImage = (GetItemState(hItem, TVIS_EXPANDED) & TVIS_EXPANDED) ? 0 : 1;
    Expand(hItem, TVE_TOGGLE);
  }
  CRect r;
  GetItemRect(hItem, &r, TRUE);
  // The label rectangle leaves out the picture drawn to its left, so the area to repaint is
  // widened on that side.
  r.left -= 60;
  InvalidateRect(&r, TRUE);
}

void CNewTreeListCtrl::OnLButtonDown(UINT, CPoint point) {
  UINT flags = 0;
  HTREEITEM hit = HitTest(point, &flags);
  if (hit && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT | TVHT_ONITEM))) SelectItem(hit);
  // Buttons belong to column 0; without columns the whole width counts as that column.
  if (m_nColumns == 0 || point.x < GetColumnWidth(0)) {
    UINT buttonFlags = 0;
    // The shift that OnPaint applies is taken off again to get the tree's own coordinates.
    HTREEITEM button = HitTest(CPoint(point.x - m_nOffset, point.y), &buttonFlags);
    if (buttonFlags & TVHT_ONITEMBUTTON) ToggleItem(button);
  }
  // The base handler is not called on a press, so the focus has to be set here.
  SetFocus();
  // The window above the frame is told of the click by a plain message without position or flags.
  if (CWnd* panel = FrameParent()) panel->SendMessage(WM_LBUTTONUP, 0, 0);
}

void CNewTreeListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
  // Past column 0 the tree's own double-click handling is left out.
  if (m_nColumns == 0 || point.x < GetColumnWidth(0)) CTreeCtrl::OnLButtonDblClk(flags, point);
  SetFocus();
  ToggleItem(HitTest(point));
  if (CWnd* frame = GetParent()) frame->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
}

void CNewTreeListCtrl::OnLButtonUp(UINT flags, CPoint point) {
  CTreeCtrl::OnLButtonUp(flags, point);
  if (CWnd* panel = FrameParent()) panel->SendMessage(WM_LBUTTONUP, 0, 0);
}

int CNewTreeListCtrl::OnCreate(LPCREATESTRUCT cs) { return CTreeCtrl::OnCreate(cs) == -1 ? -1 : 0; }

void CNewTreeListCtrl::OnDestroy() {
  // Records go while the window is being destroyed; the destructor later finds an empty set, or
  // frees what remains if this handler never ran.
  FreeAllRecords();
  CTreeCtrl::OnDestroy();
}
