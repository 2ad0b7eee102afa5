// CAddBackMusicDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_ADDBACKMUSICDLG 149

class CAddBackMusicDlg : public CDialog {
 public:
  explicit CAddBackMusicDlg(CWnd* pParent = nullptr);
  ~CAddBackMusicDlg() override = default;

  CButton m_btn6627;
  CButton m_btn6628;
  CButton m_btn6629;
  CButton m_btn6630;
  CButton m_btn6631;
  CButton m_btn6632;
  CButton m_btn6633;
  CString m_strTime;
  CButton m_btn6635;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
