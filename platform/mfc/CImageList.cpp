/*
 * Wraps image list handles in objects that either own them or only lend access. Create and Attach
 * put a handle into an empty object, which then owns it until Detach or DeleteImageList.
 * FromHandle serves handles that belong to someone else, from a map kept for each thread whose
 * objects let go of the handle before they are deleted. The drawing and drag functions pass their
 * arguments on to the ImageList_ functions after dealing with null pointers.
 */
#include "platform/mfc/CImageList.h"

#include <map>
#include <memory>

#include "platform/mfc/CWnd.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {

// Temporary objects of FromHandle, one per handle and thread, kept while the thread runs; they
// never own their lists.
struct Release {
  void operator()(CImageList* list) const {
    // Needed first, because the destructor would otherwise destroy a list that belongs to someone
    // else.
    list->Detach();
    delete list;
  }
};

CImageList* TemporaryFor(HIMAGELIST list) {
  thread_local std::map<HIMAGELIST, std::unique_ptr<CImageList, Release>> temps;
  auto& slot = temps[list];
  if (!slot) slot.reset(new CImageList);
  // Set on each call and not just for a new object: a caller may have detached the temporary
  // object since, which leaves it in the map with a null handle.
  slot->m_hImageList = list;
  return slot.get();
}

}  // namespace

CImageList* CImageList::FromHandle(HIMAGELIST list) { return list ? TemporaryFor(list) : nullptr; }

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(CImageList* other) { return other ? Attach(ImageList_Duplicate(other->m_hImageList)) : FALSE; }

BOOL CImageList::Attach(HIMAGELIST list) {
  // Refusing a second handle keeps the first from being lost; a null one means that the creating
  // call failed.
  if (!list || m_hImageList) return FALSE;
  m_hImageList = list;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  return ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask) {
  // Returns the index of the first new picture. A missing bitmap gives -1, the same as a failed
  // ImageList_Add; a missing mask is allowed.
  return bitmap ? ImageList_Add(m_hImageList, *bitmap, mask ? static_cast<HBITMAP>(*mask) : nullptr) : -1;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  return bitmap ? ImageList_AddMasked(m_hImageList, *bitmap, mask) : -1;
}

BOOL CImageList::Replace(int index, CBitmap* bitmap, CBitmap* mask) {
  return bitmap ? ImageList_Replace(m_hImageList, index, *bitmap, mask ? static_cast<HBITMAP>(*mask) : nullptr) : FALSE;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style) {
  return dc ? ImageList_Draw(m_hImageList, index, dc->GetSafeHdc(), p.x, p.y, style) : FALSE;
}

BOOL CImageList::DragEnter(CWnd* lock, CPoint point) {
  // `point` is relative to the locked window, or to the screen when `lock` is null. DragLeave
  // should be given the same window.
  return ImageList_DragEnter(lock ? lock->GetSafeHwnd() : nullptr, point.x, point.y);
}

BOOL CImageList::DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->GetSafeHwnd() : nullptr); }

CImageList* CImageList::GetDragImage(LPPOINT point, LPPOINT hotSpot) {
  return FromHandle(ImageList_GetDragImage(point, hotSpot));
}
