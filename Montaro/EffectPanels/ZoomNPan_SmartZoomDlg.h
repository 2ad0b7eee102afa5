// CZoomNPan_SmartZoomDlg: the "Smart Zooming" dialog; its check boxes are shown and kept nowhere.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_ZOOMNPAN_SMARTZOOM 207

class CZoomNPan_SmartZoomDlg : public CDialog {
 public:
  explicit CZoomNPan_SmartZoomDlg(CWnd* pParent = nullptr) : CDialog(IDD_ZOOMNPAN_SMARTZOOM, pParent) {}

 protected:
  void OnOK() override {
    UpdateData(TRUE);
    CDialog::OnOK();
  }
};
