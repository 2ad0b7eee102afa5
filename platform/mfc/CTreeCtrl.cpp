/*
 * Holds the tree members that need more than one plain message: they fill a TVITEM or similar
 * record, send it through the pointer overloads in the header, and unpack the answer. The mask in
 * each record says which fields count, so the others may stay zero.
 */
#include "platform/mfc/CTreeCtrl.h"

#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM lParam, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = mask;
  insert.item.pszText = const_cast<LPSTR>(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  insert.item.state = state;
  insert.item.stateMask = stateMask;
  insert.item.lParam = lParam;
  return InsertItem(&insert);
}

// Fields whose bit is missing from mask are ignored by the control, which lets the one-purpose
// setters pass zeros and null for the rest.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCTSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM lParam) {
  TVITEM it{};
  it.hItem = item;
  it.mask = mask;
  it.pszText = const_cast<LPSTR>(text);
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = lParam;
  return SetItem(&it);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  // Grows the buffer until the text fits.
  for (int size = 256;; size *= 2) {
    std::vector<char> buf(static_cast<size_t>(size), '\0');
    TVITEM it{};
    it.hItem = item;
    it.mask = TVIF_TEXT;
    it.pszText = buf.data();
    it.cchTextMax = size;
    if (!GetItem(&it)) return CString();
    // Text that comes near the buffer's end may have been cut, so it is read again at double the
    // size. With 256 bytes, up to 251 characters are accepted and 252 lead to a retry with 512. At
    // 1 << 24 bytes the loop stops and returns what it has.
    if (strlen(buf.data()) + 4 < static_cast<size_t>(size) || size >= (1 << 24)) return CString(buf.data());
  }
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEM it{};
  it.hItem = item;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  if (!GetItem(&it)) return FALSE;
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return TRUE;
}

// Zero means either that the item holds zero or that the query failed.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEM it{};
  it.hItem = item;
  it.mask = TVIF_PARAM;
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEM it{};
  it.hItem = item;
  it.mask = TVIF_CHILDREN;
  return GetItem(&it) && it.cChildren != 0;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  // TVM_GETITEMRECT takes the item handle from the start of the same RECT that it fills with the
  // answer, so the handle must be written there before sending.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = point;
  HTREEITEM item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}

// Returns the list that was set before, wrapped by FromHandle; a null list removes the current
// one.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(
      TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr))));
}
