/*
 * The members here pack their arguments into the structures the list view messages expect and
 * unpack the answers; the items themselves live in the control. Owner-draw requests, which go to
 * the parent window, arrive back through OnChildNotify and end in the virtual DrawItem and
 * MeasureItem.
 */
#include "ReUse/Control/Support/ListCtrls.h"

#include <vector>

#include "ReUse/Control/Support/ImageList.h"

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Returning TRUE marks the message as handled; everything else keeps the base class's treatment.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMN c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.fmt = format;
  c.pszText = const_cast<LPSTR>(heading ? heading : "");
  // -1 means not given: the mask bit stays off and the control does not read the field.
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(col, &c);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header) return nullptr;
  CWnd* held = CWnd::FromHandlePermanent(header);
  // A header object the program attached itself is preferred, so that its overrides and state are
  // the ones the caller gets.
  if (held && held->IsKindOf(RUNTIME_CLASS(CHeaderCtrl))) return static_cast<CHeaderCtrl*>(held);
  if (!m_headerView) m_headerView = std::make_unique<HeaderView>();
  // The handle is set on each call because the one view object is reused; it belongs to the list
  // and must not be deleted by the caller.
  m_headerView->m_hWnd = header;
  return m_headerView.get();
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.iItem = item;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  return InsertItem(&it);
}

int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = item;
  it.iImage = image;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  return InsertItem(&it);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  // Grows the buffer until the text fits.
  for (int size = 256;; size *= 4) {
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    int n = GetItemText(item, subItem, buffer.data(), size);
    // A result of size - 1 characters may have been cut off, so the text is fetched again with
    // 1024, 4096 and so on. The growth ends at 1 << 24 bytes, where the text is returned as it is.
    if (n < size - 1 || size >= (1 << 24)) return CString(buffer.data());
  }
}

int CListCtrl::GetItemText(int item, int subItem, LPTSTR text, int max) const {
  if (!text || max <= 0) return 0;
  LVITEM it{};
  it.iSubItem = subItem;
  it.pszText = text;
  it.cchTextMax = max;
  text[0] = '\0';
  // The item index travels in wParam; the structure names only the sub-item and the buffer.
  return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
  LVITEM it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  // A failed lookup gives 0, which the caller cannot tell from stored data of 0.
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEM it{};
  it.state = state;
  it.stateMask = mask;
  return SetItemState(item, &it);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int first = GetNextItem(-1, LVNI_SELECTED);
  // A position is the index plus one, so that item 0 does not look like the null that means no
  // selection.
  return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int item = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  // The next item is looked up before this one is returned. With items 2 and 5 selected, position
  // 3 returns 2 and becomes 6, then returns 5 and becomes null. Deleting the returned item shifts
  // the later indices, and the stored position does not follow.
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(next) + 1);
  return item;
}

BOOL CListCtrl::GetCheck(int item) const {
  // State image 2 is the ticked box, 1 the empty one (0: no box yet).
  return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  // The mask limits the change to the check box, so selection and focus stay as they are.
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2u : 1u), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The message takes the wanted part of the item in the left field and then overwrites it with
  // the result.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, CRect& rect) const {
  // On input, left carries the wanted part and top the sub-item index. The caller's rect is
  // written only on success.
  RECT r{code, subItem, 0, 0};
  BOOL ok = static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)));
  if (ok) rect = r;
  return ok;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  // The handle of a created list is its own address, which is why the previous list can be cast
  // back to an object. A null or not yet created list sends null.
  HANDLE handle = list ? list->GetSafeHandle() : nullptr;
  return reinterpret_cast<CImageList*>(
      SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(handle)));
}
