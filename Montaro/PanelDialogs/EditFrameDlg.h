// CEditFrameDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_EDITFRAMEDLG 151

class CEditFrameDlg : public CDialog {
 public:
  explicit CEditFrameDlg(CWnd* pParent = nullptr);
  ~CEditFrameDlg() override = default;

  CButton m_btnAdd;
  CButton m_btnReplace;
  CButton m_btnEdit;
  CButton m_btnDel;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
