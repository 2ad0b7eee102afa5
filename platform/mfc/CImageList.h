// CImageList: an image list of the window layer owned by an object (deleted with it unless
// detached), and the drag image of the desktop through its static members.
#pragma once

#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CObject.h"
#include "platform/user/CommCtrl.h"

class CWnd;

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  CImageList() = default;
  ~CImageList() override { DeleteImageList(); }
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT: as in MFC
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // A temporary object for a handle that has no object of its own.
  static CImageList* FromHandle(HIMAGELIST list);

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // A copy of another list's pictures.
  BOOL Create(CImageList* other);
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
  BOOL GetImageInfo(int index, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, index, info); }
  COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }

  int Add(CBitmap* bitmap, CBitmap* mask);
  int Add(CBitmap* bitmap, COLORREF mask);
  int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
  BOOL Replace(int index, CBitmap* bitmap, CBitmap* mask);
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  // A new icon of picture `index`; the caller destroys it (DestroyIcon).
  HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }

  BOOL Draw(CDC* dc, int index, POINT p, UINT style);

  // Dragging: picture `index` with its hot spot; the static members move the one drag image.
  BOOL BeginDrag(int index, CPoint hotSpot) { return ImageList_BeginDrag(m_hImageList, index, hotSpot.x, hotSpot.y); }
  static BOOL DragEnter(CWnd* lock, CPoint point);
  static BOOL DragMove(CPoint point) { return ImageList_DragMove(point.x, point.y); }
  static BOOL DragLeave(CWnd* lock);
  static void EndDrag() { ImageList_EndDrag(); }
  static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
  static CImageList* GetDragImage(LPPOINT point, LPPOINT hotSpot);
};
