// CPlayCtrlDlg: a play-control dialog that holds as many button rectangles as the play window
// has transport buttons. It has no behaviour of its own: the play window draws its own buttons.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_PLAYCTRL 349

class CPlayCtrlDlg : public CDialog {
 public:
  explicit CPlayCtrlDlg(CWnd* pParent = nullptr);

  CRect m_rcClient;
  CRect m_rcPanel;
  CRect m_rcTime;
  CRect m_rcButtons[6];

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};
