// CSelectTextEffectDlg: the "Select Text Effect" pop-up (dialog 267), a caption over the
// application's two-colour gradient. No window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_SELECT_TEXT_EFFECT 267

class CSelectTextEffectDlg : public CDialog {
 public:
  explicit CSelectTextEffectDlg(CWnd* pParent = nullptr) : CDialog(IDD_SELECT_TEXT_EFFECT, pParent) {}
  ~CSelectTextEffectDlg() override = default;

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
