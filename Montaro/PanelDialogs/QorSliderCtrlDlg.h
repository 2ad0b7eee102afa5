// CQorSliderCtrlDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_QORSLIDERCTRLDLG 269

class CQorSliderCtrlDlg : public CDialog {
 public:
  explicit CQorSliderCtrlDlg(CWnd* pParent = nullptr);
  ~CQorSliderCtrlDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
};
