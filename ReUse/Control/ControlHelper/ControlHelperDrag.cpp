// The drag image of CControlHelper: a picture that follows the mouse across all windows of the
// desktop while the caller drives the drag from its own mouse handlers.
#include "ReUse/Control/ControlHelper/ControlHelper.h"

CWnd* g_pDragWnd = nullptr;
CImageList* g_pDragImages = nullptr;
BOOL g_bDragging = FALSE;

CWnd* CControlHelper::BeginDragImage(CWnd* pWnd, CImageList* pImages, int x, int y) {
  g_pDragWnd = pWnd;
  g_pDragImages = pImages;
  if (pImages) {
    pImages->BeginDrag(0, CPoint(-10, -14));
    CImageList::DragEnter(CWnd::GetDesktopWindow(), CPoint(x, y));
  }
  g_bDragging = TRUE;
  CWnd* parent = pWnd ? pWnd->GetParent() : nullptr;
  return parent ? parent->SetCapture() : CWnd::GetCapture();
}

void CControlHelper::MoveDragImage(POINT pt) {
  if (!g_bDragging) return;
  CImageList::DragMove(pt);
  // The picture is hidden while the window under the point is looked up, so that it is not the
  // picture's own window that is found.
  CImageList::DragShowNolock(FALSE);
  g_pDragWnd = CWnd::WindowFromPoint(pt);
  ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
  CImageList::DragShowNolock(TRUE);
}

BOOL CControlHelper::EndDragImage(POINT pt) {
  if (!g_bDragging) return FALSE;
  ::ReleaseCapture();
  g_bDragging = FALSE;
  CImageList::DragLeave(CWnd::GetDesktopWindow());
  CImageList::EndDrag();
  delete g_pDragImages;
  g_pDragImages = nullptr;
  // Only a window with a list object of the program counts; a bare list view window does not.
  CWnd* under = CWnd::FromHandlePermanent(::WindowFromPoint(pt));
  return under && under->IsKindOf(RUNTIME_CLASS(CListCtrl)) ? TRUE : FALSE;
}

BOOL CControlHelper::IsDraggingImage() { return g_bDragging; }

void CControlHelper::ResetDragImage() { g_bDragging = FALSE; }
