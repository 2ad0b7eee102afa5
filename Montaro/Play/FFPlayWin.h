// CFFPlayWin: the child window of the play window into which the external player helper draws
// its video. It only paints its background.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_FFPLAYWIN 196

class CFFPlayWin : public CDialog {
 public:
  explicit CFFPlayWin(CWnd* pParent = nullptr);

  COLORREF m_crBackground = 0x404040;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
