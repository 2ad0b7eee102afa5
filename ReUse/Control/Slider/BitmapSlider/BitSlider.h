// CBitSlider: a trackbar whose painting is replaced: a dark-grey background, a rounded channel
// filled in light green left of the thumb, and the thumb as a small child window (CBitWnd) showing
// frames of a bitmap strip. Every position change made with the mouse, and every SetPosNotify,
// is reported to the parent with UM_SLIDER_POS_CHANGED (wParam the notify id, lParam the position).
#pragma once

#include "ReUse/Control/Slider/BitmapSlider/BitWnd.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CommonControls.h"

#define UM_SLIDER_POS_CHANGED (WM_USER + 6296)

class CBitSlider : public CSliderCtrl {
 public:
  CBitSlider() = default;
  ~CBitSlider() override;

  void SetNotifyId(int id) { m_nNotifyId = id; }
  void SetCursor(HCURSOR cursor);
  void SetThumbItem(CBitItem* item);
  void LoadThumb(UINT nBitmapID, int nWidth, int nHeight);
  void SetChannelItems(CBitItem* pFirst, CBitItem* pSecond);
  void LoadChannelItems(UINT idFirst, UINT idSecond);
  void FreeChannelItems();
  void SetThumbOffset(int offset) { m_nThumbOffset = offset; }
  void SetPosNotify(int pos);
  void SetBuddyLabel(HWND label) { m_hBuddyLabel = label; }
  void SetFillImage(Gdiplus::Image* image) { m_pFillImage = image; }
  void SetChannelImage(Gdiplus::Image* image) { m_pChannelImage = image; }
  void LoadFillImage(const WCHAR* path);
  void LoadChannelImage(const WCHAR* path);
  void UpdatePosText();
  void DrawSlider(CDC* pDC, BOOL bMoveThumb);
  void GetBitmapThumbRect(CRect* out);
  BOOL PreTranslateMessage(MSG* msg) override;

  Gdiplus::Color m_channelColor{255, 157, 157, 157};
  Gdiplus::Color m_fillColor{0xFF90EE90};
  Gdiplus::Color m_backColor{255, 117, 117, 117};
  CBitWnd m_thumb;
  CBitItem* m_pSecondChannelItem = nullptr;
  CBitItem* m_pFirstChannelItem = nullptr;
  HCURSOR m_hCursor = nullptr;
  Gdiplus::Image* m_pFillImage = nullptr;
  Gdiplus::Image* m_pChannelImage = nullptr;
  BOOL m_bOwnChannelItems = FALSE;
  int m_nThumbOffset = 0;
  CToolTipCtrl m_tooltip;
  HWND m_hBuddyLabel = nullptr;
  int m_nNotifyId = 0;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  void FinishThumbSetup();
  void ReportPosition();
  // The images loaded from files by LoadFillImage / LoadChannelImage belong to the slider.
  Gdiplus::Image* m_pOwnedFill = nullptr;
  Gdiplus::Image* m_pOwnedChannel = nullptr;
};
