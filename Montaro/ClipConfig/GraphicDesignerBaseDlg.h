// CGraphicDesignerBaseDlg: the base of the canvases on which the user moves, resizes and (on a
// rotatable canvas) rotates rectangular objects with the mouse. The canvas does not own its
// objects: the owner fills m_arrRects with pointers to each object's position (a StoredRectF in percent
// of m_rcCanvas) and, for a rotatable canvas, m_arrAngles with pointers to each object's angle in
// degrees (clockwise on the screen). Drags write straight back through the pointers; after a move
// or resize the parent gets UM_CANVAS_OBJECT_CHANGED. Derived classes map WM_MOUSEMOVE,
// WM_LBUTTONDOWN and WM_LBUTTONUP to the virtual handlers and call the drawing operations from
// their own paint code.
#pragma once

#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

// wParam = index of the selected object; lParam = pointer to its StoredRectF, already rewritten.
#define UM_CANVAS_OBJECT_CHANGED (WM_USER + 6001)

class CGraphicDesignerBaseDlg : public CDialog {
 public:
  CGraphicDesignerBaseDlg(UINT nIDTemplate, CWnd* pParent);
  ~CGraphicDesignerBaseDlg() override = default;

  CRect m_rcFrame;
  CRect m_rcLastDrawn;
  int m_nAngle = 0;
  int m_nDragAngle = 0;
  CRect m_rcHandles[8];
  BOOL m_bTracking = FALSE;
  int m_nHitMask = 0;  // 0x10 top, 0x1 left, 0x100 right, 0x1000 bottom; 0 = the whole frame
  CPoint m_ptLast;
  CArray<StoredRectF*> m_arrRects;  // owner: the project records' position rectangles
  CArray<int32_t*> m_arrAngles;
  int m_nSelected = 0;
  BOOL m_bEnabled = TRUE;
  Gdiplus::Image* m_pRotateImage = nullptr;  // owner's; none = no rotate handle
  BOOL m_bRotatable = FALSE;
  BOOL m_bRotating = FALSE;
  BOOL m_bModified = FALSE;
  CRect m_rcRotateHandle;
  CRect m_rcRotateShown;
  CRect m_rcCanvas;

  virtual void OnMouseMove(UINT nFlags, CPoint point);
  virtual void OnLButtonDown(UINT nFlags, CPoint point);
  virtual void OnLButtonUp(UINT nFlags, CPoint point);
  virtual void ResetSelection();

  void DrawAllFrames(CDC* pDC);
  void DrawSelection(CDC* pDC);
  void DrawFrame(CRect frame, CRect handles[8], int angle, CDC* pDC);
  void MakeHandles(CRect frame, CRect handles[8]);
  int HitHandleMask(CPoint point);
  BOOL HitTestRotated(CPoint point, CRect rect, CPoint centre, int angle, POINT* corners = nullptr);
  void GetRotateHandleAnchor(CPoint* anchor, CRect frame, CPoint centre, int angle);
  void ChangeSelection(int oldIndex, int newIndex);
  // Draws the turned rectangle's outline with a 1-pixel green pen and returns its region (owned by
  // the caller; delete with DeleteObject).
  HRGN CreateRotatedOutline(CRect rect, CPoint centre, int angle);
  void DrawRotateMark(CDC* pDC, CRect rect, int angle);

  // The pixel rectangle of object i (a RectF with no area counts as 100 x 100 percent).
  CRect ObjectPixelRect(int index) const;
  // The angle of object i on a rotatable canvas, else 0.
  int ObjectAngle(int index) const;

  // The angle of (dx, dy) in truncated degrees, 0..360, with the quadrant correction of the
  // turning steps.
  static int CornerAngle(double dx, double dy);
  // The four corners (top-left, top-right, bottom-right, bottom-left) turned by angle about centre.
  static void TurnCorners(CRect rect, CPoint centre, int angle, POINT out[4]);

 private:
  int ObjectCount() const { return static_cast<int>(m_arrRects.GetSize()); }
  BOOL HitZone(CPoint point, const CRect& zone);
};
