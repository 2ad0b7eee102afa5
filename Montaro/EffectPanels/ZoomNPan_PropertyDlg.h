// CZoomNPan_PropertyDlg: the zoom type's page of the effect property dialog, with the zoom rate
// and tilt as texts.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_ZOOMNPAN_PROPERTY 206
#define IDC_ZOOM_RATE 6617
#define IDC_ZOOM_TILT 6624

class CZoomNPan_PropertyDlg : public CDialog {
 public:
  explicit CZoomNPan_PropertyDlg(CWnd* pParent = nullptr) : CDialog(IDD_ZOOMNPAN_PROPERTY, pParent) {}

  CString m_strRate;
  CString m_strTilt;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
};
