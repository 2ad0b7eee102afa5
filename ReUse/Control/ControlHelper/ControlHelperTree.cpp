// The tree helpers of CControlHelper.
#include <cstring>

#include "ReUse/Control/ControlHelper/ControlHelper.h"

BOOL CControlHelper::CopyTree(CTreeCtrl* pSrc, CTreeCtrl* pDst) {
  if (!pSrc || !pDst) return FALSE;
  // The copies go under the target's first root item; in an empty tree the null parent makes them
  // root items.
  HTREEITEM parent = pDst->GetRootItem();
  for (HTREEITEM item = pSrc->GetRootItem(); item; item = pSrc->GetNextSiblingItem(item))
    CopyTreeItem(item, pSrc, parent, pDst, TRUE);
  return TRUE;
}

HTREEITEM CControlHelper::CopyTreeItem(HTREEITEM hItem, CTreeCtrl* pSrc, HTREEITEM hNewParent, CTreeCtrl* pDst,
                                       BOOL bRecursive) {
  if (!pSrc || !pDst || !hItem) return nullptr;
  const char* data = reinterpret_cast<const char*>(pSrc->GetItemData(hItem));
  HTREEITEM made = pDst->InsertItem(pSrc->GetItemText(hItem), hNewParent ? hNewParent : TVI_ROOT, TVI_LAST);
  if (!made) return nullptr;
  // An item without data gets an allocated empty text, so the owner can release the data of every
  // copy in the same way with delete[].
  size_t length = data ? std::strlen(data) : 0;
  char* copy = new char[length + 1];
  if (length) std::memcpy(copy, data, length);
  copy[length] = '\0';
  pDst->SetItemData(made, reinterpret_cast<DWORD_PTR>(copy));
  // Children are copied under the new item, and inserting each one last keeps the order of
  // siblings.
  if (bRecursive)
    for (HTREEITEM child = pSrc->GetChildItem(hItem); child; child = pSrc->GetNextSiblingItem(child))
      CopyTreeItem(child, pSrc, made, pDst, TRUE);
  return made;
}
