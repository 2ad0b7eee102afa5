/*
 * Carries the parts of the list view and header wrappers that do more than send one message. Calls
 * with loose arguments are packed into an LVITEM or LVCOLUMN and passed to the overload that sends
 * the structure. Owner-draw messages reflected by the parent are unpacked in OnChildNotify and
 * reach the virtual DrawItem and MeasureItem. Walking the selection keeps its whole state in the
 * caller's POSITION, while the header objects made on demand live in a map for each thread.
 */
#include "platform/mfc/CListCtrl.h"

#include <map>
#include <memory>
#include <vector>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only WM_DRAWITEM is taken over here; returning TRUE reports it as handled, and `result` is
  // left untouched.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The list view also answers WM_MEASUREITEM, which asks for the row height of an owner-drawn
  // list.
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int subItem) {
  LVCOLUMN column{};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = const_cast<LPSTR>(heading);
  column.fmt = format;
  // -1 means not given: the bit stays out of the mask, so the control ignores the field and uses
  // its own default. A width of 0 is passed on as a real width.
  if (width != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = width;
  }
  if (subItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = subItem;
  }
  return InsertColumn(col, &column);
}

// Returns null when the control has no header. The object belongs either to whoever subclassed the
// header or to the map below, so the caller must not delete it.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header) return nullptr;
  // The header's own object when it was subclassed by one, a temporary object otherwise.
  if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header))) return own;
  struct Release {
    void operator()(CHeaderCtrl* h) const {
      // Cleared before the delete so that the CWnd destructor finds no window to act on; the
      // header belongs to the list view.
      h->m_hWnd = nullptr;
      delete h;
    }
  };
  thread_local std::map<HWND, std::unique_ptr<CHeaderCtrl, Release>> temps;
  auto& slot = temps[header];
  if (!slot) slot.reset(new CHeaderCtrl);
  slot->m_hWnd = header;
  return slot.get();
}

namespace {

// Fills in all the fields whether they are used or not; `mask` tells the control which ones count.
// The const_cast is needed because LVITEM serves for reading and writing alike, so its text
// pointer is not const.
LVITEM MakeItem(UINT mask, int item, int subItem, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lParam) {
  LVITEM it{};
  it.mask = mask;
  it.iItem = item;
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text);
  it.iImage = image;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = lParam;
  return it;
}

}  // namespace

int CListCtrl::InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam) {
  LVITEM it = MakeItem(mask, item, 0, text, image, state, stateMask, lParam);
  return InsertItem(&it);
}

BOOL CListCtrl::SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask,
                        LPARAM lParam) {
  LVITEM it = MakeItem(mask, item, subItem, text, image, state, stateMask, lParam);
  return SetItem(&it);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  // Grows the buffer until the text fits.
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(static_cast<size_t>(size), '\0');
    int n = GetItemText(item, subItem, buf.data(), size);
    // A count of size - 1 may mean that the text was cut, so it is read again with twice the room:
    // 255 characters fill the 256-byte buffer, and the pass with 512 confirms them. Growth ends at
    // 1 << 24 bytes, where the text is returned as far as it fitted.
    if (n < size - 1 || size >= (1 << 24)) return CString(buf.data());
  }
}

int CListCtrl::GetItemText(int item, int subItem, LPTSTR text, int max) const {
  LVITEM it{};
  it.iSubItem = subItem;
  it.pszText = text;
  it.cchTextMax = max;
  // The row travels in wParam, so iItem in the structure is left at 0.
  return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
  LVITEM it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  // 0 can mean a failed read as well as a stored 0.
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEM it{};
  it.state = state;
  // Only the bits in `mask` change. With LVIS_SELECTED as the mask, a state of 0 deselects the row
  // and leaves its focus alone.
  it.stateMask = mask;
  return SetItemState(item, &it);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  int first = GetNextItem(-1, LVNI_SELECTED);
  // Without the + 1, row 0 would become a null position and look like the end.
  return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}

// Returns the row in `pos` and looks up the one after it at the same time. With rows 2 and 5
// selected, `pos` comes in as 3, the result is 2 and `pos` becomes 6; the next call returns 5 and
// sets it to null. As the next row is already stored, the caller may deselect the returned one,
// but deleting rows shifts the numbers that `pos` relies on.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int item = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  int next = GetNextItem(item, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(next + 1));
  return item;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The message takes its input in the result structure: `left` says which part of the row is
  // wanted (LVIR_BOUNDS and the like) and is then overwritten.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, CRect& rect) const {
  // As in GetItemRect the rectangle carries the input, here the column in `top` and the wanted
  // part in `left`.
  rect.top = subItem;
  rect.left = code;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = point;
  int item = HitTest(&info);
  // `flags` tells why there was no row, or which part of one was hit; pass null if that does not
  // matter.
  if (flags) *flags = info.flags;
  return item;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
      LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}
