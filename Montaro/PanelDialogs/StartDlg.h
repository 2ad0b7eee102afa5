// CStartDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_STARTDLG 354

class CStartDlg : public CDialog {
 public:
  explicit CStartDlg(CWnd* pParent = nullptr);
  ~CStartDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
