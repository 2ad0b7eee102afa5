// CCropImageConfigDlg: the child canvas of the clip video configuration on which the user sets the
// clip's crop rectangle by moving and resizing one frame over a still picture of the clip. The
// owner puts a pointer to the crop RectF (percent of the frame) into m_arrRects, sets m_pPicture,
// creates the window and receives UM_CANVAS_OBJECT_CHANGED after each move or resize.
#pragma once

#include "Montaro/ClipConfig/GraphicDesignerBaseDlg.h"

#define IDD_CROPIMAGECONFIGDLG 372

class CCropImageConfigDlg : public CGraphicDesignerBaseDlg {
 public:
  explicit CCropImageConfigDlg(CWnd* pParent = nullptr);
  ~CCropImageConfigDlg() override;

  CRect m_rcCaption;
  CString m_strCaption;
  Gdiplus::Image* m_pPicture = nullptr;  // owner's

  BOOL OnInitDialog() override;
  void OnMouseMove(UINT nFlags, CPoint point) override;
  void OnLButtonDown(UINT nFlags, CPoint point) override;
  void OnLButtonUp(UINT nFlags, CPoint point) override;

  // The background, the picture, the crop frame and the caption.
  void PaintCanvas(CDC* pDC);
  // The caption and the canvas rectangle from the client size.
  void LayoutCanvas();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
