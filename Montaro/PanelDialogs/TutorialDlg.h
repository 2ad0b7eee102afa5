// CTutorialDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_TUTORIALDLG 355

class CTutorialDlg : public CDialog {
 public:
  explicit CTutorialDlg(CWnd* pParent = nullptr);
  ~CTutorialDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
