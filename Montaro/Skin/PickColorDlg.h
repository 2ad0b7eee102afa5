// CPickColorDlg: a dialog on the empty template 278 whose OK does nothing; kept for the windows
// that may take it up.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_PICKCOLOR 278

class CPickColorDlg : public CDialog {
 public:
  explicit CPickColorDlg(CWnd* pParent = nullptr) : CDialog(IDD_PICKCOLOR, pParent) {}

 protected:
  void OnOK() override;
};
