// CPIPDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_PIPDLG 138

class CPIPDlg : public CDialog {
 public:
  explicit CPIPDlg(CWnd* pParent = nullptr);
  ~CPIPDlg() override = default;

  CString m_strName;
  CString m_strStart;
  CString m_strEnd;
  CString m_strPath;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
