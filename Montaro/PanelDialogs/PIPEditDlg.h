// CPIPEditDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_PIPEDITDLG 155

class CPIPEditDlg : public CDialog {
 public:
  explicit CPIPEditDlg(CWnd* pParent = nullptr);
  ~CPIPEditDlg() override = default;

  CString m_strName;
  CString m_strStartTime;
  CString m_strEndTime;
  CButton m_btnOk;
  CButton m_btnCancel;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
