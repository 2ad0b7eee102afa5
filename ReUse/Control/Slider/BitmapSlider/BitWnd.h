// CBitWnd: a small child window that shows one frame of a bitmap strip (normal, hover, pressed),
// follows hover and presses, and can relay its mouse messages to its parent.
#pragma once

#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "platform/mfc/CWnd.h"

class CBitWnd : public CWnd {
 public:
  CBitWnd() = default;
  ~CBitWnd() override;

  BOOL Create(DWORD style, CWnd* pParent, UINT nID);
  BOOL LoadBitmap(UINT nBitmapID, int nFrameWidth, int nFrameHeight);
  BOOL SetItem(CBitItem* item);
  void SetForwardMouse(BOOL forward) { m_bForwardMouse = forward; }
  void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }

  int m_nFrame = 0;  // 0 normal, 1 hover, 2 pressed
  CBitItem* m_pItem = nullptr;
  HCURSOR m_hCursor = nullptr;
  BOOL m_bChecked = FALSE;
  BOOL m_bToggle = FALSE;
  BOOL m_bForwardMouse = FALSE;
  BOOL m_bTracking = FALSE;
  BOOL m_bOwnItem = FALSE;
  BOOL m_bCommandOnDown = FALSE;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg LRESULT OnMouseHover(WPARAM, LPARAM);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  int FrameCount() const { return m_pItem ? m_pItem->m_nFrameCount : 0; }
  void SizeToFrame();
  void Forward(UINT message, UINT flags, CPoint point);
  void SendCommand();
};
